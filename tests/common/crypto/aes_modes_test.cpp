/*
 * Runs the AES block modes and the CBC-MAC against fixed ciphertexts, a vector file and OpenSSL,
 * and then feeds them arguments they must refuse. The size table drives the loops, and Aes turns
 * one of its ids into the callable that the shared vector and comparison helpers take. Expected
 * MACs come from OpenSSL's CBC through CbcLastBlock, with Method2 supplying the padding, so the
 * MAC code is never checked against itself. Random inputs come from fixed seeds, so a failing case
 * repeats on the next run.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "common/crypto/aes_modes.h"
#include "cipher_check.h"

using namespace cipher_check;

namespace {
struct Size {
    CipherId id;
    uint32_t bits;
    const EVP_CIPHER* (*ecb)();
    const EVP_CIPHER* (*cbc)();
};
// The order matters: Fips197Examples pairs row i with its own list of expected blocks, and the MAC
// refusal test takes row 0 as the 128-bit size.
const Size kSizes[] = {
    {CIPHER_AES_128, 128, EVP_aes_128_ecb, EVP_aes_128_cbc},
    {CIPHER_AES_192, 192, EVP_aes_192_ecb, EVP_aes_192_cbc},
    {CIPHER_AES_256, 256, EVP_aes_256_ecb, EVP_aes_256_cbc},
};

LibCrypt Aes(CipherId id)
{
    // The id is captured by value because the callable outlives this function's parameter.
    return [id](uint32_t mode, uint32_t dir, const uint8_t* key, const uint8_t* iv, const uint8_t* in, uint32_t len,
                uint8_t* out, uint32_t* outLen) { return AesCrypt(id, mode, dir, key, iv, in, len, out, outLen); };
}

/* The last block of OpenSSL's AES-CBC over data. */
Bytes CbcLastBlock(const Size& s, const Bytes& key, const Bytes& iv, const Bytes& data)
{
    // The data must be whole blocks already. For 48 bytes in, the result is ciphertext bytes 32 to
    // 47; output shorter than one block gives an empty result rather than an iterator before the
    // start.
    Bytes c = Evp(s.cbc(), true, key, iv, data);
    return c.size() < 16 ? Bytes() : Bytes(c.end() - 16, c.end());
}

/* data || 80 00 .. 00 up to whole blocks (a whole extra block when data is
 * whole blocks or empty). */
Bytes Method2(Bytes d)
{
    // The marker goes in before the length is tested, which is what gives whole blocks their extra
    // one: 20 bytes become 21 and then 32, 16 become 17 and then 32, and none become 16.
    d.push_back(0x80);
    while (d.size() % 16)
        d.push_back(0);
    return d;
}
}  // namespace

TEST(Aes, Fips197Examples)
{
    const Bytes pt = Hex("00112233445566778899AABBCCDDEEFF");
    const char* expect[] = {"69C4E0D86A7B0430D8CDB78070B4C55A", "DDA97CA4864CDFE06EAF70A0EC0D7191",
                            "8EA2B7CA516745BFEAFC49904B496089"};
    for (size_t i = 0; i < 3; ++i) {
        // The key bytes count up from 00, over 16, 24 or 32 bytes, so one rule yields the key for
        // each size.
        Bytes key(kSizes[i].bits / 8);
        for (size_t k = 0; k < key.size(); ++k)
            key[k] = static_cast<uint8_t>(k);
        Bytes out(16);
        uint32_t n = 16;
        ASSERT_EQ(AesCrypt(kSizes[i].id, CIPHER_MODE_ECB, CIPHER_ENCRYPT, key.data(), nullptr, pt.data(), 16,
                           out.data(), &n), CL_OK);
        EXPECT_EQ(out, Hex(expect[i])) << kSizes[i].bits;
        // Decrypts in place, with out as both source and target, so this also covers overlapping
        // buffers.
        ASSERT_EQ(AesCrypt(kSizes[i].id, CIPHER_MODE_ECB, CIPHER_DECRYPT, key.data(), nullptr, out.data(), 16,
                           out.data(), &n), CL_OK);
        EXPECT_EQ(out, pt);
    }
}

TEST(Aes, OpenSslVectors)
{
    std::vector<VectorCipher> ciphers;
    for (const Size& s : kSizes) {
        const std::string n = "AES-" + std::to_string(s.bits);
        ciphers.push_back({n + "-ECB", CIPHER_MODE_ECB, s.bits / 8u, Aes(s.id)});
        ciphers.push_back({n + "-CBC", CIPHER_MODE_CBC, s.bits / 8u, Aes(s.id)});
    }
    RunVectors("evpciph_aes_common.txt", ciphers, 29);
}

TEST(Aes, EqualsOpenSsl)
{
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.bits);
        // Adding the bit count to the constant gives each key size a different value here.
        CrossCheck(Aes(s.id), EvpRef(s.ecb(), s.cbc()), s.bits / 8, 16, 0xAE500000u + s.bits, 30);
    }
}

TEST(Aes, Refusals)
{
    // The columns after the id are mode, direction, whether the key, input, output and length
    // pointers are given, and the input length. Each row spoils one thing in an otherwise
    // acceptable call, so a refusal points at that check.
    CheckRefusals(AesCrypt, {
        {"DES id", CIPHER_DES, 0, 0, true, true, true, true, 16},
        {"SM4 id", CIPHER_SM4, 0, 0, true, true, true, true, 16},
        {"length 20", CIPHER_AES_128, 0, 0, true, true, true, true, 20},
        {"length 0", CIPHER_AES_256, 1, 1, true, true, true, true, 0},
        {"null key", CIPHER_AES_192, 0, 0, false, true, true, true, 16},
        {"null input", CIPHER_AES_128, 0, 0, true, false, true, true, 16},
        {"null output", CIPHER_AES_128, 1, 0, true, true, false, true, 16},
        {"null length", CIPHER_AES_128, 0, 1, true, true, true, false, 16},
        {"mode 2", CIPHER_AES_128, 2, 0, true, true, true, true, 16},
        {"direction 2", CIPHER_AES_256, 1, 2, true, true, true, true, 16},
    }, CL_ERR_INVALID_PARAM);

    /* The mode functions refuse what the dispatcher would never pass. */
    const Bytes key(32, 0x5A), in(32, 0x11);
    // The 0xA5 fill is compared after the four calls below, which proves that a refused call
    // writes no output. Those calls break, in turn, the key bits, the whole-block length, the
    // chain pointer and the key bits again.
    Bytes out(32, 0xA5), chain(16, 0);
    EXPECT_EQ(AesEcbEncrypt(out.data(), in.data(), 32, key.data(), 64), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(AesEcbDecrypt(out.data(), in.data(), 24, key.data(), 128), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(AesCbcEncrypt(out.data(), in.data(), 32, nullptr, key.data(), 128), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(AesCbcDecrypt(out.data(), in.data(), 32, chain.data(), key.data(), 129), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(out, Bytes(32, 0xA5));
    AES_KEY ks;
    EXPECT_EQ(AesSetKey(key.data(), &ks, 512, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(AesSetKey(nullptr, &ks, 128, 1), CL_ERR_INVALID_PARAM);
    uint32_t n = 0;
    // This passes with n at 0 and a null second argument: the length pointer has to exist, but its
    // value is not judged here.
    EXPECT_EQ(AesCheckArgs(key.data(), nullptr, in.data(), 16, out.data(), &n), CL_OK);
    EXPECT_EQ(AesCheckArgs(key.data(), nullptr, in.data(), 16, out.data(), nullptr), CL_ERR_INVALID_PARAM);
}

/* The CBC pair hands back the last ciphertext block as the chain. */
TEST(Aes, CbcChainOut)
{
    std::mt19937 rng(0xAE500001u);
    const Bytes key = RandomBytes(rng, 16), iv = RandomBytes(rng, 16), in = RandomBytes(rng, 48);
    // The chain is a copy because the call overwrites it, and iv is still needed for the reference
    // and for decryption.
    Bytes out(48), chain = iv;
    ASSERT_EQ(AesCbcEncrypt(out.data(), in.data(), 48, chain.data(), key.data(), 128), CL_OK);
    EXPECT_EQ(out, Evp(EVP_aes_128_cbc(), true, key, iv, in));
    EXPECT_EQ(chain, Bytes(out.end() - 16, out.end()));
    // After encryption the chain holds the last ciphertext block, so it must go back to the iv or
    // the first decrypted block comes out wrong.
    chain = iv;
    // In place, each ciphertext block is overwritten by its plaintext although the next block
    // still needs it for the XOR, so the function has to keep a copy.
    ASSERT_EQ(AesCbcDecrypt(out.data(), out.data(), 48, chain.data(), key.data(), 128), CL_OK);
    EXPECT_EQ(out, in);
}

TEST(AesMac, PaddingModes)
{
    std::mt19937 rng(0xAE5A0001u);
    for (const Size& s : kSizes) {
        for (uint32_t len : {0u, 1u, 15u, 16u, 17u, 20u, 31u, 32u, 33u, 48u, 100u}) {
            SCOPED_TRACE("bits " + std::to_string(s.bits) + " length " + std::to_string(len));
            const Bytes key = RandomBytes(rng, s.bits / 8), iv = RandomBytes(rng, 16), data = RandomBytes(rng, len);
            const bool whole = len % 16 == 0;
            const Bytes padded = CbcLastBlock(s, key, iv, Method2(data));
            // With no data no block is processed, so the MAC is the untouched iv. The empty value
            // for partial blocks is never used as an expectation, since those lengths take padded
            // or iv below.
            const Bytes plain = len == 0 ? iv : whole ? CbcLastBlock(s, key, iv, data) : Bytes();
            const Bytes partial = whole ? plain : padded;

            // Mode 0 always pads, 1, 3 and 0xFF pad just a partial block, and 2 refuses a partial
            // block and leaves the buffer alone. For 20 bytes, mode 2 is refused and the others
            // MAC 32 bytes; for 32 bytes, mode 0 MACs 48 and the others 32.
            struct Mode {
                uint8_t padMode;
                uint32_t rc;
                Bytes mac;
            } modes[] = {
                {0, 0, padded},
                {1, 0, partial},
                {3, 0, partial},
                {0xFF, 0, partial},
                {2, whole ? 0u : AES_MAC_REFUSED, whole ? plain : iv},
            };
            for (const Mode& m : modes) {
                // The buffer carries the iv in and the MAC out, so it is reloaded for each mode.
                Bytes mac = iv;
                EXPECT_EQ(AesMac(mac.data(), data.data(), len, key.data(), s.bits, m.padMode), m.rc)
                    << "padMode " << int(m.padMode);
                EXPECT_EQ(mac, m.mac) << "padMode " << int(m.padMode);
            }
            Bytes mac = iv;
            EXPECT_EQ(AesCbcMacPadded(mac.data(), data.data(), len, key.data(), s.bits), 0u);
            EXPECT_EQ(mac, padded);
        }
    }
}

/* Key sizes OpenSSL refuses, and null pointers, answer 0xFFFFFFFF with the
 * MAC buffer as it was (a MAC of an unset key record would pass as one). */
TEST(AesMac, Refusals)
{
    const Bytes key(32, 0x5A), data(32, 0x11), iv(16, 0x3C);
    // The three flags say whether the real pointer or null is passed.
    struct Case {
        const char* name;
        bool mac, key, data;
        uint32_t len, bits;
        uint8_t padMode;
    } cases[] = {
        {"bits 0", true, true, true, 32, 0, 0},
        {"bits 64", true, true, true, 32, 64, 1},
        {"bits 127", true, true, true, 32, 127, 2},
        {"bits 512", true, true, true, 32, 512, 0},
        {"null mac", false, true, true, 32, 128, 0},
        {"null key", true, false, true, 32, 128, 1},
        {"null data with a length", true, true, false, 16, 128, 0},
        {"padMode 2 with a partial block", true, true, true, 31, 256, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes mac = iv;
        EXPECT_EQ(AesMac(c.mac ? mac.data() : nullptr, c.data ? data.data() : nullptr, c.len,
                         c.key ? key.data() : nullptr, c.bits, c.padMode),
                  AES_MAC_REFUSED);
        EXPECT_EQ(mac, iv);
    }
    /* Null data of length 0 is an empty message. */
    Bytes mac = iv;
    // Padding mode 1 adds nothing to an empty message, so the iv comes back. That also leaves mac
    // ready as the iv for the next call.
    EXPECT_EQ(AesMac(mac.data(), nullptr, 0, key.data(), 128, 1), 0u);
    EXPECT_EQ(mac, iv);
    // Mode 0 turns the empty message into one block of 80 00 .. 00, so here a block is encrypted.
    EXPECT_EQ(AesMac(mac.data(), nullptr, 0, key.data(), 128, 0), 0u);
    // At 128 bits just the first 16 of the 32 key bytes count, so the reference gets that prefix.
    EXPECT_EQ(mac, CbcLastBlock(kSizes[0], Bytes(key.begin(), key.begin() + 16), iv, Method2(Bytes())));
}
