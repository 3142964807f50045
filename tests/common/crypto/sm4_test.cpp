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

    Sm4KeySchedule(kKey.data(), CIPHER_DECRYPT, rk);
    for (int i = 0; i < 1000000; ++i)
        Sm4Block(rk, b.data(), b.data());
    EXPECT_EQ(b, kKey);
}

TEST(Sm4, EqualsOpenSsl)
{
    CrossCheck(Sm4Crypt, EvpRef(EVP_sm4_ecb(), EVP_sm4_cbc()), 16, 16, 0x5A4C0001u, 40);
}

TEST(Sm4, Refusals)
{
    const Bytes in(32, 0x11);
    struct Case {
        const char* name;
        uint32_t mode, direction;
        bool key, input, output, length;
        uint32_t len;
    } cases[] = {
        {"length 24", CIPHER_MODE_ECB, CIPHER_ENCRYPT, true, true, true, true, 24},
        {"length 0", CIPHER_MODE_CBC, CIPHER_DECRYPT, true, true, true, true, 0},
        {"length 17", CIPHER_MODE_CBC, CIPHER_ENCRYPT, true, true, true, true, 17},
        {"null key", CIPHER_MODE_ECB, CIPHER_ENCRYPT, false, true, true, true, 16},
        {"null input", CIPHER_MODE_ECB, CIPHER_ENCRYPT, true, false, true, true, 16},
        {"null output", CIPHER_MODE_ECB, CIPHER_ENCRYPT, true, true, false, true, 16},
        {"null length", CIPHER_MODE_ECB, CIPHER_ENCRYPT, true, true, true, false, 16},
        {"mode 2", 2, CIPHER_ENCRYPT, true, true, true, true, 16},
        {"direction 2", CIPHER_MODE_ECB, 2, true, true, true, true, 16},
        {"direction 0xFFFFFFFF", CIPHER_MODE_CBC, 0xFFFFFFFFu, true, true, true, true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(32, 0xA5);
        uint32_t n = 77;
        EXPECT_EQ(Sm4Crypt(c.mode, c.direction, c.key ? kKey.data() : nullptr, nullptr, c.input ? in.data() : nullptr,
                           c.len, c.output ? out.data() : nullptr, c.length ? &n : nullptr),
                  CL_ERR_INVALID_PARAM);
        EXPECT_EQ(out, Bytes(32, 0xA5));
        EXPECT_EQ(n, 77u);
    }
}
