#!/bin/sh
# pfx_ca_first.sh <in.pfx> <password> <out.pfx>: the PFX with its first
# SafeContents' two certificate bags swapped and the MAC made again, so the
# CA certificate comes before the leaf (the openssl tool always writes the
# leaf first). <in.pfx> is the tool's file of a leaf, its key and one CA
# with unencrypted certificates (-certpbe NONE). Only the host openssl tool
# and POSIX tools are used; lengths do not change, so only the bags and the
# MAC bytes move.
set -e
in=$1
pw=$2
out=$3
work=$out.work
rm -rf "$work"
mkdir -p "$work"

# "offset header-length length" of the first line of asn1parse output that
# matches the pattern.
item() { awk -v re="$1" '$0 ~ re { sub(/:d=/, " "); sub(/hl=/, ""); sub(/l= */, ""); print $1, $3, $4; exit }'; }
bytes() { dd if="$1" bs=1 skip="$2" count="$3" 2>/dev/null; }
hex2bin() { printf "$(printf '%s' "$1" | awk '{
    for (i = 1; i < length($0); i += 2)
        printf "\\%03o", (index("0123456789ABCDEF", toupper(substr($0, i, 1))) - 1) * 16 + \
                         index("0123456789ABCDEF", toupper(substr($0, i + 1, 1))) - 1 }')"; }

openssl asn1parse -inform DER -in "$in" > "$work/top"
set -- $(item 'd=3 .*OCTET STRING' < "$work/top")
o1=$1 h1=$2 l1=$3
openssl asn1parse -inform DER -in "$in" -strparse "$o1" > "$work/auth"
sed -n 3p "$work/auth" | grep -q ':pkcs7-data' || { echo "first ContentInfo is not data" >&2; exit 1; }
set -- $(item 'd=3 .*OCTET STRING' < "$work/auth")
o2=$1 h2=$2
openssl asn1parse -inform DER -in "$in" -strparse "$o1" -strparse "$o2" > "$work/safe"
[ "$(grep -c 'd=2 .*:certBag' "$work/safe")" = 2 ] && [ "$(grep -c 'd=1 ' "$work/safe")" = 2 ] ||
    { echo "first SafeContents is not two certificate bags" >&2; exit 1; }
base=$((o1 + h1 + o2 + h2))
set -- $(grep 'd=1 ' "$work/safe" | sed -n 1p | item .)
b1=$((base + $1)) n1=$(($2 + $3))
set -- $(grep 'd=1 ' "$work/safe" | sed -n 2p | item .)
b2=$((base + $1)) n2=$(($2 + $3))
size=$(wc -c < "$in")
{ bytes "$in" 0 $b1; bytes "$in" $b2 $n2; bytes "$in" $b1 $n1; bytes "$in" $((b2 + n2)) $((size - b2 - n2)); } \
    > "$work/swapped"

# MAC: PKCS#12 key (id 3) from the BMPString password, HMAC over the
# AuthenticatedSafe.
digest=$(awk '/d=4 .*OBJECT/ { sub(/.*:/, ""); d = $0 } END { print d }' "$work/top")
set -- $(awk '/d=3 .*OCTET STRING/ { line = $0 } END { print line }' "$work/top" | item .)
om=$1 hm=$2 lm=$3
salt=$(awk '/d=2 .*OCTET STRING/ { sub(/.*:/, ""); s = $0 } END { print s }' "$work/top")
iter=$(awk '/d=2 .*INTEGER/ { sub(/.*:/, ""); i = $0 } END { print i }' "$work/top")
bmp=$(printf '%s' "$pw" | od -An -v -tx1 | tr -d '\n' | awk '{ for (i = 1; i <= NF; ++i) printf "00%s", $i } END { printf "0000" }')
key=$(openssl kdf -keylen "$lm" -kdfopt digest:"$digest" -kdfopt hexpass:"$bmp" -kdfopt hexsalt:"$salt" \
      -kdfopt iter:$(printf '%d' "0x$iter") -kdfopt id:3 PKCS12KDF | tr -d ':\n ')
bytes "$work/swapped" $((o1 + h1)) "$l1" > "$work/authsafe"
mac=$(openssl mac -digest "$digest" -macopt hexkey:"$key" -in "$work/authsafe" HMAC | tr -d ':\n ')
[ ${#mac} -eq $((2 * lm)) ] || { echo "no MAC" >&2; exit 1; }
{ bytes "$work/swapped" 0 $((om + hm)); hex2bin "$mac"; bytes "$work/swapped" $((om + hm + lm)) $((size - om - hm - lm)); } \
    > "$out"
rm -rf "$work"
