/* SM2 ciphertexts between the library's C1 || C3 || C2 and OpenSSL's DER
 * form, SEQUENCE { INTEGER x1, INTEGER y1, OCTET STRING C3, OCTET STRING
 * C2 }, for the SM2 tests and the crypto benchmark. Header only. */
#ifndef TESTS_COMMON_CRYPTO_SM2_CIPHERTEXT_DER_H
#define TESTS_COMMON_CRYPTO_SM2_CIPHERTEXT_DER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace sm2der {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(const Bytes& a, const Bytes& b)
{
    Bytes r(a);
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

inline Bytes Sub(const Bytes& b, size_t pos, size_t n) { return Bytes(b.begin() + pos, b.begin() + pos + n); }

/* The value of the TLV at *pos when its tag is tag; *pos moves behind it. */
inline bool ReadTlv(const Bytes& in, size_t* pos, uint8_t tag, Bytes* value)
{
    if (*pos + 2 > in.size() || in[*pos] != tag)
        return false;
    size_t p = *pos + 1, len = in[p++];
    if (len & 0x80) {
        size_t n = len & 0x7F;
        if (n == 0 || n > 3 || p + n > in.size())
            return false;
        len = 0;
        while (n--)
            len = (len << 8) | in[p++];
    }
    if (p + len > in.size())
        return false;
    value->assign(in.begin() + p, in.begin() + p + len);
    *pos = p + len;
    return true;
}

/* An INTEGER's magnitude as 32 bytes. */
inline bool Coord(Bytes v, Bytes* out)
{
    while (v.size() > 32 && v[0] == 0)
        v.erase(v.begin());
    if (v.size() > 32)
        return false;
    out->assign(32 - v.size(), 0);
    out->insert(out->end(), v.begin(), v.end());
    return true;
}

/* DER to C1 || C3 || C2; empty when malformed. */
inline Bytes FromDer(const Bytes& der)
{
    size_t pos = 0, inner = 0;
    Bytes seq, x, y, c3, c2, cx, cy;
    if (!ReadTlv(der, &pos, 0x30, &seq) || pos != der.size() || !ReadTlv(seq, &inner, 0x02, &x) ||
        !ReadTlv(seq, &inner, 0x02, &y) || !ReadTlv(seq, &inner, 0x04, &c3) ||
        !ReadTlv(seq, &inner, 0x04, &c2) || inner != seq.size() || !Coord(x, &cx) ||
        !Coord(y, &cy) || c3.size() != 32)
        return Bytes();
    return Cat(Cat(Cat(cx, cy), c3), c2);
}

inline Bytes Tlv(uint8_t tag, const Bytes& v)
{
    Bytes r{tag};
    size_t n = v.size();
    if (n < 0x80) {
        r.push_back(static_cast<uint8_t>(n));
    } else if (n < 0x100) {
        r.push_back(0x81);
        r.push_back(static_cast<uint8_t>(n));
    } else {
        r.push_back(0x82);
        r.push_back(static_cast<uint8_t>(n >> 8));
        r.push_back(static_cast<uint8_t>(n));
    }
    return Cat(r, v);
}

inline Bytes DerInteger(Bytes v)
{
    while (v.size() > 1 && v[0] == 0 && !(v[1] & 0x80))
        v.erase(v.begin());
    if (v[0] & 0x80)
        v.insert(v.begin(), 0);
    return Tlv(0x02, v);
}

/* C1 || C3 || C2 to DER. */
inline Bytes ToDer(const Bytes& ct)
{
    Bytes body = Cat(Cat(DerInteger(Sub(ct, 0, 32)), DerInteger(Sub(ct, 32, 32))),
                     Cat(Tlv(0x04, Sub(ct, 64, 32)), Tlv(0x04, Sub(ct, 96, ct.size() - 96))));
    return Tlv(0x30, body);
}

}  // namespace sm2der

#endif
