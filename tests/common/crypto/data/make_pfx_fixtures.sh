#!/bin/sh
# Makes the PFX fixtures with the host openssl tool: make_pfx_fixtures.sh
# <output folder> [kept PFX]. For each key <k> (rsa, p256, sm2): <k>_key.der (PKCS#8)
# and <k>_cert.der (self-signed), and <k>_<form>.pfx under the password
# "pfx pass": default, legacy, plain (-keypbe NONE -certpbe NONE), iter1,
# empty (password ""), nomac. cjk_<form>.pfx: see below. chain.pfx: an RSA leaf with its CA
# (chain_key.der, chain_leaf.der), the leaf's d and CRT parts full length;
# chain_short.pfx (chain_short_key.der, chain_short_leaf.der): the same with a leaf whose d or a
# CRT part is shorter than its field, which some systems export wrongly.
# chain_certs_plain.pfx: chain.pfx's leaf and CA, certificates unencrypted;
# chain_ca_first.pfx: the same with the CA's bag first
# (pfx_ca_first.sh). With a second argument, the PFX there (password "pfx
# pass", CA first) as kept_ca_first.pfx with kept_ca_first_key.der and
# kept_ca_first_leaf.der, its leaf key and certificate as the tool reads them.
set -e
here=$(cd "$(dirname "$0")" && pwd)
. "$here/rsa_key_parts.sh"
out=$1
kept=${2:+$(cd "$(dirname "$2")" && pwd)/$(basename "$2")}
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
# The password U+4F60 U+597D, given to the tool in UTF-8: cjk_default.pfx
# (PBES2, whose PBKDF2 takes the UTF-8 bytes) and cjk_legacy.pfx (the
# PKCS#12 schemes, the BMPString), both of the rsa key.
cjk="pass:$(printf '\344\275\240\345\245\275')"
openssl pkcs12 -export -inkey rsa.pem -in rsa.crt -passout "$cjk" -out cjk_default.pfx
openssl pkcs12 -export -legacy -inkey rsa.pem -in rsa.crt -passout "$cjk" -out cjk_legacy.pfx
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out ca.pem 2>/dev/null
openssl req -new -x509 -key ca.pem -subj "/CN=pfx ca" -days 3650 -out ca.crt 2>/dev/null
printf 'basicConstraints=CA:FALSE\n' > leaf.ext  # extensions make it a v3 certificate
for form in full short; do
    name=chain; [ $form = full ] || name=chain_short
    key 1024 65537 $form leaf.pem
    openssl req -new -key leaf.pem -subj "/CN=pfx leaf" -out leaf.csr 2>/dev/null
    openssl x509 -req -in leaf.csr -CA ca.crt -CAkey ca.pem -CAcreateserial -days 3650 -extfile leaf.ext \
        -out leaf.crt 2>/dev/null
    openssl pkcs8 -topk8 -nocrypt -in leaf.pem -outform DER -out ${name}_key.der
    openssl x509 -in leaf.crt -outform DER -out ${name}_leaf.der
    openssl pkcs12 -export -inkey leaf.pem -in leaf.crt -certfile ca.crt -passout "$pw" -out $name.pfx
    if [ $form = full ]; then
        openssl pkcs12 -export -certpbe NONE -inkey leaf.pem -in leaf.crt -certfile ca.crt -passout "$pw" \
            -out chain_certs_plain.pfx
        sh "$here/pfx_ca_first.sh" chain_certs_plain.pfx "pfx pass" chain_ca_first.pfx
    fi
done
# The kept robustness input of that form: its leaf key and certificate as
# the tool reads them.
if [ -n "$kept" ]; then
    cp "$kept" kept_ca_first.pfx
    openssl pkcs12 -in "$kept" -passin "$pw" -nodes -nocerts | openssl pkcs8 -topk8 -nocrypt -outform DER -out kept_ca_first_key.der
    openssl pkcs12 -in "$kept" -passin "$pw" -nokeys -clcerts | openssl x509 -outform DER -out kept_ca_first_leaf.der
fi
rm -f *.pem *.crt *.csr *.srl *.ext
