#!/bin/sh
# PKCS#7 fixtures made with the host openssl tool: make_pkcs7_fixtures.sh
# <output folder>. Signers NAME (rsa, p256, sm2): NAME.der (self-signed
# certificate), NAME.p8 (PKCS#8 key, DER); content.bin; cms_rsa.der and
# cms_p256.der (cms -sign -noattr over content.bin, content embedded);
# certs2.p7b (crl2pkcs7 -nocrl of rsa and p256) and certs2.bin (both
# certificates' DER one after the other).
set -e
out=$1
mkdir -p "$out"
cd "$out"
printf 'PKCS#7 test content\000\001\002\377' > content.bin
openssl req -x509 -newkey rsa:2048 -nodes -keyout rsa.pem -sha256 -days 30 -subj "/O=PKCS7 Test/CN=RSA Signer" \
    -out rsa.crt 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout p256.pem -sha256 -days 30 \
    -subj "/O=PKCS7 Test/CN=P-256 Signer" -out p256.crt 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out sm2.pem 2>/dev/null
openssl req -x509 -key sm2.pem -sm3 -sigopt distid:1234567812345678 -days 30 -subj "/O=PKCS7 Test/CN=SM2 Signer" \
    -out sm2.crt 2>/dev/null
for n in rsa p256 sm2; do
    openssl x509 -in $n.crt -outform DER -out $n.der
    openssl pkcs8 -topk8 -nocrypt -in $n.pem -outform DER -out $n.p8
done
for n in rsa p256; do
    openssl cms -sign -noattr -binary -nodetach -md sha256 -in content.bin -signer $n.crt -inkey $n.pem \
        -outform DER -out cms_$n.der
done
openssl crl2pkcs7 -nocrl -certfile rsa.crt -certfile p256.crt -outform DER -out certs2.p7b
cat rsa.der p256.der > certs2.bin
rm -f *.pem *.crt
