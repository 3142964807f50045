# RSA fixture keys of a chosen shape, for the fixture scripts to source.

# "full" when the key's d is $2 bytes and p, q, dP, dQ, qInv $2/2 bytes
# each, else "short".
parts() {
    openssl rsa -in "$1" -text -noout 2>/dev/null | awk -v full="$2" '
        /^[a-zA-Z]/ { name = $1; next }
        { gsub(/[ :]/, ""); if (!(name in len)) { top[name] = substr($0, 1, 2) }; len[name] += length($0) / 2 }
        END {
            n = split("privateExponent: prime1: prime2: exponent1: exponent2: coefficient:", f, " ")
            for (i = 1; i <= n; ++i) {
                l = len[f[i]] - (top[f[i]] == "00")
                if (l != (i == 1 ? full : full / 2)) { print "short"; exit }
            }
            print "full"
        }'
}

# key <bits> <exponent> <full|short> <file>: a new key of that shape.
key() {
    i=0
    while :; do
        openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:$1 -pkeyopt rsa_keygen_pubexp:$2 \
            -out "$4" 2>/dev/null
        [ "$(parts "$4" $(($1 / 8)))" = "$3" ] && return 0
        i=$((i + 1))
        [ $i -lt 5000 ] || { echo "no $3 key after $i tries" >&2; exit 1; }
    done
}
