#!/bin/sh
# Makes the PKCS#8 fixtures with the host openssl tool:
# make_pkcs8_fixtures.sh <output folder>. For each key <k> (rsa, p256,
# p384, sm2, k256): <k>.der the plain PrivateKeyInfo, <k>_<scheme>.der
# EncryptedPrivateKeyInfo under the password "pkcs8 pass" with the schemes
# below (PBES2 and the PKCS#12 and PKCS#5 v1.5 ones). For each built-in
# curve <c>: ec_<c>.der (named curve) and ec_<c>_explicit.der, the same key
# with its curve given by explicit parameters.
set -e
out=$1
mkdir -p "$out"
cd "$out"
legacy="-provider legacy -provider default"
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out rsa.pem 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out p256.pem 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out p384.pem 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out sm2.pem 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1 -out k256.pem 2>/dev/null
for k in rsa p256 p384 sm2 k256; do
    openssl pkcs8 -topk8 -nocrypt -in $k.pem -outform DER -out $k.der
    openssl pkcs8 -topk8 -in $k.pem -v2 aes-128-cbc -passout "pass:pkcs8 pass" -outform DER -out ${k}_aes128.der
    for prf in hmacWithSHA1 hmacWithSHA256 hmacWithSHA512; do
        openssl pkcs8 -topk8 -in $k.pem -v2 aes-256-cbc -v2prf $prf -passout "pass:pkcs8 pass" -outform DER \
            -out ${k}_aes256_$prf.der
    done
    openssl pkcs8 -topk8 -in $k.pem -v2 des3 -iter 1 -passout "pass:pkcs8 pass" -outform DER -out ${k}_des3_iter1.der
    for v1 in PBE-SHA1-3DES PBE-SHA1-2DES PBE-SHA1-RC2-40 PBE-SHA1-RC2-128 PBE-MD5-DES PBE-SHA1-DES \
              PBE-SHA1-RC2-64 PBE-MD5-RC2-64; do
        openssl pkcs8 -topk8 $legacy -in $k.pem -v1 $v1 -passout "pass:pkcs8 pass" -outform DER -out ${k}_$v1.der
    done
    rm -f $k.pem
done
for c in prime192v1 secp224r1 prime256v1 secp384r1 secp521r1 secp192k1 secp224k1 secp256k1 SM2; do
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:$c -out $c.pem 2>/dev/null
    openssl pkcs8 -topk8 -nocrypt -in $c.pem -outform DER -out ec_$c.der
    openssl ec -in $c.pem -param_enc explicit -out $c.x.pem 2>/dev/null
    openssl pkcs8 -topk8 -nocrypt -in $c.x.pem -outform DER -out ec_${c}_explicit.der
    rm -f $c.pem $c.x.pem
done
