#!/bin/sh
# Makes the DER fixtures of the DER, OID, name and public-key tests with the
# host openssl tool: make_der_fixtures.sh <source folder> <output folder>
set -e
src=$1
out=$2
mkdir -p "$out"
cd "$out"

for f in der_cert der_names der_tag2; do
    openssl asn1parse -genconf "$src/$f.cnf" -noout -out $f.der
done

# A real certificate and a PKCS#8 private key.
openssl req -x509 -newkey rsa:1024 -nodes -keyout key_rsa.pem -subj "/C=CN/O=Fixture/CN=Real" \
    -days 2 -outform DER -out real_cert.der 2>/dev/null
openssl pkcs8 -topk8 -nocrypt -in key_rsa.pem -outform DER -out pkcs8.der

# A name with CJK text made by req -utf8, and the text it was given.
openssl req -new -utf8 -key key_rsa.pem -subj "/C=CN/ST=北京/O=测试有限公司/CN=张三" -outform DER \
    -out req_cjk.der

# OIDs: the DER of -genstr and the text asn1parse prints for it (OIDs it
# knows by name are left out: it would print the name).
i=0
for o in 2.100.3 2.999.1 1.2.4294967295 2.4294967215 2.47.1 2.48.5 1.39.0 0.0 \
         1.3.6.1.4.1.55555.128.16383.16384 1.3.6.1.4.1.311.21.8.1234567.89 2.25.4294967295.0; do
    openssl asn1parse -genstr "OID:$o" -noout -out oid_$i.der
    openssl asn1parse -inform DER -in oid_$i.der | sed 's/.*://' > oid_$i.txt
    i=$((i+1))
done
# An arc of 2^32: openssl writes it, the library refuses it.
openssl asn1parse -genstr "OID:1.2.4294967296" -noout -out oid_big.der

# Public keys as SubjectPublicKeyInfo, with the numbers openssl prints.
mk() { # name, genpkey options...
    name=$1; shift
    openssl genpkey "$@" -out $name.pem 2>/dev/null
    openssl pkey -in $name.pem -pubout -outform DER -out spki_$name.der
    openssl pkey -in $name.pem -pubout -text -noout | tr -d ' \n' > spki_$name.txt
}
mk rsa -algorithm RSA -pkeyopt rsa_keygen_bits:1024
mk p256 -algorithm EC -pkeyopt ec_paramgen_curve:P-256
mk p384 -algorithm EC -pkeyopt ec_paramgen_curve:P-384
mk k256 -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1
mk k224 -algorithm EC -pkeyopt ec_paramgen_curve:secp224k1
mk sm2 -algorithm EC -pkeyopt ec_paramgen_curve:SM2
rm -f *.pem
