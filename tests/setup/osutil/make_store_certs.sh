#!/usr/bin/env bash
# Certificates for the certificate-store tests, made with the openssl tool:
# rsa1..rsa4 (RSA), p256 (a NIST curve), sm2 (SM2 signed with SM3) in DER,
# and a PEM copy of rsa1 (not DER). Made once per build tree.
set -eu
out=$1
[ -f "$out/.done" ] && exit 0
mkdir -p "$out"
w=$(mktemp -d); trap 'rm -rf "$w"' EXIT
for i in 1 2 3 4; do
  openssl req -x509 -newkey rsa:1024 -nodes -keyout "$w/rsa$i.key" -sha256 -days 3650 \
    -subj "/O=Qv Store Test/CN=RSA $i" -outform DER -out "$out/rsa$i.der" 2>/dev/null
done
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$w/p256.key" -sha256 \
  -days 3650 -subj "/O=Qv Store Test/CN=P-256" -outform DER -out "$out/p256.der" 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out "$w/sm2.key" 2>/dev/null
openssl req -x509 -key "$w/sm2.key" -sm3 -sigopt distid:1234567812345678 -days 3650 \
  -subj "/O=Qv Store Test/CN=SM2" -outform DER -out "$out/sm2.der" 2>/dev/null
openssl x509 -inform DER -in "$out/rsa1.der" -outform PEM -out "$out/rsa1.pem"
: > "$out/empty.der"
touch "$out/.done"
