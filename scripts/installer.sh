#!/usr/bin/env bash
# make installer PACKAGE=<folder> OUT=<file.exe>
set -eu
BUILD=$1 PACKAGE=$2 OUT=$3
if [ ! -x "$BUILD/host/packer" ]; then
  echo "The packer is not built yet; no installer can be made." >&2
  exit 1
fi
exec bash "$(dirname "$0")/make-installer.sh" "$BUILD" "$PACKAGE" "$OUT"
