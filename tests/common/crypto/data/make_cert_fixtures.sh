#!/bin/sh
# Certificates for the certificate parser's tests, made with the host
# openssl tool: make_cert_fixtures.sh <output folder>. For each NAME.der:
# NAME.txt holds what openssl shows of it (serial, dates in UTC, subject and
# issuer one per line) and NAME_spki.der its public key.
set -e
out=$1
mkdir -p "$out"
cd "$out"
show() { # name
    openssl x509 -inform DER -in $1.der -noout -serial -dateopt iso_8601 -startdate -enddate > $1.txt
    openssl x509 -inform DER -in $1.der -noout -pubkey | openssl pkey -pubin -outform DER -out $1_spki.der
}
ext='-addext keyUsage=critical,digitalSignature,keyCertSign'
openssl req -x509 -newkey rsa:2048 -nodes -keyout rsa.key -sha256 -days 30 -subj "/C=CN/O=Cert Test/CN=RSA Root" \
    $ext -outform DER -out rsa.der 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout p256.key -sha256 -days 30 \
    -subj "/O=Cert Test/CN=P-256 Root" $ext -outform DER -out p256.der 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-384 -nodes -keyout p384.key -sha384 -days 30 \
    -subj "/O=Cert Test/CN=P-384 Root" -outform DER -out p384.der 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out sm2.key 2>/dev/null
openssl req -x509 -key sm2.key -sm3 -sigopt distid:1234567812345678 -days 30 -subj "/O=Cert Test/CN=SM2 Root" \
    -outform DER -out sm2.der 2>/dev/null
# A leaf of the P-256 CA, and a version 1 certificate.
openssl req -new -newkey rsa:1024 -nodes -keyout leaf.key -subj "/O=Cert Test/CN=Leaf" -out leaf.csr 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n' > leaf.ext
openssl x509 -req -in leaf.csr -CA p256.der -CAform DER -CAkey p256.key -set_serial 0x00C0FFEE -days 30 -sha256 \
    -extfile leaf.ext -outform DER -out leaf.der 2>/dev/null
openssl x509 -req -in leaf.csr -signkey leaf.key -days 30 -outform DER -out v1.der 2>/dev/null
for n in rsa p256 p384 sm2 leaf; do show $n; done
# issuerUniqueID before the extensions (not signed: parsed without a key).
point=$(openssl pkey -in p256.key -pubout -outform DER | tail -c 65 | od -An -tx1 | tr -d ' \n')
cat > uid.cnf <<CNF
asn1 = SEQUENCE:cert
[cert]
tbs = SEQUENCE:tbs
alg = SEQUENCE:sigalg
sig = FORMAT:HEX,BITSTRING:3006020101020101
[tbs]
ver = EXPLICIT:0,INTEGER:2
serial = INTEGER:0x1234
sigalg = SEQUENCE:sigalg
issuer = SEQUENCE:name
validity = SEQUENCE:validity
subject = SEQUENCE:name
spki = SEQUENCE:spki
iuid = IMPLICIT:1,FORMAT:HEX,BITSTRING:0102
ext = EXPLICIT:3,SEQUENCE:exts
[sigalg]
oid = OID:ecdsa-with-SHA256
[name]
rdn = SET:rdn
[rdn]
cn = SEQUENCE:cn
[cn]
oid = OID:commonName
val = UTF8:Unique
[validity]
from = UTCTIME:491231235900Z
to = GENTIME:20500101000000Z
[spki]
alg = SEQUENCE:ecalg
key = FORMAT:HEX,BITSTRING:$point
[ecalg]
oid = OID:id-ecPublicKey
curve = OID:prime256v1
[exts]
bc = SEQUENCE:bc
[bc]
oid = OID:basicConstraints
val = FORMAT:HEX,OCTETSTRING:3000
CNF
openssl asn1parse -genconf uid.cnf -noout -out uid.der
rm -f *.key *.csr *.srl *.ext uid.cnf
