#!/bin/sh
# RSA keys and PSS signatures made by the host openssl tool for the RSA
# tests: make_rsa_fixtures.sh <output folder>. Run once per build tree (and
# again only when this script changes): generating the 4096-bit key is slow.
#
# keys.txt: one stanza a key, in the evp stanza format of OpenSSL's test
# files: "Key = name" and the hex of n, e, d, p, q, dP, dQ and qInv.
# pss.txt: one stanza a signature: "Pss = key name", Digest, Salt (a
# number, -1 for the digest length, -2 for the largest), Input, Output.
set -e
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name bits exponent
keys="rsa1017:1017:65537 rsa1024:1024:65537 rsa1024e3:1024:3 rsa1024e17:1024:17
rsa2048:2048:65537 rsa2048e3:2048:3 rsa2048e17:2048:17 rsa4096:4096:65537"

: > "$work/keys.txt"
for k in $keys; do
    name=${k%%:*}; rest=${k#*:}; bits=${rest%%:*}; e=${rest#*:}
    openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:$bits \
        -pkeyopt rsa_keygen_pubexp:$e -out "$work/$name.pem" 2>/dev/null
    # The PKCS#1 form holds version, n, e, d, p, q, dP, dQ, qInv in order.
    openssl rsa -in "$work/$name.pem" -traditional -outform DER -out "$work/$name.der" 2>/dev/null
    openssl asn1parse -inform DER -in "$work/$name.der" |
        awk -v name=$name 'BEGIN { split("version n e d p q dP dQ qInv", f, " "); print "Key = " name }
             / INTEGER / { i++; v = $0; sub(/.*:/, "", v); if (i > 1) print f[i] " = " v }
             END { print "" }' >> "$work/keys.txt"
done

# PSS signatures over one message.
printf 'Signed with RSASSA-PSS by the openssl tool' > "$work/msg"
: > "$work/pss.txt"
for name in rsa1017 rsa1024 rsa2048; do
    for md in sha1 sha256 sha512; do
        for salt in digest max 0 20; do
            case $name/$md/$salt in
            # emLen - hLen - 2 < hLen: no room for a digest-length salt.
            rsa1017/sha512/digest|rsa1024/sha512/digest) continue ;;
            esac
            openssl dgst -$md -sign "$work/$name.pem" -sigopt rsa_padding_mode:pss \
                -sigopt rsa_pss_saltlen:$salt -out "$work/sig" "$work/msg"
            case $salt in digest) s=-1 ;; max) s=-2 ;; *) s=$salt ;; esac
            {
                echo "Pss = $name"
                echo "Digest = $md"
                echo "Salt = $s"
                echo "Input = \"$(cat "$work/msg")\""
                echo "Output = $(od -An -v -tx1 "$work/sig" | tr -d ' \n')"
                echo
            } >> "$work/pss.txt"
        done
    done
done

mv "$work/keys.txt" "$work/pss.txt" "$out/"
