#!/usr/bin/env bash
# make run: the installer with its sample package, under Wine, in a prefix of
# its own (build/run-prefix, made fresh each time). On the user's display when
# there is one (the dialog waits for the Install button), else on a virtual
# display, silently. Then it reports what the installation left behind.
set -u
BUILD=$(cd "$1" && pwd); EXE=$2
STATE=$BUILD/run-state
export DEPS_CACHE=${DEPS_CACHE:-/var/cache/qvsetup-deps}
W="$(dirname "$0")/winetest.sh"
mkdir -p "$STATE"
# A fresh prefix from the test templates, with only the build tree mapped.
bash "$W" setup "$STATE" "$BUILD" >/dev/null || { echo "make run: no Wine prefix could be made" >&2; exit 1; }
PFX=$STATE/run/win64
export WINEPREFIX=$PFX WINEDEBUG=-all
trap 'bash "$W" teardown "$STATE" >/dev/null 2>&1' EXIT

exe_win="T:\\$(realpath --relative-to="$BUILD" "$EXE" | tr / '\\')"
if [ -n "${ORIG_DISPLAY:-}" ]; then
  echo "Running $EXE on display $ORIG_DISPLAY; click Install, then Finish."
  DISPLAY=$ORIG_DISPLAY wine "$exe_win"
else
  echo "No display: running $EXE silently (/S) on a virtual display."
  DISPLAY=$(cat "$STATE/display") wine "$exe_win" /S
fi
rc=$?
echo "The installer ended with exit code $rc."
echo
echo "== Installed files"
( cd "$PFX/drive_c" && find "Program Files (x86)/Tamsin" "Program Files/Tamsin" -type f 2>/dev/null | sed 's/^/  C:\\/' )
echo "== Registry"
for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\{5B2E7A14-3C9D-4F61-8E20-A7D1C0F3B964}' \
           'HKLM\Software\Tamsin\SecurityKey' 'HKCR\CLSID\{9D4C2B71-6E3A-4F0B-9C15-2A7E8B0D4F36}\InprocServer32'; do
  wine reg query "$key" /s 2>/dev/null | tr -d '\r' | sed '/^$/d; s/^/  /' || true
done
echo "== Shortcuts"
( cd "$PFX/drive_c" && find . -iname '*.lnk' -path '*Tamsin*' 2>/dev/null | sed 's/^\./  C:/' )
echo "== Certificates (Root store)"
wine reg query 'HKLM\Software\Microsoft\SystemCertificates\Root\Certificates' 2>/dev/null | tr -d '\r' | grep -c Certificates\\\\ | sed 's/^/  certificates in the store: /'
echo "== Scheduled tasks"
ls "$PFX/drive_c/windows/"[Tt]asks 2>/dev/null | sed 's/^/  /'
echo
echo "The installer is $EXE. On Windows, run it as administrator (or with /S for a silent installation)."
