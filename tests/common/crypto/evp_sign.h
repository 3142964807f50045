/* OpenSSL on the other side of the elliptic-curve signature tests: keys of
 * the library's d and X || Y, EVP signing and verifying (SM2 with the
 * default id), digests and DER signatures. Header only. */
#ifndef TESTS_COMMON_CRYPTO_EVP_SIGN_H
#define TESTS_COMMON_CRYPTO_EVP_SIGN_H

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/param_build.h>

#include "ecc_support.h"

namespace ecc_test {

// The buffer starts at the largest digest size and is cut to the n bytes EVP_Digest reports.
inline Bytes Digest(const EVP_MD* md, const Bytes& msg)
{
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    EVP_Digest(msg.data(), msg.size(), out.data(), &n, md, nullptr);
    out.resize(n);
    return out;
}

// Turns a DER signature into r || s, each padded with leading zeros to half bytes, so half 32
// gives 64 bytes. The result is empty when the DER does not parse, has bytes after it, or holds a
// number longer than half.
inline Bytes RawFromDer(const Bytes& der, uint32_t half)
{
    const unsigned char* p = der.data();
    ECDSA_SIG* s = d2i_ECDSA_SIG(nullptr, &p, (long)der.size());
    Bytes raw;
    // d2i moves p past what it read, so p short of the end means trailing bytes.
    if (s && p == der.data() + der.size()) {
        raw.resize(2 * half);
        if (BN_bn2binpad(ECDSA_SIG_get0_r(s), raw.data(), (int)half) != (int)half ||
            BN_bn2binpad(ECDSA_SIG_get0_s(s), raw.data() + half, (int)half) != (int)half)
            raw.clear();
    }
    ECDSA_SIG_free(s);
    return raw;
}

// The inverse of RawFromDer: the first half of raw is r, the second s. The DER length varies with
// the values, as INTEGERs drop leading zeros.
inline Bytes DerFromRaw(const Bytes& raw)
{
    size_t half = raw.size() / 2;
    ECDSA_SIG* s = ECDSA_SIG_new();
    // set0 hands both numbers to s, so ECDSA_SIG_free releases them too.
    ECDSA_SIG_set0(s, BN_bin2bn(raw.data(), (int)half, nullptr),
                   BN_bin2bn(raw.data() + half, (int)half, nullptr));
    // A null der makes i2d allocate the buffer, which is then the caller's to free.
    unsigned char* der = nullptr;
    int n = i2d_ECDSA_SIG(s, &der);
    Bytes out(der, der + (n > 0 ? n : 0));
    OPENSSL_free(der);
    ECDSA_SIG_free(s);
    return out;
}

/* An OpenSSL key of the library's d and X || Y ("SM2" or "EC"). */
inline EVP_PKEY* EvpKey(int nid, const Bytes& d, const Bytes& xy, uint32_t fieldBytes)
{
    // Coordinates sit at the right end of their halves: with 128 bytes of xy and fieldBytes 32, X
    // is bytes 32 to 63 and Y bytes 96 to 127. fieldBytes must not exceed c.
    size_t c = xy.size() / 2;
    Bytes pub = {0x04};
    pub.insert(pub.end(), xy.begin() + (c - fieldBytes), xy.begin() + c);
    pub.insert(pub.end(), xy.end() - fieldBytes, xy.end());
    BIGNUM* priv = BN_bin2bn(d.data(), (int)d.size(), nullptr);
    OSSL_PARAM_BLD* b = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(b, OSSL_PKEY_PARAM_GROUP_NAME, OBJ_nid2sn(nid), 0);
    OSSL_PARAM_BLD_push_octet_string(b, OSSL_PKEY_PARAM_PUB_KEY, pub.data(), pub.size());
    OSSL_PARAM_BLD_push_BN(b, OSSL_PKEY_PARAM_PRIV_KEY, priv);
    // The builder holds only pointers to pub and priv until this call copies them, so both must
    // live to here.
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(b);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, nid == NID_sm2 ? "SM2" : "EC", nullptr);
    // Stays null when the import fails; otherwise the caller frees it.
    EVP_PKEY* k = nullptr;
    if (ctx && EVP_PKEY_fromdata_init(ctx) == 1)
        EVP_PKEY_fromdata(ctx, &k, EVP_PKEY_KEYPAIR, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(b);
    BN_free(priv);
    return k;
}

static const char kDefaultId[] = "1234567812345678";

/* A digest context for EVP_DigestSign / EVP_DigestVerify; SM2 keys get the
 * default id set (*pctx then to be freed after the context). */
inline EVP_MD_CTX* NewDigestContext(EVP_PKEY* k, bool sm2, EVP_PKEY_CTX** pctx)
{
    EVP_MD_CTX* m = EVP_MD_CTX_new();
    *pctx = nullptr;
    if (sm2) {
        *pctx = EVP_PKEY_CTX_new(k, nullptr);
        // 16 is the length of kDefaultId without its terminator.
        EVP_PKEY_CTX_set1_id(*pctx, kDefaultId, 16);
        EVP_MD_CTX_set_pkey_ctx(m, *pctx);
    }
    return m;
}

inline bool EvpSign(EVP_PKEY* k, const EVP_MD* md, const Bytes& msg, bool sm2, Bytes* der)
{
    EVP_PKEY_CTX* pctx = nullptr;
    EVP_MD_CTX* m = NewDigestContext(k, sm2, &pctx);
    size_t len = 0;
    bool ok = EVP_DigestSignInit(m, nullptr, md, nullptr, k) == 1 &&
              EVP_DigestSign(m, nullptr, &len, msg.data(), msg.size()) == 1;
    // The first call gave only an upper bound for the length; the second sets the real one, hence
    // the second resize.
    if (ok) {
        der->resize(len);
        ok = EVP_DigestSign(m, der->data(), &len, msg.data(), msg.size()) == 1;
        der->resize(len);
    }
    EVP_MD_CTX_free(m);
    EVP_PKEY_CTX_free(pctx);
    return ok;
}

// Returns 1 for a good signature; any other value is a mismatch or an error, including a failed
// init.
inline int EvpVerify(EVP_PKEY* k, const EVP_MD* md, const Bytes& msg, bool sm2, const Bytes& der)
{
    EVP_PKEY_CTX* pctx = nullptr;
    EVP_MD_CTX* m = NewDigestContext(k, sm2, &pctx);
    int r = EVP_DigestVerifyInit(m, nullptr, md, nullptr, k);
    if (r == 1)
        r = EVP_DigestVerify(m, der.data(), der.size(), msg.data(), msg.size());
    EVP_MD_CTX_free(m);
    EVP_PKEY_CTX_free(pctx);
    // A rejected signature can leave entries in the thread's error queue, which later OpenSSL
    // calls would otherwise find.
    ERR_clear_error();
    return r;
}

} // namespace ecc_test

#endif
