#!/bin/sh
# PKCS#12 key derivations by the host openssl tool's kdf command:
# make_pkcs12kdf_vectors.sh <output folder> writes pkcs12kdf.txt, a line per
# derivation: <digest> <id> <iterations> <length> <password> <bmp> <salt>
# <output>, all but the first four in hex. <password> is the ANSI text with
# its terminating NUL ("-": no password), <bmp> the BMPString form the
# derivation takes ("-": the empty P), <salt> "-" when empty. The GBK text
# C4E3 BAC3 is U+4F60 U+597D.
set -e
out=$1
mkdir -p "$out"
: > "$out/pkcs12kdf.txt.tmp"

# "pass" -> 70617373 00, and its BMP form 0070006100730073 0000.
ansi() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; printf '00'; }
bmp() { printf '%s' "$1" | od -An -v -tx1 | tr -d '\n' | awk '{ for (i = 1; i <= NF; ++i) printf "00%s", $i } END { printf "0000" }'; }

n=0
for digest in SHA1 SHA256 SHA384 SHA512 MD5; do
    for id in 1 2 3; do
        for pw in null empty pass forty pfx gbk; do
            case $pw in
            null) a=-; b=-;;
            empty) a=00; b=0000;;
            pass) a=$(ansi pass); b=$(bmp pass);;
            forty) a=$(ansi 0123456789012345678901234567890123456789); b=$(bmp 0123456789012345678901234567890123456789);;
            pfx) a=$(ansi "pfx pass"); b=$(bmp "pfx pass");;
            gbk) a=C4E3BAC300; b=4F60597D0000;;
            esac
            n=$((n + 1))
            case $((n % 5)) in 0) len=5;; 1) len=20;; 2) len=24;; 3) len=65;; *) len=130;; esac
            case $((n % 3)) in 0) iter=1;; 1) iter=2;; *) iter=1000;; esac
            case $((n % 4)) in
            0) salt=-;;
            1) salt=0102030405060708;;
            2) salt=$(printf 'salt %d' $n | od -An -v -tx1 | tr -d ' \n')0011223344556677;;
            *) salt=A1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F60718;;
            esac
            hp=$b; [ "$hp" = - ] && hp=
            hs=$salt; [ "$hs" = - ] && hs=
            key=$(openssl kdf -keylen $len -kdfopt digest:$digest -kdfopt hexpass:$hp -kdfopt hexsalt:$hs \
                  -kdfopt iter:$iter -kdfopt id:$id PKCS12KDF | tr -d ':\n ')
            [ ${#key} -eq $((2 * len)) ] || { echo "kdf gave '$key'" >&2; exit 1; }
            echo "$digest $id $iter $len $a $b $salt $key" >> "$out/pkcs12kdf.txt.tmp"
        done
    done
done
mv "$out/pkcs12kdf.txt.tmp" "$out/pkcs12kdf.txt"
