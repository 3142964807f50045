/*
 * Checks the library's RC2 in ECB and CBC mode against published vectors, OpenSSL's vector file
 * and OpenSSL's own RC2 code. Rc2Lib sets up a key and runs one operation, and Rc2 binds a key
 * length to it so that the shared helpers in cipher_check can call it like any other cipher. The
 * last tests look at the key setup itself and at refused arguments, where the output buffer must
 * stay as it was.
 */
#include <gtest/gtest.h>

#include <openssl/rc2.h>

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/rc2_modes.h"
#include "cipher_check.h"

using namespace cipher_check;

namespace {
/* The library's RC2 as the dispatcher runs it: a fresh key record per call. */
ClErrorCode Rc2Lib(size_t keyLength, uint32_t mode, uint32_t dir, const uint8_t* key, const uint8_t* iv,
                   const uint8_t* in, uint32_t len, uint8_t* out, uint32_t* outLen)
{
    RC2_KEY ks;
    ClErrorCode rc = Rc2SetKey(key, static_cast<int32_t>(keyLength), &ks);
    if (rc == CL_OK) {
        if (mode == CIPHER_MODE_ECB)
            rc = dir == CIPHER_ENCRYPT ? Rc2EcbEncrypt(&ks, in, len, out) : Rc2EcbDecrypt(&ks, in, len, out);
        else
            rc = dir == CIPHER_ENCRYPT ? Rc2CbcEncrypt(&ks, in, len, iv, out) : Rc2CbcDecrypt(&ks, in, len, iv, out);
    }
    // The schedule is derived from the key, so it is wiped on success and failure alike.
    MemWipe(&ks, sizeof ks);
    if (rc == CL_OK)
        *outLen = len;
    return rc;
}

LibCrypt Rc2(size_t keyLength)
{
    // The common signature has no key length, so the closure carries it. It is captured by value
    // because the closure outlives this call.
    return [keyLength](uint32_t mode, uint32_t dir, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                       uint32_t len, uint8_t* out, uint32_t* outLen) {
        return Rc2Lib(keyLength, mode, dir, key, iv, in, len, out, outLen);
    };
}

Bytes EcbEncrypt(const Bytes& key, const Bytes& in)
{
    Bytes out(in.size());
    uint32_t n = 0;
    EXPECT_EQ(Rc2Lib(key.size(), CIPHER_MODE_ECB, CIPHER_ENCRYPT, key.data(), nullptr, in.data(),
                     static_cast<uint32_t>(in.size()), out.data(), &n), CL_OK);
    return out;
}
}  // namespace

/* RFC 2268's vectors whose effective key length is 8 x the key length. */
TEST(Rc2, Rfc2268Vectors)
{
    struct Case {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "278B27E42E2F0D49"},
        {"3000000000000000", "1000000000000001", "30649EDF9BE7D2C2"},
        {"88BCA90E90875A7F0F79C384627BAFB2", "0000000000000000", "2269552AB0F85CA6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const Bytes key = Hex(c.key);
        EXPECT_EQ(EcbEncrypt(key, Hex(c.plain)), Hex(c.cipher));
        Bytes out(8);
        uint32_t n = 0;
        // The temporary from Hex lives until the end of the full expression, so its data pointer
        // is valid during the call.
        ASSERT_EQ(Rc2Lib(key.size(), CIPHER_MODE_ECB, CIPHER_DECRYPT, key.data(), nullptr, Hex(c.cipher).data(), 8,
                         out.data(), &n), CL_OK);
        EXPECT_EQ(out, Hex(c.plain));
    }
}

/* The entries whose effective bits are 8 x the key length: the 40- and
 * 64-bit CBC ciphers without a KeyBits line, with keys of their size. */
TEST(Rc2, OpenSslVectors)
{
    RunVectors("evpciph_rc2.txt",
               {{"RC2-40-CBC", CIPHER_MODE_CBC, 5, Rc2(5)}, {"RC2-64-CBC", CIPHER_MODE_CBC, 8, Rc2(8)}}, 2);
}

TEST(Rc2, EqualsOpenSslLowLevel)
{
    // The effective key bits follow from the length: 128, 64 and 40.
    for (size_t keyLength : {16u, 8u, 5u}) {
        SCOPED_TRACE("key bytes " + std::to_string(keyLength));
        CrossCheck(Rc2(keyLength), Rc2Ref, keyLength, 8, 0x5C200000u + keyLength, 30);
    }
}

/* A key over 128 bytes is cut to its first 128 at 1024 effective bits. */
TEST(Rc2, LongKey)
{
    // A fixed seed gives the same key and data on every run, so a failure can be repeated.
    std::mt19937 rng(0x5C200001u);
    const Bytes key = RandomBytes(rng, 200), in = RandomBytes(rng, 64);
    RC2_KEY ours, theirs;
    ASSERT_EQ(Rc2SetKey(key.data(), 200, &ours), CL_OK);
    RC2_set_key(&theirs, 128, key.data(), 1024);
    // OpenSSL's RC2_KEY is a plain array of words without padding, so the expanded keys can be
    // compared byte by byte.
    EXPECT_EQ(memcmp(&ours, &theirs, sizeof ours), 0);
    EXPECT_EQ(EcbEncrypt(key, in), EcbEncrypt(Bytes(key.begin(), key.begin() + 128), in));
}

TEST(Rc2, Refusals)
{
    const Bytes key(16, 0x5A), in(16, 0x11);
    RC2_KEY ks;
    EXPECT_EQ(Rc2SetKey(nullptr, 16, &ks), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Rc2SetKey(key.data(), 16, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Rc2SetKey(key.data(), 0, &ks), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Rc2SetKey(key.data(), -1, &ks), CL_ERR_INVALID_PARAM);
    // A valid schedule is needed from here on, so that the refusals below are not caused by the
    // key.
    ASSERT_EQ(Rc2SetKey(key.data(), 16, &ks), CL_OK);

    using Fn = ClErrorCode (*)(RC2_KEY*, const uint8_t*, uint32_t, uint8_t*);
    // These lambdas capture nothing, so they convert to plain function pointers. Fixing the IV
    // gives the CBC calls the same signature as the ECB ones.
    auto cbcEnc = [](RC2_KEY* k, const uint8_t* i, uint32_t l, uint8_t* o) { return Rc2CbcEncrypt(k, i, l, nullptr, o); };
    auto cbcDec = [](RC2_KEY* k, const uint8_t* i, uint32_t l, uint8_t* o) { return Rc2CbcDecrypt(k, i, l, nullptr, o); };
    const Fn fns[] = {Rc2EcbEncrypt, Rc2EcbDecrypt, cbcEnc, cbcDec};
    for (Fn f : fns) {
        Bytes out(16, 0xA5);
        EXPECT_EQ(f(nullptr, in.data(), 16, out.data()), CL_ERR_INVALID_PARAM);
        EXPECT_EQ(f(&ks, nullptr, 16, out.data()), CL_ERR_INVALID_PARAM);
        EXPECT_EQ(f(&ks, in.data(), 16, nullptr), CL_ERR_INVALID_PARAM);
        EXPECT_EQ(f(&ks, in.data(), 0, out.data()), CL_ERR_INVALID_PARAM);
        // 12 is not a multiple of the 8-byte block, and there is no padding to make up the rest.
        EXPECT_EQ(f(&ks, in.data(), 12, out.data()), CL_ERR_INVALID_PARAM);
        EXPECT_EQ(out, Bytes(16, 0xA5));
    }
}
