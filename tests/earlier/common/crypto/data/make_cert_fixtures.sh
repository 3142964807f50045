#!/bin/sh
# Certificates and SignedData made with the host openssl tool for the
# earlier library's certificate tests: make_cert_fixtures.sh <folder>.
#   rsa_ca, sm2_ca: self-signed CAs (.der, .crt) valid for a century;
#     rsa_ca.key (PKCS#1 DER), sm2_ca.d (hex of d), sm2_leaf.d
#   rsa_leaf (RSA, by rsa_ca, keyUsage), p256_leaf (P-256 key, by rsa_ca),
#     sm2_leaf (by sm2_ca), p256_self (P-256, ecdsa-with-SHA256);
#     rsa_leaf.key (PKCS#1 DER)
#   sig1024.der, sig513.der, sig512.der: certificates whose signature
#     values are 1,024, 513 and 512 bytes
#   time_*.der: certificates of made-up times (notBefore, notAfter)
#   content.bin; cms_rsa.der (cms -sign -noattr, content embedded);
#   cms_nocerts.der (-nocerts); cms_crl.der (cms_rsa.der with a CRL [1]
#   after its certificates); certs_only.der (crl2pkcs7 -nocrl: no digest
#   algorithm); certs_over.der, certs_under.der (cms_rsa.der's signer with
#   26 or 20 more certificates: over and under 20,480 bytes)
set -e
out=$1
mkdir -p "$out"
cd "$out"
printf 'earlier PKCS#7 content\000\001\377' > content.bin
# TLV reading and writing for the byte edits further down, which import it
# from here (python3 - looks in the current folder).
cat > der_bytes.py <<'P'
def tlv(b, i):
    """The content's position and length of the TLV at b[i]."""
    l = b[i + 1]
    if l < 0x80:
        return i + 2, l
    n = l & 0x7F
    return i + 2 + n, int.from_bytes(b[i + 2:i + 2 + n], "big")
def enc(tag, body):
    """A TLV of a one-byte tag with the shortest length."""
    n = len(body)
    if n < 0x80:
        return bytes([tag, n]) + body
    lb = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(lb)]) + lb + body
P

openssl req -x509 -newkey rsa:2048 -nodes -keyout rsa_ca.pem -sha256 -days 36500 \
    -subj "/C=CN/O=Earlier Test/CN=RSA CA" -out rsa_ca.crt 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out sm2_ca.pem 2>/dev/null
openssl req -x509 -key sm2_ca.pem -sm3 -sigopt distid:1234567812345678 -days 36500 \
    -subj "/C=CN/O=Earlier Test/CN=SM2 CA" -out sm2_ca.crt 2>/dev/null

cat > leaf.ext <<'X'
keyUsage = critical, digitalSignature, keyEncipherment
X
openssl req -new -newkey rsa:2048 -nodes -keyout rsa_leaf.pem -subj "/O=Earlier Test/CN=RSA Leaf" \
    -out rsa_leaf.csr 2>/dev/null
openssl x509 -req -in rsa_leaf.csr -CA rsa_ca.crt -CAkey rsa_ca.pem -set_serial 7 -days 3650 -sha256 \
    -extfile leaf.ext -out rsa_leaf.crt 2>/dev/null
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout p256_leaf.pem \
    -subj "/O=Earlier Test/CN=P-256 Leaf" -out p256_leaf.csr 2>/dev/null
openssl x509 -req -in p256_leaf.csr -CA rsa_ca.crt -CAkey rsa_ca.pem -set_serial 8 -days 3650 -sha256 \
    -extfile leaf.ext -out p256_leaf.crt 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out sm2_leaf.pem 2>/dev/null
openssl req -new -key sm2_leaf.pem -sm3 -sigopt distid:1234567812345678 -subj "/O=Earlier Test/CN=SM2 Leaf" \
    -out sm2_leaf.csr 2>/dev/null
openssl x509 -req -in sm2_leaf.csr -CA sm2_ca.crt -CAkey sm2_ca.pem -set_serial 9 -days 3650 -sm3 \
    -sigopt distid:1234567812345678 -vfyopt distid:1234567812345678 -extfile leaf.ext -out sm2_leaf.crt 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout p256_self.pem -sha256 -days 30 \
    -subj "/CN=P-256 Self" -out p256_self.crt 2>/dev/null
for n in rsa_ca sm2_ca rsa_leaf p256_leaf sm2_leaf p256_self; do
    openssl x509 -in $n.crt -outform DER -out $n.der
done
for n in rsa_ca rsa_leaf; do
    openssl rsa -in $n.pem -traditional -outform DER -out $n.key 2>/dev/null
done
# d of an SM2 key: the OCTET STRING of its ECPrivateKey (30 77 02 01 01 04 20 d).
for n in sm2_ca sm2_leaf; do
    openssl ec -in $n.pem -outform DER 2>/dev/null | od -An -v -tx1 | tr -d ' \n' | cut -c15-78 > $n.d
done

# Version 1 (no extensions, so no explicit version): refused.
openssl x509 -req -in rsa_leaf.csr -CA rsa_ca.crt -CAkey rsa_ca.pem -set_serial 10 -days 3650 -sha256 \
    -out rsa_v1.crt 2>/dev/null
openssl x509 -in rsa_v1.crt -outform DER -out rsa_v1.der

# Hand-made certificates: tbsCertificate with the rsa_leaf key and chosen
# times, a sha256WithRSAEncryption identifier and a signature of SIG bytes.
spki=$(openssl x509 -in rsa_leaf.crt -noout -pubkey | openssl pkey -pubin -outform DER | od -An -v -tx1 | tr -d ' \n')
made() { # name notBefore-tag notBefore notAfter-tag notAfter signature-bytes
    sig=$(head -c "$6" /dev/zero | tr '\0' '\125' | od -An -v -tx1 | tr -d ' \n')
    cat > made.cnf <<X
asn1 = SEQUENCE:cert
[cert]
tbs = SEQUENCE:tbs
alg = SEQUENCE:alg
sig = FORMAT:HEX,BITSTRING:$sig
[tbs]
version = EXPLICIT:0,INTEGER:2
serial = INTEGER:0x1234
alg = SEQUENCE:alg
issuer = SEQUENCE:name
validity = SEQUENCE:validity
subject = SEQUENCE:name
[alg]
oid = OID:sha256WithRSAEncryption
null = NULL
[name]
rdn = SET:rdn
[rdn]
cn = SEQUENCE:cn
[cn]
oid = OID:commonName
value = UTF8:Made
[validity]
nb = $2:$3
na = $4:$5
X
    openssl asn1parse -genconf made.cnf -noout -out made_tbs.der
    # The SubjectPublicKeyInfo goes in as bytes: split the genconf output
    # after the subject and put the key's DER there.
    python3 - "$1.der" "$spki" <<'P'
import sys
from der_bytes import tlv, enc
d = bytearray(open("made_tbs.der", "rb").read())
spki = bytes.fromhex(sys.argv[2])
c0, cl = tlv(d, 0)
t0, tl = tlv(d, c0)
tbs = bytes(d[t0:t0 + tl]) + spki
rest = bytes(d[t0 + tl:c0 + cl])
open(sys.argv[1], "wb").write(enc(0x30, enc(0x30, tbs) + rest))
P
}
made sig1024 UTCTIME 250101000000Z UTCTIME 350101000000Z 1024
made sig512 UTCTIME 250101000000Z UTCTIME 350101000000Z 512
made sig513 UTCTIME 250101000000Z UTCTIME 350101000000Z 513
made time_dec31 UTCTIME 310101000000Z UTCTIME 311231200000Z 256
made time_leap UTCTIME 240228200000Z UTCTIME 240229200000Z 256
made time_common UTCTIME 230228200000Z UTCTIME 230430210000Z 256
made time_noseconds UTCTIME 4912312359Z UTCTIME 5001010000Z 256
made time_general UTCTIME 250101000000Z GENTIME 20500101000000Z 256
made time_local UTCTIME 250101000000+0800 UTCTIME 350101000000Z 256

openssl cms -sign -noattr -binary -nodetach -md sha256 -in content.bin -signer rsa_leaf.crt -inkey rsa_leaf.pem \
    -outform DER -out cms_rsa.der
openssl cms -sign -noattr -binary -nodetach -nocerts -md sha256 -in content.bin -signer rsa_leaf.crt \
    -inkey rsa_leaf.pem -outform DER -out cms_nocerts.der
mkdir -p ca
: > ca/index.txt
echo 01 > ca/crlnumber
cat > ca.cnf <<'X'
[ca]
default_ca = d
[d]
database = ca/index.txt
crlnumber = ca/crlnumber
default_md = sha256
default_crl_days = 30
X
openssl ca -config ca.cnf -gencrl -keyfile rsa_ca.pem -cert rsa_ca.crt -out crl.pem 2>/dev/null
openssl crl2pkcs7 -nocrl -certfile rsa_leaf.crt -outform DER -out certs_only.der
# cms_rsa.der with the CRL put in as [1] after its certificates.
openssl crl -in crl.pem -outform DER -out crl.der
python3 - <<'P'
from der_bytes import tlv, enc
def children(b, i):
    c, l = tlv(b, i)
    out = []
    while c < i + (c - i) + l and c < len(b):
        s, n = tlv(b, c)
        out.append(b[c:s + n])
        c = s + n
        if c >= tlv(b, i)[0] + l:
            break
    return out
cms = open("cms_rsa.der", "rb").read()
crl = open("crl.der", "rb").read()
oid, wrapper = children(cms, 0)
sd = children(wrapper, 0)[0]
parts = children(sd, 0)
i = [k for k, p in enumerate(parts) if p[0] == 0xA0][0]
parts.insert(i + 1, enc(0xA1, crl))
out = enc(0x30, oid + enc(0xA0, enc(0x30, b"".join(parts))))
open("cms_crl.der", "wb").write(out)
P
# More certificates: the leaf's request signed again under other serials.
i=0
: > many.crt
: > some.crt
while [ $i -lt 26 ]; do
    openssl x509 -req -in rsa_leaf.csr -CA rsa_ca.crt -CAkey rsa_ca.pem -set_serial $((100 + i)) -days 3650 \
        -sha256 -extfile leaf.ext -out extra.crt 2>/dev/null
    cat extra.crt >> many.crt
    [ $i -lt 20 ] && cat extra.crt >> some.crt
    i=$((i + 1))
done
for n in over:many under:some; do
    openssl cms -sign -noattr -binary -nodetach -md sha256 -in content.bin -signer rsa_leaf.crt -inkey rsa_leaf.pem \
        -certfile ${n#*:}.crt -outform DER -out certs_${n%:*}.der
done
rm -rf der_bytes.py __pycache__ rsa_v1.crt ca ca.cnf made.cnf made_tbs.der leaf.ext *.csr many.crt some.crt \
    extra.crt crl.pem crl.der rsa_leaf.pem sm2_leaf.pem p256_leaf.pem p256_self.pem sm2_ca.pem rsa_ca.pem
