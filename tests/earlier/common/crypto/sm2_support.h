/* SM2 helpers of the earlier library's tests: OpenSSL keys on the SM2 curve
 * from raw bytes, and the DER forms OpenSSL uses for SM2 signatures
 * (ECDSA-Sig-Value) and ciphertexts (SEQUENCE of x, y, C3, C2). Header
 * only. */
#ifndef TESTS_EARLIER_COMMON_CRYPTO_SM2_SUPPORT_H
#define TESTS_EARLIER_COMMON_CRYPTO_SM2_SUPPORT_H

#include <stdint.h>
#include <string.h>

#include <string>

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include "earlier_crypto_support.h"

namespace earlier_test {

/* d may be empty (a public key only). */
inline EVP_PKEY* Sm2Pkey(const Bytes& d, const Bytes& x, const Bytes& y)
{
    // 04 marks an uncompressed point, followed by x and y; with 32-byte coordinates that makes 65
    // bytes.
    Bytes pub = {0x04};
    pub.insert(pub.end(), x.begin(), x.end());
    pub.insert(pub.end(), y.begin(), y.end());
    OSSL_PARAM_BLD* b = OSSL_PARAM_BLD_new();
    // The builder keeps pointers to pushed values, so bd and pub must live until
    // OSSL_PARAM_BLD_to_param has copied them.
    BIGNUM* bd = d.empty() ? nullptr : BN_bin2bn(d.data(), (int)d.size(), nullptr);
    OSSL_PARAM_BLD_push_utf8_string(b, OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0);
    OSSL_PARAM_BLD_push_octet_string(b, OSSL_PKEY_PARAM_PUB_KEY, pub.data(), pub.size());
    if (bd)
        OSSL_PARAM_BLD_push_BN(b, OSSL_PKEY_PARAM_PRIV_KEY, bd);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(b);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr);
    EVP_PKEY* k = nullptr;
    if (EVP_PKEY_fromdata_init(ctx) != 1 ||
        EVP_PKEY_fromdata(ctx, &k, bd ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params) != 1)
        k = nullptr;
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(b);
    BN_clear_free(bd);
    // Null when OpenSSL refuses the values; otherwise the caller owns the key and frees it.
    return k;
}

// Writes the shortest DER length: 70 gives 46, 200 gives 81 C8, 300 gives 82 01 2C. n must not
// exceed 65535, as two length bytes are the most it writes.
inline void DerLength(Bytes* out, size_t n)
{
    if (n < 0x80) {
        out->push_back((uint8_t)n);
    } else if (n < 0x100) {
        out->push_back(0x81);
        out->push_back((uint8_t)n);
    } else {
        out->push_back(0x82);
        out->push_back((uint8_t)(n >> 8));
        out->push_back((uint8_t)n);
    }
}

inline void DerTlv(Bytes* out, uint8_t tag, const Bytes& v)
{
    out->push_back(tag);
    DerLength(out, v.size());
    out->insert(out->end(), v.begin(), v.end());
}

// DER wants the shortest positive form. Leading zeros go, but one byte always stays, so zero
// becomes 02 01 00. A set top bit would read as negative, so 80 becomes 02 02 00 80. n must be at
// least 1.
inline Bytes DerInteger(const uint8_t* p, size_t n)
{
    size_t i = 0;
    while (i + 1 < n && p[i] == 0)
        ++i;
    Bytes v;
    if (p[i] & 0x80)
        v.push_back(0);
    v.insert(v.end(), p + i, p + n);
    Bytes out;
    DerTlv(&out, 0x02, v);
    return out;
}

/* Reads one TLV at *pos; false when it does not fit. */
inline bool DerRead(const Bytes& in, size_t* pos, uint8_t tag, Bytes* value)
{
    if (*pos + 2 > in.size() || in[*pos] != tag)
        return false;
    size_t n = in[*pos + 1], at = *pos + 2;
    // Long form: the low seven bits count the length bytes, so 82 01 2C means 300. One or two are
    // accepted, the range DerLength writes; a count of zero, the indefinite form, is refused.
    if (n & 0x80) {
        const size_t count = n & 0x7F;
        if (count < 1 || count > 2 || at + count > in.size())
            return false;
        n = 0;
        for (size_t i = 0; i < count; ++i)
            n = (n << 8) | in[at++];
    }
    if (at + n > in.size())
        return false;
    value->assign(in.begin() + at, in.begin() + at + n);
    *pos = at + n;
    // *pos moves past the element only on success, so successive calls walk through a sequence.
    return true;
}

/* A DER INTEGER's value as 32 bytes. */
inline bool Fixed32(const Bytes& v, uint8_t* out)
{
    // Drops leading zeros only while more than 32 bytes remain, so a 33-byte value with a sign
    // byte 00 fits. Shorter values are aligned to the right: 31 bytes start at out[1].
    size_t i = 0;
    while (i < v.size() && v[i] == 0 && v.size() - i > 32)
        ++i;
    if (v.size() - i > 32)
        return false;
    memset(out, 0, 32);
    memcpy(out + 32 - (v.size() - i), v.data() + i, v.size() - i);
    return true;
}

// rs is r and s, 32 bytes each, one after the other.
inline Bytes SigToDer(const uint8_t* rs)
{
    Bytes body = DerInteger(rs, 32), s = DerInteger(rs + 32, 32), out;
    body.insert(body.end(), s.begin(), s.end());
    DerTlv(&out, 0x30, body);
    return out;
}

// Returns r and s as 64 bytes, or an empty value on failure. pos walks the outer data and in the
// sequence's contents, so the reads must keep the order of the fields.
inline Bytes SigFromDer(const Bytes& der)
{
    Bytes seq, r, s, out(64);
    size_t pos = 0, in = 0;
    if (!DerRead(der, &pos, 0x30, &seq) || !DerRead(seq, &in, 0x02, &r) ||
        !DerRead(seq, &in, 0x02, &s) || !Fixed32(r, out.data()) || !Fixed32(s, out.data() + 32))
        return Bytes();
    return out;
}

/* C1 || C3 || C2 to DER and back. */
inline Bytes CipherToDer(const Bytes& c)
{
    // c must hold at least the 96 bytes of x, y and C3; what follows is C2 and may have any length
    // the DER helpers can write.
    Bytes body = DerInteger(c.data(), 32), y = DerInteger(c.data() + 32, 32), out;
    body.insert(body.end(), y.begin(), y.end());
    DerTlv(&body, 0x04, Bytes(c.begin() + 64, c.begin() + 96));
    DerTlv(&body, 0x04, Bytes(c.begin() + 96, c.end()));
    DerTlv(&out, 0x30, body);
    return out;
}

// Undoes CipherToDer, giving 96 bytes plus the length of C2, or an empty value on failure. The
// hash must be exactly 32 bytes because that many are copied from it.
inline Bytes CipherFromDer(const Bytes& der)
{
    Bytes seq, x, y, h, c2, out(96);
    size_t pos = 0, in = 0;
    if (!DerRead(der, &pos, 0x30, &seq) || !DerRead(seq, &in, 0x02, &x) ||
        !DerRead(seq, &in, 0x02, &y) || !DerRead(seq, &in, 0x04, &h) ||
        !DerRead(seq, &in, 0x04, &c2) || h.size() != 32 || !Fixed32(x, out.data()) ||
        !Fixed32(y, out.data() + 32))
        return Bytes();
    memcpy(out.data() + 64, h.data(), 32);
    out.insert(out.end(), c2.begin(), c2.end());
    return out;
}

}  // namespace earlier_test

#endif
