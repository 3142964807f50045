#!/usr/bin/env bash
# The packer on the build machine: same bytes for the same tree, and a clear
# refusal (exit 1, a message naming the problem, no output file) for every
# input the installer could not take.
set -u
PACKER=$1
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
fail=0; pass=0
check() { if eval "$2"; then pass=$((pass+1)); else echo "FAIL: $1"; fail=$((fail+1)); fi; }

good() { # folder: a minimal valid package
  mkdir -p "$1/PackageFiles"
  printf '\xef\xbb\xbf<?xml version="1.0" encoding="utf-8"?>\n<Config><SetupInfo><ProductCode>{X}</ProductCode><ProductName>X</ProductName><Publisher>P</Publisher><Version>1.0.0.0</Version><InstallDir>C:\\X</InstallDir></SetupInfo><Action name="Insall"/></Config>\n' > "$1/PackageFiles/SetupScript.xml"
  echo data > "$1/PackageFiles/b.txt"; echo data2 > "$1/PackageFiles/a.txt"; mkdir -p "$1/Empty"
}

good "$W/g1"
"$PACKER" "$W/g1" "$W/p1"; check "packs a good tree" '[ $? = 0 ] && [ -s "$W/p1" ]'
check "ends in the trailer" '[ "$(tail -c 25 "$W/p1" | head -c 21)" = "This is a file list ." ]'
# Same tree made in another order and at another time: the same bytes.
mkdir -p "$W/g2/Empty" "$W/g2/PackageFiles"; sleep 1
echo data2 > "$W/g2/PackageFiles/a.txt"; cp "$W/g1/PackageFiles/SetupScript.xml" "$W/g2/PackageFiles/"; echo data > "$W/g2/PackageFiles/b.txt"
"$PACKER" "$W/g2" "$W/p2"
check "deterministic" 'cmp -s "$W/p1" "$W/p2"'

refuse() { # description folder expected-message-part
  local want=$3 out; out=$("$PACKER" "$2" "$W/out.bin" 2>&1); local rc=$?
  check "$1: exit 1" '[ $rc = 1 ]'
  check "$1: says why" 'printf "%s" "$out" | grep -qF -- "$want"'
  check "$1: no output" '[ ! -e "$W/out.bin" ] && [ ! -e "$W/out.bin.tmp" ]'
}
mkdir -p "$W/noscript/PackageFiles"; refuse "no script" "$W/noscript" "has no PackageFiles/SetupScript.xml"
refuse "not a folder" "$W/nothing" "is not a folder"
good "$W/bad1"; echo '<?xml version="1.0"?><Config><SetupInfo>' > "$W/bad1/PackageFiles/SetupScript.xml"; refuse "malformed script" "$W/bad1" "not well-formed"
good "$W/bad2"; echo '<Config/>' > "$W/bad2/PackageFiles/SetupScript.xml"; refuse "no declaration" "$W/bad2" "XML declaration"
good "$W/bad3"; sed -i 's|<Version>1.0.0.0</Version>||' "$W/bad3/PackageFiles/SetupScript.xml"; refuse "missing item" "$W/bad3" '"Version"'
i=0
for name in 'a:b' 'a\b' 'q?' 'st*r' 'l<t' 'g>t' 'p|pe' 'quo"te' $'ctl\001' 'é' 'CON' 'nul.txt' 'COM1' 'dot.' 'blank '; do
  i=$((i+1)); good "$W/n$i"; touch "$W/n$i/PackageFiles/$name"
  refuse "name [$name]" "$W/n$i" "in the name"$'\n'"ASCII"$'\n'"device name"$'\n'"dot or a blank"
done
good "$W/link"; ln -s /etc "$W/link/PackageFiles/etc"; refuse "symbolic link" "$W/link" "symbolic link"

echo "packer: $pass passed, $fail failed"
[ $fail = 0 ]
