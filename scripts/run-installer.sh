#!/usr/bin/env bash
# make run, make run-earlier: an installer with its package, under Wine, in a
# prefix of its own (made fresh each time). On the user's display when there
# is one (the dialog waits for the Install button), else on a virtual
# display, silently. Then it reports what the installation left behind.
#   run-installer.sh BUILD EXE [--files FOLDER]... [--key KEY]... [--links WORD]
# FOLDER: below C:\ (forward slashes), every file under it is listed;
# KEY: a registry key listed with its values; WORD: links whose path holds it.
set -u
BUILD=$(cd "$1" && pwd); EXE=$2
shift 2
FOLDERS=(); KEYS=(); LINKS=
while [ $# -gt 0 ]; do
  case $1 in
    --files) FOLDERS+=("$2"); shift 2 ;;
    --key)   KEYS+=("$2"); shift 2 ;;
    --links) LINKS=$2; shift 2 ;;
    *) echo "run-installer.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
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
for f in "${FOLDERS[@]}"; do
  ( cd "$PFX/drive_c" && find "$f" -type f 2>/dev/null | tr / '\\' | sed 's/^/  C:\\/' )
done
echo "== Registry"
for key in "${KEYS[@]}"; do
  wine reg query "$key" /s 2>/dev/null | tr -d '\r' | sed '/^$/d; s/^/  /' || true
done
echo "== Shortcuts"
( cd "$PFX/drive_c" && [ -n "$LINKS" ] && find . -iname '*.lnk' -path "*$LINKS*" 2>/dev/null | sed 's/^\./  C:/' )
echo "== Certificates (Root store)"
wine reg query 'HKLM\Software\Microsoft\SystemCertificates\Root\Certificates' 2>/dev/null | tr -d '\r' | grep -c Certificates\\\\ | sed 's/^/  certificates in the store: /'
echo "== Scheduled tasks"
ls "$PFX/drive_c/windows/"[Tt]asks 2>/dev/null | sed 's/^/  /'
echo
echo "The installer is $EXE. On Windows, run it as administrator (or with /S for a silent installation)."
