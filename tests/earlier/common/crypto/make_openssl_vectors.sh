#!/bin/sh
# Random inputs and what the host openssl tool makes of them, one case a line:
#   D alg message digest           (dgst)
#   H alg key message mac          (dgst -hmac over a hex key)
#   E cipher key iv|- plain cipher (enc -nopad)
#   M key24 iv data mac4           (the retail MAC from openssl's DES steps)
# all values hex ("-" for an empty message).
set -e
out="$1"
legacy="-provider legacy -provider default"
hex2bin() { printf '%s' "$1" | xxd -r -p; }
: > "$out.tmp"
for alg in md5 sha1 sha256 sha384 sha512 sm3; do
  for len in 0 1 55 64 111 128 200 1000; do
    if [ "$len" = 0 ]; then m=-; d=$(printf '' | openssl dgst -"$alg" -r | cut -d' ' -f1)
    else m=$(openssl rand -hex "$len"); d=$(hex2bin "$m" | openssl dgst -"$alg" -r | cut -d' ' -f1); fi
    echo "D $alg $m $d" >> "$out.tmp"
  done
  for klen in 1 20 64 129 200; do
    k=$(openssl rand -hex "$klen"); m=$(openssl rand -hex 77)
    mac=$(hex2bin "$m" | openssl dgst -"$alg" -mac HMAC -macopt hexkey:"$k" -r | cut -d' ' -f1)
    echo "H $alg $k $m $mac" >> "$out.tmp"
  done
done
for spec in des-ecb:8:8 des-cbc:8:8 des-ede-ecb:16:8 des-ede-cbc:16:8 des-ede3-ecb:24:8 des-ede3-cbc:24:8 \
            aes-128-ecb:16:16 aes-128-cbc:16:16 aes-192-ecb:24:16 aes-192-cbc:24:16 aes-256-ecb:32:16 \
            aes-256-cbc:32:16 sm4-ecb:16:16 sm4-cbc:16:16 rc4:16:0; do
  c=${spec%%:*}; rest=${spec#*:}; klen=${rest%%:*}; blen=${rest#*:}
  for blocks in 1 3 7; do
    k=$(openssl rand -hex "$klen")
    if [ "$blen" = 0 ]; then len=$((blocks * 5)); else len=$((blocks * blen)); fi
    p=$(openssl rand -hex "$len")
    case $c in *-cbc) iv=$(openssl rand -hex "$blen"); ivarg="-iv $iv";; *) iv=-; ivarg="";; esac
    # shellcheck disable=SC2086
    ct=$(hex2bin "$p" | openssl enc -"$c" -K "$k" $ivarg -nopad $legacy | xxd -p | tr -d '\n')
    echo "E $c $k $iv $p $ct" >> "$out.tmp"
  done
done
for len in 1 7 8 13 16 40; do
  k=$(openssl rand -hex 24); iv=$(openssl rand -hex 8); d=$(openssl rand -hex "$len")
  k1=$(echo "$k" | cut -c1-16); k2=$(echo "$k" | cut -c17-32); k3=$(echo "$k" | cut -c33-48)
  padded="${d}80"
  while [ $(( ${#padded} % 16 )) -ne 0 ]; do padded="${padded}00"; done
  # shellcheck disable=SC2086
  chain=$(hex2bin "$padded" | openssl enc -des-cbc -K "$k1" -iv "$iv" -nopad $legacy | xxd -p | tr -d '\n')
  last=$(echo "$chain" | tail -c 17)
  # shellcheck disable=SC2086
  mac=$(hex2bin "$last" | openssl enc -d -des-ecb -K "$k2" -nopad $legacy | openssl enc -des-ecb -K "$k3" -nopad $legacy | xxd -p | cut -c1-8)
  echo "M $k $iv $d $mac" >> "$out.tmp"
done
mv "$out.tmp" "$out"
