#!/bin/sh
# SM2 and ECDSA signatures made by the host openssl tool, for the library to
# verify: $1 = output folder.
set -e
out=$1
mkdir -p "$out"
cd "$out"
openssl genpkey -algorithm SM2 -out sm2.pem 2>/dev/null
openssl pkey -in sm2.pem -pubout -out sm2_pub.pem
openssl ecparam -name secp256k1 -genkey -noout -out k1.pem
openssl pkey -in k1.pem -pubout -out k1_pub.pem
printf 'A message signed by the openssl tool.' > msg.txt
openssl dgst -sm3 -sign sm2.pem -sigopt distid:1234567812345678 -out sm2_default_id.sig msg.txt
openssl dgst -sm3 -sign sm2.pem -sigopt distid:ALICE123@YAHOO.COM -out sm2_alice_id.sig msg.txt
openssl dgst -sha256 -sign k1.pem -out k1_sha256.sig msg.txt
# The tool's own check of what it wrote.
openssl dgst -sm3 -verify sm2_pub.pem -sigopt distid:1234567812345678 -signature sm2_default_id.sig msg.txt >/dev/null
openssl dgst -sha256 -verify k1_pub.pem -signature k1_sha256.sig msg.txt >/dev/null
