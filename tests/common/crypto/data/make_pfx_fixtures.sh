#!/bin/sh
# Makes the PFX fixtures with the host openssl tool: make_pfx_fixtures.sh
# <output folder>. For each key <k> (rsa, p256, sm2): <k>_key.der (PKCS#8)
# and <k>_cert.der (self-signed), and <k>_<form>.pfx under the password
# "pfx pass": default, legacy, plain (-keypbe NONE -certpbe NONE), iter1,
# empty (password ""), nomac. chain.pfx: an RSA leaf with its CA
# (chain_key.der, chain_leaf.der).
set -e
out=$1
mkdir -p "$out"
cd "$out"
pw="pass:pfx pass"
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out rsa.pem 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out p256.pem 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out sm2.pem 2>/dev/null
for k in rsa p256 sm2; do
    openssl req -new -x509 -key $k.pem -subj "/CN=pfx $k" -days 3650 -out $k.crt 2>/dev/null
    openssl pkcs8 -topk8 -nocrypt -in $k.pem -outform DER -out ${k}_key.der
    openssl x509 -in $k.crt -outform DER -out ${k}_cert.der
    openssl pkcs12 -export -inkey $k.pem -in $k.crt -passout "$pw" -out ${k}_default.pfx
    openssl pkcs12 -export -legacy -inkey $k.pem -in $k.crt -passout "$pw" -out ${k}_legacy.pfx
    openssl pkcs12 -export -keypbe NONE -certpbe NONE -inkey $k.pem -in $k.crt -passout "$pw" -out ${k}_plain.pfx
    openssl pkcs12 -export -iter 1 -inkey $k.pem -in $k.crt -passout "$pw" -out ${k}_iter1.pfx
    openssl pkcs12 -export -inkey $k.pem -in $k.crt -passout pass: -out ${k}_empty.pfx
    openssl pkcs12 -export -nomac -inkey $k.pem -in $k.crt -passout "$pw" -out ${k}_nomac.pfx
done
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out ca.pem 2>/dev/null
openssl req -new -x509 -key ca.pem -subj "/CN=pfx ca" -days 3650 -out ca.crt 2>/dev/null
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out leaf.pem 2>/dev/null
openssl req -new -key leaf.pem -subj "/CN=pfx leaf" -out leaf.csr 2>/dev/null
printf 'basicConstraints=CA:FALSE\n' > leaf.ext  # extensions make it a v3 certificate
openssl x509 -req -in leaf.csr -CA ca.crt -CAkey ca.pem -CAcreateserial -days 3650 -extfile leaf.ext \
    -out leaf.crt 2>/dev/null
openssl pkcs8 -topk8 -nocrypt -in leaf.pem -outform DER -out chain_key.der
openssl x509 -in leaf.crt -outform DER -out chain_leaf.der
openssl pkcs12 -export -inkey leaf.pem -in leaf.crt -certfile ca.crt -passout "$pw" -out chain.pfx
rm -f *.pem *.crt *.csr *.srl *.ext
