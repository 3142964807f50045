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
cmake "$BUILD" -DCUSTOM_PACKAGE="$PACKAGE" >/dev/null
cmake --build "$BUILD" --target QvSetupCustom -j"$(nproc)"
mkdir -p "$(dirname "$OUT")"
cp "$BUILD/app/QvSetupCustom.exe" "$OUT"
echo "made $OUT with the package $PACKAGE"
