#!/usr/bin/env bash
# make installer PACKAGE=<folder> OUT=<file.exe>: the installer with the given
# package folder as its resource (type 256, id 170).
set -eu
BUILD=$1 PACKAGE=${2:-} OUT=${3:-}
if [ -z "$PACKAGE" ] || [ -z "$OUT" ]; then
  echo "usage: make installer PACKAGE=<package folder> OUT=<file.exe>" >&2; exit 2
fi
PACKAGE=$(cd "$PACKAGE" 2>/dev/null && pwd) || { echo "make installer: $2 is not a folder" >&2; exit 1; }
# The packer checks the folder first, so a bad package fails with its reason.
"$BUILD/host/packer" "$PACKAGE" "$BUILD/custom-package-check.bin" || exit 1
rm -f "$BUILD/custom-package-check.bin"
# The folder is named to the build tree for this one installer only: the
# next build must not depend on a folder that may be gone by then.
forget() { cmake "$BUILD" -UCUSTOM_PACKAGE >/dev/null 2>&1 || true; }
trap forget EXIT
cmake "$BUILD" -DCUSTOM_PACKAGE="$PACKAGE" >/dev/null
# Packed anew every time: the files of another folder may well be older
# than the payload packed from the last one.
rm -f "$BUILD/packages/QvSetupCustom/package.bin"
cmake --build "$BUILD" --target QvSetupCustom -j"$(nproc)"
mkdir -p "$(dirname "$OUT")"
cp "$BUILD/app/QvSetupCustom.exe" "$OUT"
echo "made $OUT with the package $PACKAGE"
