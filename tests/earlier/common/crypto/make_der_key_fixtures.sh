#!/bin/sh
# Makes the earlier library's DER, Base64 and key fixtures with the host
# openssl tool: make_der_key_fixtures.sh <output folder>
set -e
out=$1
mkdir -p "$out"
cd "$out"

# An OCTET STRING of 70,000 bytes: its length takes the 0x83 form.
head -c 70000 /dev/zero | tr '\0' 'A' > big.bin
{ printf 'asn1=FORMAT:HEX,OCTETSTRING:'; od -An -v -tx1 big.bin | tr -d ' \n'; echo; } > big.cnf
openssl asn1parse -genconf big.cnf -noout -out len83.der
rm -f big.cnf big.bin

# A 70-character OID and the longest one that still fits 64 bytes of text.
openssl asn1parse -genstr "OID:1.2.840.113549.1.1.1.1234567890.1234567890.1234567890.1234567890.12345" \
    -noout -out oid70.der
openssl asn1parse -genstr "OID:1.2.840.113549.1.1.1.1234567890.1234567890.1234567890.123456789" \
    -noout -out oid63.der

# A certificate with the critical keyUsage digitalSignature, keyCertSign.
openssl req -x509 -newkey rsa:1024 -nodes -keyout ca.pem -subj "/C=CN/O=Fixture/CN=Usage" -days 2 \
    -addext "keyUsage=critical,digitalSignature,keyCertSign,decipherOnly" -outform DER -out usage_cert.der \
    2>/dev/null
rm -f ca.pem

# Base64 of random lengths 1..48, one line each: hex, then openssl's text.
i=1
: > base64.txt
while [ $i -le 48 ]; do
    head -c $i /dev/urandom > b.bin
    printf '%s %s\n' "$(od -An -v -tx1 b.bin | tr -d ' \n')" "$(openssl base64 -A -in b.bin)" >> base64.txt
    i=$((i+1))
done
rm -f b.bin

# RSA keys: PKCS#1 private key, RSAPublicKey and SubjectPublicKeyInfo.
rsa() { # name, genpkey options...
    name=$1; shift
    openssl genpkey -algorithm RSA "$@" -out $name.pem 2>/dev/null
    openssl rsa -in $name.pem -traditional -outform DER -out ${name}_priv.der 2>/dev/null
    openssl rsa -in $name.pem -RSAPublicKey_out -outform DER -out ${name}_pub.der 2>/dev/null
    openssl pkey -in $name.pem -pubout -outform DER -out ${name}_spki.der
    rm -f $name.pem
}
rsa rsa1024 -pkeyopt rsa_keygen_bits:1024
rsa rsa2048 -pkeyopt rsa_keygen_bits:2048
rsa rsa1023 -pkeyopt rsa_keygen_bits:1023
# e = 0x80000001: DER writes it with a leading 00.
rsa rsa_bige -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_keygen_pubexp:2147483649

# EC keys: SubjectPublicKeyInfo, the private scalar and the point as hex,
# and for SM2 a signature.
ec() { # name, curve
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:$2 -out $1.pem 2>/dev/null
    openssl pkey -in $1.pem -pubout -outform DER -out $1_spki.der
    openssl pkey -in $1.pem -text -noout > $1.txt
    sed -n '/^priv:/,/^pub:/p' $1.txt | sed '1d;$d' | tr -d ' :\n' > $1_d.hex
    sed -n '/^pub:/,/^ASN1/p' $1.txt | sed '1d;$d' | tr -d ' :\n' > $1_point.hex
    rm -f $1.txt
}
ec sm2 SM2
ec p256 P-256
head -c 100 /dev/urandom > msg.bin
openssl pkeyutl -sign -in msg.bin -inkey sm2.pem -rawin -digest sm3 -out sm2_sig.der 2>/dev/null \
    || openssl pkeyutl -sign -in msg.bin -inkey sm2.pem -out sm2_sig.der
rm -f sm2.pem p256.pem msg.bin
