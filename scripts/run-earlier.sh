#!/usr/bin/env bash
# Runs the earlier installer with its embedded package under Wine.
set -eu
BUILD=$1
exe=$(ls "$BUILD"/earlier/app/KRVA_Install_Package.exe 2>/dev/null || true)
if [ -z "$exe" ]; then
  echo "The earlier installer is not built: run 'make build' first." >&2
  exit 1
fi
exec bash "$(dirname "$0")/run-installer.sh" "$BUILD" "$exe" \
  --files "Program Files (x86)/KRVATools/Larkfield" --files "Program Files/KRVATools/Larkfield" \
  --key 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\{CE10644F-A2AD-4540-9A28-A1D4DF2633C4}' \
  --key 'HKLM\Software\KRVATools\Larkfield' \
  --links Larkfield
