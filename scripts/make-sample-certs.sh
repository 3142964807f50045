#!/usr/bin/env bash
# Makes the sample package's two trust certificates (an RSA and an EC root of
# the key's issuer) with the openssl tool, in DER. Run by hand when they are
# to be renewed; the results are kept in package/tree/PackageFiles/certs/.
set -eu
out=$(cd "$(dirname "$0")/../package/tree/PackageFiles/certs" && pwd)
w=$(mktemp -d); trap 'rm -rf "$w"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$w/rsa.key" -sha256 -days 7300 \
  -subj "/C=CN/O=Tamsin Security/CN=Tamsin Root CA RSA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -outform DER -out "$out/TamsinRootRSA.cer"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$w/ec.key" -sha256 -days 7300 \
  -subj "/C=CN/O=Tamsin Security/CN=Tamsin Root CA EC" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -outform DER -out "$out/TamsinRootEC.cer"
