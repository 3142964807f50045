#!/bin/sh
# Makes the private-key fixtures of the key-encoding tests with the host
# openssl tool: make_key_fixtures.sh <output folder>
#   rsa<bits>.der   PKCS#1 RSAPrivateKey (version 0) of 1024, 2048 bits
#   rsa_e3.der      the same form with e = 3
#   rsa3p.der       a three-prime key (version 1)
set -e
out=$1
mkdir -p "$out"
cd "$out"
mk() { # name, genpkey options...
    name=$1; shift
    openssl genpkey -algorithm RSA "$@" -out $name.pem 2>/dev/null
    openssl rsa -in $name.pem -traditional -outform DER -out $name.der 2>/dev/null
}
mk rsa1024 -pkeyopt rsa_keygen_bits:1024
mk rsa2048 -pkeyopt rsa_keygen_bits:2048
mk rsa_e3 -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_keygen_pubexp:3
mk rsa3p -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_keygen_primes:3
rm -f *.pem
