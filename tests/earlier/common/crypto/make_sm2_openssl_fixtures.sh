#!/bin/sh
# SM2 files made by the host openssl tool for the earlier library's SM2
# agreement test, and the check of what that test writes back.
#   make DIR:  key.pem, pub.pem, key.txt ("d x y", hex), msg.bin, sig.der
#              (SM3 with the default id), ct.der (DER ciphertext of msg.bin)
#   check DIR: earlier_sig.der must verify over msg.bin, earlier_ct.der must
#              decrypt to msg.bin (both written by the Wine test)
set -e
mode=$1
dir=$2
id=distid:1234567812345678
if [ "$mode" = make ]; then
  mkdir -p "$dir"
  cd "$dir"
  openssl genpkey -algorithm SM2 -out key.pem
  openssl pkey -in key.pem -pubout -out pub.pem
  text=$(openssl pkey -in key.pem -text -noout)
  d=$(printf '%s\n' "$text" | awk '/^priv:/{f=1;next} /^pub:/{f=0} f' | tr -d ' :\n')
  pub=$(printf '%s\n' "$text" | awk '/^pub:/{f=1;next} /^ASN1/{f=0} f' | tr -d ' :\n')
  d=$(printf '%064s' "$d" | tr ' ' 0)
  x=$(printf '%s' "$pub" | cut -c3-66)
  y=$(printf '%s' "$pub" | cut -c67-130)
  printf '%s %s %s\n' "$d" "$x" "$y" > key.txt
  printf 'A message signed and encrypted by the host tool, %s' "$(date -u +%s)" > msg.bin
  openssl pkeyutl -sign -rawin -digest sm3 -inkey key.pem -in msg.bin -pkeyopt $id -out sig.der
  openssl pkeyutl -encrypt -pubin -inkey pub.pem -in msg.bin -out ct.der
elif [ "$mode" = check ]; then
  cd "$dir"
  openssl pkeyutl -verify -rawin -digest sm3 -pubin -inkey pub.pem -in msg.bin \
    -sigfile earlier_sig.der -pkeyopt $id
  openssl pkeyutl -decrypt -inkey key.pem -in earlier_ct.der -out earlier_plain.bin
  cmp earlier_plain.bin msg.bin
  # A changed signature is refused.
  cp earlier_sig.der bad_sig.der
  b=$(od -An -tu1 -j10 -N1 bad_sig.der | tr -d ' ')
  printf "\\$(printf %03o $(( (b + 1) % 256 )))" | dd of=bad_sig.der bs=1 seek=10 conv=notrunc 2>/dev/null
  if openssl pkeyutl -verify -rawin -digest sm3 -pubin -inkey pub.pem -in msg.bin \
       -sigfile bad_sig.der -pkeyopt $id >/dev/null 2>&1; then
    echo "a changed signature verified" >&2
    exit 1
  fi
  rm -f earlier_sig.der earlier_ct.der earlier_plain.bin bad_sig.der
  echo "host openssl: the earlier library's signature verifies and its ciphertext decrypts"
else
  exit 2
fi
