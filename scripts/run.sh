#!/usr/bin/env bash
# Runs the installer with its embedded sample package under Wine.
set -eu
BUILD=$1
exe=$(ls "$BUILD"/app/QvSetupNew.exe 2>/dev/null || true)
if [ -z "$exe" ]; then
  echo "The installer is not built yet: 'make run' built what there is (the common library and the tests)."
  echo "Run 'make test' to run the tests."
  exit 0
fi
exec bash "$(dirname "$0")/run-installer.sh" "$BUILD" "$exe"
