#!/bin/sh
# Makes the earlier library's RSA fixtures with the host openssl tool:
# make_rsa_blob_fixtures.sh <output folder>. For k1024 and k2048 (e = 65537,
# d and every CRT part as long as its field) and e3 (1024 bits, e = 3):
# <k>.priv.blob and <k>.pub.blob (CryptoAPI key blobs, -outform MSBLOB),
# <k>.pub.pem; for k1024 and k2048 <k>.sha1.sig and <k>.sha256.sig
# (PKCS#1 v1.5 over msg.txt), <k>.raw.in (a block below n), <k>.raw.pub and
# <k>.raw.priv (rsa_padding_mode:none both ways). k1024.pfx and
# short.pfx ("pfx pass"): a self-signed certificate (k1024.cert.der,
# short.cert.der) with k1024, and with a key whose d or a CRT part is
# shorter than its field (short.priv.blob), which some systems export
# wrongly.
set -e
. "$(dirname "$0")/../../../../common/crypto/data/rsa_key_parts.sh"
out=$1
mkdir -p "$out"
cd "$out"

printf 'The earlier library signs this message.\n' > msg.txt
key 1024 65537 full k1024.pem
key 2048 65537 full k2048.pem
key 1024 3 full e3.pem
key 1024 65537 short short.pem
for k in k1024 k2048 e3 short; do
    openssl rsa -in $k.pem -outform MSBLOB -out $k.priv.blob 2>/dev/null
    openssl rsa -in $k.pem -pubout -outform MSBLOB -out $k.pub.blob 2>/dev/null
    openssl rsa -in $k.pem -pubout -out $k.pub.pem 2>/dev/null
done
for k in k1024 k2048; do
    for h in sha1 sha256; do
        openssl dgst -$h -sign $k.pem -out $k.$h.sig msg.txt
    done
    bytes=$(($(openssl rsa -in $k.pem -noout -text 2>/dev/null | sed -n 's/.*(\([0-9]*\) bit.*/\1/p') / 8))
    { printf '\000'; openssl rand $((bytes - 1)); } > $k.raw.in
    openssl pkeyutl -encrypt -pubin -inkey $k.pub.pem -pkeyopt rsa_padding_mode:none -in $k.raw.in -out $k.raw.pub
    openssl pkeyutl -decrypt -inkey $k.pem -pkeyopt rsa_padding_mode:none -in $k.raw.in -out $k.raw.priv
done
for k in k1024 short; do
    openssl req -new -x509 -key $k.pem -subj "/CN=earlier pfx $k" -days 3650 -out $k.crt 2>/dev/null
    openssl x509 -in $k.crt -outform DER -out $k.cert.der
    openssl pkcs12 -export -inkey $k.pem -in $k.crt -passout "pass:pfx pass" -out $k.pfx
done
rm -f k1024.pem k2048.pem e3.pem short.pem *.crt
