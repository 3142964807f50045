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
exec bash "$(dirname "$0")/run-installer.sh" "$BUILD" "$exe" \
  --files "Program Files (x86)/Tamsin" --files "Program Files/Tamsin" \
  --key 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\{5B2E7A14-3C9D-4F61-8E20-A7D1C0F3B964}' \
  --key 'HKLM\Software\Tamsin\SecurityKey' \
  --key 'HKCR\CLSID\{9D4C2B71-6E3A-4F0B-9C15-2A7E8B0D4F36}\InprocServer32' \
  --links Tamsin
