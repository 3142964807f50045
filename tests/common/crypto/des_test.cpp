/*
 * Exercises DesCrypt and the ECB helpers in three ways: on OpenSSL's vector files, against OpenSSL
 * itself, and by relations that must hold between key forms. Des binds a cipher id into the
 * callable that RunVectors and CrossCheck take, while DesRun makes one direct call and returns its
 * output for tests that compare two results. Refusal tests check the error code for bad lengths,
 * null pointers and unknown ids, and a closing table covers the conversion in BytesToUint32.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string.h>

#include "common/crypto/des.h"
#include "cipher_check.h"

using namespace cipher_check;

namespace {
// The id is captured by value, so the returned callable can outlive this call.
LibCrypt Des(CipherId id)
{
    return [id](uint32_t mode, uint32_t dir, const uint8_t* key, const uint8_t* iv, const uint8_t* in, uint32_t len,
                uint8_t* out, uint32_t* outLen) { return DesCrypt(id, mode, dir, key, iv, in, len, out, outLen); };
}

// An empty iv is passed as a null pointer, which is how the ECB callers leave it out. A refused
// call is recorded with EXPECT_EQ because gtest's ASSERT macros cannot be used in a function that
// returns a value.
Bytes DesRun(CipherId id, uint32_t mode, uint32_t dir, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    Bytes out(in.size());
    uint32_t n = static_cast<uint32_t>(out.size());
    EXPECT_EQ(DesCrypt(id, mode, dir, key.data(), iv.empty() ? nullptr : iv.data(), in.data(),
                       static_cast<uint32_t>(in.size()), out.data(), &n), CL_OK);
    return out;
}

const CipherId kIds[] = {CIPHER_DES, CIPHER_3DES_2KEY, CIPHER_3DES_3KEY};
// An id that is neither of the first two gets 24, so a further entry in kIds with another key size
// needs its own branch.
size_t KeySize(CipherId id) { return id == CIPHER_DES ? 8 : id == CIPHER_3DES_2KEY ? 16 : 24; }
}  // namespace

/* The single-DES entries are tagged for the legacy provider; they are the
 * standard's vectors all the same. */
TEST(Des, OpenSslVectors)
{
    RunVectors("evpciph_des.txt",
               {{"DES-ECB", CIPHER_MODE_ECB, 8, Des(CIPHER_DES)}, {"DES-CBC", CIPHER_MODE_CBC, 8, Des(CIPHER_DES)}}, 8);
    RunVectors("evpciph_des3_common.txt",
               {{"DES-EDE3-CBC", CIPHER_MODE_CBC, 24, Des(CIPHER_3DES_3KEY)},
                {"DES-EDE3-ECB", CIPHER_MODE_ECB, 24, Des(CIPHER_3DES_3KEY)},
                {"DES-EDE-ECB", CIPHER_MODE_ECB, 16, Des(CIPHER_3DES_2KEY)}},
               3);
}

TEST(Des, SingleEqualsOpenSslLowLevel)
{
    CrossCheck(Des(CIPHER_DES), DesRef, 8, 8, 0xDE5A0001u, 40);
}

TEST(Des, TripleEqualsOpenSslEvp)
{
    CrossCheck(Des(CIPHER_3DES_3KEY), EvpRef(EVP_des_ede3_ecb(), EVP_des_ede3_cbc()), 24, 8, 0xDE5A0003u, 30);
    CrossCheck(Des(CIPHER_3DES_2KEY), EvpRef(EVP_des_ede_ecb(), EVP_des_ede_cbc()), 16, 8, 0xDE5A0002u, 30);
}

/* Parity bits are dropped by PC-1: flipping them changes nothing; the two
 * forms of 3DES and single DES agree where their keys say they must. */
TEST(Des, KeyForms)
{
    std::mt19937 rng(0xDE5A0004u);
    for (int r = 0; r < 8; ++r) {
        const Bytes k1 = RandomBytes(rng, 8), k2 = RandomBytes(rng, 8), k3 = RandomBytes(rng, 8);
        // The length is a whole number of blocks, from 8 bytes when rng() % 8 is 0 up to 64 when
        // it is 7, since a partial block would be refused.
        const Bytes iv = RandomBytes(rng, 8), in = RandomBytes(rng, 8 * (1 + rng() % 8));
        for (uint32_t mode : {CIPHER_MODE_ECB, CIPHER_MODE_CBC}) {
            for (uint32_t dir : {CIPHER_ENCRYPT, CIPHER_DECRYPT}) {
                SCOPED_TRACE("round " + std::to_string(r) + " mode " + std::to_string(mode) + " dir " +
                             std::to_string(dir));
                for (CipherId id : kIds) {
                    // Resizing cuts the 24 bytes down to the form under test: 8 bytes leave k1, 16
                    // leave k1 and k2.
                    Bytes key = Cat(Cat(k1, k2), k3);
                    key.resize(KeySize(id));
                    Bytes flipped = key;
                    // Parity is the lowest bit of each key byte, so 0x23 becomes 0x22.
                    for (auto& b : flipped)
                        b ^= 0x01;
                    EXPECT_EQ(DesRun(id, mode, dir, flipped, iv, in), DesRun(id, mode, dir, key, iv, in)) << "id " << id;
                }
                // Two-key 3DES uses its first key again as the third.
                EXPECT_EQ(DesRun(CIPHER_3DES_2KEY, mode, dir, Cat(k1, k2), iv, in),
                          DesRun(CIPHER_3DES_3KEY, mode, dir, Cat(Cat(k1, k2), k1), iv, in));
                // With equal keys the first two steps of encrypt-decrypt-encrypt cancel and one
                // DES pass remains. CBC chains around the whole triple step, so the equality holds
                // there as well.
                EXPECT_EQ(DesRun(CIPHER_3DES_3KEY, mode, dir, Cat(Cat(k1, k1), k1), iv, in),
                          DesRun(CIPHER_DES, mode, dir, k1, iv, in));
                EXPECT_EQ(DesRun(CIPHER_3DES_2KEY, mode, dir, Cat(k1, k1), iv, in),
                          DesRun(CIPHER_DES, mode, dir, k1, iv, in));
            }
        }
    }
}

TEST(Des, EcbHelpers)
{
    const Bytes key = Hex("0123456789ABCDEF"), in = Hex("4E6F772069732074" "68652074696D6520");
    Bytes expect = DesRun(CIPHER_DES, CIPHER_MODE_ECB, CIPHER_ENCRYPT, key, Bytes(), in);

    Bytes out(16);
    ASSERT_EQ(DesEcbEncrypt(key.data(), 8, in.data(), 16, out.data()), CL_OK);
    EXPECT_EQ(out, expect);
    // Decrypts in place: out is both source and target, so the helper has to cope with full
    // overlap.
    ASSERT_EQ(DesEcbDecrypt(key.data(), 8, out.data(), 16, out.data()), CL_OK);
    EXPECT_EQ(out, in);

    /* A longer key is cut to 8 bytes, a shorter one filled with zeros. */
    const Bytes longKey = Cat(key, Hex("FFFFFFFF"));
    ASSERT_EQ(DesEcbEncrypt(longKey.data(), 12, in.data(), 16, out.data()), CL_OK);
    EXPECT_EQ(out, expect);
    const Bytes shortKey = Hex("012345");
    ASSERT_EQ(DesEcbEncrypt(shortKey.data(), 3, in.data(), 16, out.data()), CL_OK);
    EXPECT_EQ(out, DesRun(CIPHER_DES, CIPHER_MODE_ECB, CIPHER_ENCRYPT, Hex("0123450000000000"), Bytes(), in));
}

/* A partial block used to be rounded up and the rounded length written past
 * the caller's buffer: it is refused with the buffer and what follows it
 * untouched. */
TEST(Des, EcbHelpersRefusePartialBlocks)
{
    const Bytes key = Hex("0123456789ABCDEF");
    for (uint32_t len : {1u, 7u, 12u, 15u}) {
        for (bool decrypt : {false, true}) {
            SCOPED_TRACE("length " + std::to_string(len) + (decrypt ? " decrypt" : " encrypt"));
            Bytes in(len, 0x3C);
            // The 16 extra bytes lie behind the claimed length; a 12-byte call rounded up to 16
            // would change bytes 12 to 15 of the pattern.
            Bytes buf(len + 16, 0xA5);
            ClErrorCode rc = decrypt ? DesEcbDecrypt(key.data(), 8, in.data(), len, buf.data())
                                     : DesEcbEncrypt(key.data(), 8, in.data(), len, buf.data());
            EXPECT_EQ(rc, CL_ERR_BAD_LENGTH);
            EXPECT_EQ(buf, Bytes(len + 16, 0xA5));
        }
    }
    Bytes out(8);
    // A zero length counts as a bad parameter, unlike a partial block, which has its own code
    // above.
    EXPECT_EQ(DesEcbEncrypt(key.data(), 8, key.data(), 0, out.data()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(DesEcbEncrypt(nullptr, 8, key.data(), 8, out.data()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(DesEcbDecrypt(key.data(), 8, nullptr, 8, out.data()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(DesEcbDecrypt(key.data(), 8, key.data(), 8, nullptr), CL_ERR_INVALID_PARAM);
}

TEST(Des, CryptRefusals)
{
    // Columns run label, id, mode, direction, then whether key, input, output and length pointer
    // are given, then the byte count. DesCrypt answers a partial block with CL_ERR_INVALID_PARAM,
    // where the ECB helpers answer CL_ERR_BAD_LENGTH.
    CheckRefusals(DesCrypt, {
        {"AES id", CIPHER_AES_128, 0, 0, true, true, true, true, 16},
        {"id 3", 3, 0, 0, true, true, true, true, 8},
        {"length 12", CIPHER_DES, 0, 0, true, true, true, true, 12},
        {"length 0", CIPHER_3DES_3KEY, 1, 1, true, true, true, true, 0},
        {"null key", CIPHER_3DES_2KEY, 0, 0, false, true, true, true, 8},
        {"null input", CIPHER_DES, 0, 0, true, false, true, true, 8},
        {"null output", CIPHER_DES, 1, 0, true, true, false, true, 8},
        {"null length", CIPHER_DES, 0, 1, true, true, true, false, 8},
        {"mode 2", CIPHER_DES, 2, 0, true, true, true, true, 8},
        {"direction 2", CIPHER_3DES_3KEY, 1, 2, true, true, true, true, 8},
    }, CL_ERR_INVALID_PARAM);
}

TEST(BytesToUint32, Table)
{
    // Bytes are read big-endian, so 010001 is 65536 + 1. Leading zero bytes do not count towards
    // the size, but more than four significant bytes give 0: 00FFFFFFFF fits and 0100000000 does
    // not. A caller cannot tell such an overflow, or the null pointer below, from a true zero.
    struct Case {
        const char* hex;
        uint32_t value;
    } cases[] = {
        {"", 0},
        {"01", 1},
        {"010001", 65537},
        {"000000010001", 65537},
        {"0000000000000000000003", 3},
        {"FFFFFFFF", 4294967295u},
        {"00FFFFFFFF", 4294967295u},
        {"0100000000", 0},
        {"FFFFFFFFFF", 0},
        {"12345678", 0x12345678u},
    };
    for (const Case& c : cases) {
        const Bytes b = Hex(c.hex);
        EXPECT_EQ(BytesToUint32(b.data(), static_cast<uint32_t>(b.size())), c.value) << c.hex;
    }
    EXPECT_EQ(BytesToUint32(nullptr, 4), 0u);
}
