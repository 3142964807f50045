/*
 * Holds Sm4Crypt and the block functions under it to three independent sources: known answers, a
 * vector file and OpenSSL's own SM4. The known-answer tests use kKey as both key and plaintext, so
 * decrypting has to lead back to kKey. The vector and comparison tests hand Sm4Crypt to shared
 * helpers as a function, in ECB and CBC. The last test feeds bad arguments and expects
 * CL_ERR_INVALID_PARAM.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "common/crypto/sm4.h"
#include "cipher_check.h"

using namespace cipher_check;

namespace {
const Bytes kKey = Hex("0123456789ABCDEFFEDCBA9876543210");
}

TEST(Sm4, StandardExampleOne)
{
    Bytes out(16);
    uint32_t n = 16;
    ASSERT_EQ(Sm4Crypt(CIPHER_MODE_ECB, CIPHER_ENCRYPT, kKey.data(), nullptr, kKey.data(), 16, out.data(), &n), CL_OK);
    EXPECT_EQ(out, Hex("681EDF34D206965E86B3E94F536E4246"));
    EXPECT_EQ(n, 16u);
    // Input and output are the same buffer here, so this also covers decrypting in place.
    ASSERT_EQ(Sm4Crypt(CIPHER_MODE_ECB, CIPHER_DECRYPT, kKey.data(), nullptr, out.data(), 16, out.data(), &n), CL_OK);
    EXPECT_EQ(out, kKey);
}

/* The standard's second example: its plaintext encrypted 1,000,000 times
 * under the same key. */
TEST(Sm4, StandardExampleTwo)
{
    uint32_t rk[SM4_ROUNDS];
    Sm4KeySchedule(kKey.data(), CIPHER_ENCRYPT, rk);
    Bytes b = kKey;
    for (int i = 0; i < 1000000; ++i)
        Sm4Block(rk, b.data(), b.data());
    EXPECT_EQ(b, Hex("595298C7C6FD271F0402F804C33D3F66"));

    // Sm4Block takes no direction: the round keys alone decide it, so only the schedule is rebuilt
    // before walking the million steps back.
    Sm4KeySchedule(kKey.data(), CIPHER_DECRYPT, rk);
    for (int i = 0; i < 1000000; ++i)
        Sm4Block(rk, b.data(), b.data());
    EXPECT_EQ(b, kKey);
}

TEST(Sm4, OpenSslVectors)
{
    RunVectors("evpciph_sm4.txt", {{"SM4-ECB", CIPHER_MODE_ECB, 16, Sm4Crypt}, {"SM4-CBC", CIPHER_MODE_CBC, 16, Sm4Crypt}}, 2);
}

TEST(Sm4, EqualsOpenSsl)
{
    CrossCheck(Sm4Crypt, EvpRef(EVP_sm4_ecb(), EVP_sm4_cbc()), 16, 16, 0x5A4C0001u, 40);
}

TEST(Sm4, Refusals)
{
    // The helper passes a cipher id first, which Sm4Crypt does not take, so the adapter drops it.
    // The four flags in a row tell whether key, input, output and length pointer are given.
    auto sm4 = [](CipherId, uint32_t mode, uint32_t dir, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                  uint32_t len, uint8_t* out, uint32_t* outLen) { return Sm4Crypt(mode, dir, key, iv, in, len, out, outLen); };
    CheckRefusals(sm4, {
        {"length 24", 0, CIPHER_MODE_ECB, CIPHER_ENCRYPT, true, true, true, true, 24},
        {"length 0", 0, CIPHER_MODE_CBC, CIPHER_DECRYPT, true, true, true, true, 0},
        {"length 17", 0, CIPHER_MODE_CBC, CIPHER_ENCRYPT, true, true, true, true, 17},
        {"null key", 0, CIPHER_MODE_ECB, CIPHER_ENCRYPT, false, true, true, true, 16},
        {"null input", 0, CIPHER_MODE_ECB, CIPHER_ENCRYPT, true, false, true, true, 16},
        {"null output", 0, CIPHER_MODE_ECB, CIPHER_ENCRYPT, true, true, false, true, 16},
        {"null length", 0, CIPHER_MODE_ECB, CIPHER_ENCRYPT, true, true, true, false, 16},
        {"mode 2", 0, 2, CIPHER_ENCRYPT, true, true, true, true, 16},
        {"direction 2", 0, CIPHER_MODE_ECB, 2, true, true, true, true, 16},
        {"direction 0xFFFFFFFF", 0, CIPHER_MODE_CBC, 0xFFFFFFFFu, true, true, true, true, 16},
    }, CL_ERR_INVALID_PARAM);
}
