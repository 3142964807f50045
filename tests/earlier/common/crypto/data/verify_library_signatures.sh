#!/bin/sh
# Checks with the host openssl tool what the earlier library's key test
# wrote under Wine: verify_library_signatures.sh <fixture folder>.
#   out/<k>.<h>.sig    the library's PKCS#1 v1.5 signatures of msg.txt with
#                      the fixture keys k1024, k2048 (sha1, sha256)
#   out/gen<b>.blob    keys the library generated (CryptoAPI private blobs)
#   out/gen<b>.sig     their SHA-256 signatures of msg.txt
set -e
cd "$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for k in k1024 k2048; do
    for h in sha1 sha256; do
        openssl dgst -$h -binary msg.txt > "$tmp/d"
        openssl pkeyutl -verify -pubin -inkey $k.pub.pem -pkeyopt digest:$h -in "$tmp/d" -sigfile out/$k.$h.sig
    done
done
for b in 1024 2048; do
    openssl rsa -inform MSBLOB -in out/gen$b.blob -check -noout
    openssl rsa -inform MSBLOB -in out/gen$b.blob -pubout -out "$tmp/gen.pem" 2>/dev/null
    bits=$(openssl rsa -pubin -in "$tmp/gen.pem" -noout -text | sed -n 's/.*(\([0-9]*\) bit.*/\1/p')
    [ "$bits" = "$b" ] || { echo "gen$b: $bits bits" >&2; exit 1; }
    openssl dgst -sha256 -binary msg.txt > "$tmp/d"
    openssl pkeyutl -verify -pubin -inkey "$tmp/gen.pem" -pkeyopt digest:sha256 -in "$tmp/d" -sigfile out/gen$b.sig
done
