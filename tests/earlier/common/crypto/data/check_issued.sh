#!/bin/sh
# What the earlier library issued and built (under the Wine test's out/
# folder), checked with the host openssl tool: check_issued.sh <folder>.
#   issued_rsa.der, issued_sm2.der: openssl x509 reads them, openssl verify
#     accepts them under their CA (SM2 with the default distinguishing id);
#   issued_rsa_2052.der, issued_sm2_2052.der (issued on 29 February 2052):
#     the same at a time in 2053;
#   signed_rsa.der: cms -verify -noverify -binary gives content.bin back.
set -e
dir=$1
out=$dir/out
fail() { echo "FAIL: $*"; exit 1; }
for f in issued_rsa issued_sm2 issued_rsa_2052 issued_sm2_2052 signed_rsa; do
    [ -s "$out/$f.der" ] || fail "$f.der was not written"
done
at2053=2682374400 # 2055-01-01, inside both CAs and after notBefore 2052-02-29
check() { # name ca attime [extra]
    openssl x509 -inform DER -in "$out/$1.der" -out "$out/$1.pem" || fail "x509 $1"
    if [ -n "$3" ]; then when="-attime $3"; else when=""; fi
    # shellcheck disable=SC2086
    openssl verify $when $4 -CAfile "$dir/$2.crt" "$out/$1.pem" >"$out/$1.verify" 2>&1 ||
        { cat "$out/$1.verify"; fail "verify $1"; }
    echo "ok: $1"
}
check issued_rsa rsa_ca ""
check issued_sm2 sm2_ca "" "-vfyopt distid:1234567812345678"
check issued_rsa_2052 rsa_ca $at2053
check issued_sm2_2052 sm2_ca $at2053 "-vfyopt distid:1234567812345678"
# The issued text must name the fixed serial and the five-year validity.
openssl x509 -inform DER -in "$out/issued_rsa_2052.der" -noout -serial -dates > "$out/dates.txt"
grep -q "serial=12345678" "$out/dates.txt" || fail "serial"
grep -q "notBefore=Feb 29 12:00:00 2052 GMT" "$out/dates.txt" || fail "notBefore"
grep -q "notAfter=Mar  1 12:00:00 2057 GMT" "$out/dates.txt" || fail "notAfter"
openssl cms -verify -noverify -binary -inform DER -in "$out/signed_rsa.der" -out "$out/signed_rsa.content" \
    2>"$out/signed_rsa.verify" || { cat "$out/signed_rsa.verify"; fail "cms -verify"; }
cmp "$out/signed_rsa.content" "$dir/content.bin" || fail "cms content"
echo "ok: signed_rsa"
