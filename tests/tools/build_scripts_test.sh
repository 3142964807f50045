#!/usr/bin/env bash
# make installer and the build tree: installers made one after another from
# package folders that are gone afterwards must never break the next build.
#   build_scripts_test.sh SOURCE BUILD
set -u
SRC=$1 BUILD=$2
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
fail=0; pass=0
check() { if eval "$2"; then pass=$((pass+1)); else echo "FAIL: $1"; fail=$((fail+1)); fi; }

package() { # folder marker: a minimal valid package with a file holding marker
  mkdir -p "$1/PackageFiles"
  printf '\xef\xbb\xbf<?xml version="1.0" encoding="utf-8"?>\n<Config><SetupInfo><ProductCode>{X}</ProductCode><ProductName>X</ProductName><Publisher>P</Publisher><Version>1.0.0.0</Version><InstallDir>C:\\X</InstallDir></SetupInfo><Action name="Insall"/></Config>\n' > "$1/PackageFiles/SetupScript.xml"
  echo "$2" > "$1/PackageFiles/marker.txt"
}
carries() { grep -q -a -F "$2" "$1"; }

package "$W/one" "package-one-marker"
bash "$SRC/scripts/make-installer.sh" "$BUILD" "$W/one" "$W/one.exe" >"$W/log" 2>&1
check "first installer made" '[ $? = 0 ] && [ -s "$W/one.exe" ]'
check "first installer carries its package" 'carries "$W/one.exe" package-one-marker'

# A second folder whose files are older than the first payload: packed anew.
package "$W/two" "package-two-marker"
find "$W/two" -exec touch -d '2001-01-01 00:00' {} +
bash "$SRC/scripts/make-installer.sh" "$BUILD" "$W/two" "$W/two.exe" >"$W/log" 2>&1
check "second installer made" '[ $? = 0 ] && [ -s "$W/two.exe" ]'
check "second installer carries the second package" 'carries "$W/two.exe" package-two-marker'
check "second installer does not carry the first" '! carries "$W/two.exe" package-one-marker'
check "the folder is forgotten" '! grep -q "^CUSTOM_PACKAGE" "$BUILD/CMakeCache.txt"'

# The folders go, the packer changes: the next build packs what it packs
# and never looks for them.
rm -rf "$W/one" "$W/two"
touch "$BUILD/host/packer"
make -s -C "$SRC" build BUILD="$BUILD" JOBS=4 >"$W/build.log" 2>&1
rc=$?
check "the next build succeeds" '[ $rc = 0 ]'
[ $rc = 0 ] || tail -20 "$W/build.log"
check "the build did not ask for a gone folder" '! grep -q "is not a folder" "$W/build.log"'

echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
