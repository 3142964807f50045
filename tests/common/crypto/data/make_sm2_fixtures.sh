#!/bin/sh
# Makes the SM2 encryption fixtures with the host openssl tool:
# make_sm2_fixtures.sh <output folder>. key.der is a fresh SM2 private key
# (PKCS#8 DER); msg_N.bin random messages of N bytes and ct_N.der their
# ciphertexts (openssl's DER form) under the key's public point.
set -e
out=$1
mkdir -p "$out"
cd "$out"
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out key.pem 2>/dev/null
openssl pkey -in key.pem -outform DER -out key.der
openssl pkey -in key.pem -pubout -out pub.pem
for n in 1 31 32 33 64 1000; do
    openssl rand -out msg_$n.bin $n
    openssl pkeyutl -encrypt -pubin -inkey pub.pem -in msg_$n.bin -out ct_$n.der
done
rm -f key.pem pub.pem
