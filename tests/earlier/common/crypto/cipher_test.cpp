// The earlier library's ciphers: published vectors, the dispatcher's rules,
// the 4-byte MAC and the two pad helpers.
#include <gtest/gtest.h>

#include <string.h>

#include "common/crypto/block_pad.h"
#include "common/crypto/cipher.h"
#include "common/crypto/cipher_mac.h"
#include "earlier_crypto_support.h"

using namespace earlier_test;

namespace {

// Runs one CipherCrypt call and returns what it wrote. The key length is not passed, so the key
// must hold as many bytes as the id needs. The output has 16 spare bytes and the length must come
// back equal to the input's, so a cipher that added padding would fail here rather than overrun
// the buffer. Input for a block cipher must already be whole blocks.
Bytes Crypt(CipherId id, uint32_t mode, uint32_t dir, const Bytes& key, const uint8_t* iv, const Bytes& in)
{
    Bytes out(in.size() + 16, 0xCC);
    uint32_t n = (uint32_t)out.size();
    ClErrorCode rc = CipherCrypt(id, mode, dir, key.data(), iv, in.data(), (uint32_t)in.size(), out.data(), &n);
    // EXPECT and not ASSERT, since gtest's fatal assertions only work in functions returning void.
    // On a refusal the test is marked failed and the result becomes empty.
    EXPECT_EQ(rc, 0u);
    EXPECT_EQ(n, in.size());
    out.resize(rc == 0 ? n : 0);
    return out;
}

// One known answer, all fields in hex text. A null iv is handed on as a null pointer, which the
// ECB rows use. Results are compared as strings, so plain and cipher must be written in the same
// letter case that ToHex produces.
struct Kat {
    CipherId id;
    uint32_t mode;
    const char *key, *iv, *plain, *cipher;
};

const Kat kKats[] = {
    // FIPS-197 appendix C.
    {CIPHER_AES_128, CIPHER_MODE_ECB, "000102030405060708090a0b0c0d0e0f", nullptr,
     "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {CIPHER_AES_192, CIPHER_MODE_ECB, "000102030405060708090a0b0c0d0e0f1011121314151617", nullptr,
     "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {CIPHER_AES_256, CIPHER_MODE_ECB, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", nullptr,
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    // SP 800-38A F.1.1 and F.2.1.
    {CIPHER_AES_128, CIPHER_MODE_ECB, "2b7e151628aed2a6abf7158809cf4f3c", nullptr,
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
    {CIPHER_AES_128, CIPHER_MODE_CBC, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    // SP 800-38A F.2.5 (CBC-AES256).
    {CIPHER_AES_256, CIPHER_MODE_CBC, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "000102030405060708090a0b0c0d0e0f", "6bc1bee22e409f96e93d7e117393172a", "f58c4c04d6e5f1ba779eabfb5f7bfbd6"},
    // GB/T 32907 example.
    {CIPHER_SM4, CIPHER_MODE_ECB, "0123456789abcdeffedcba9876543210", nullptr, "0123456789abcdeffedcba9876543210",
     "681edf34d206965e86b3e94f536e4246"},
    // DES known answers (the classic worked example, and "Now is t").
    {CIPHER_DES, CIPHER_MODE_ECB, "133457799bbcdff1", nullptr, "0123456789abcdef", "85e813540f0ab405"},
    {CIPHER_DES, CIPHER_MODE_ECB, "0123456789abcdef", nullptr, "4e6f772069732074", "3fa40e8a984d4815"},
};

TEST(EarlierCipher, PublishedVectorsBothWaysAndInPlace)
{
    for (const Kat& k : kKats) {
        SCOPED_TRACE(k.cipher);
        Bytes key = Hex(k.key), pt = Hex(k.plain), ct = Hex(k.cipher);
        Bytes iv = k.iv ? Hex(k.iv) : Bytes();
        const uint8_t* ivp = k.iv ? iv.data() : nullptr;
        EXPECT_EQ(ToHex(Crypt(k.id, k.mode, CIPHER_ENCRYPT, key, ivp, pt)), k.cipher);
        EXPECT_EQ(ToHex(Crypt(k.id, k.mode, CIPHER_DECRYPT, key, ivp, ct)), k.plain);
        // Input and output are the same buffer here, so decryption has to keep each ciphertext
        // block it still needs for CBC chaining before overwriting it. n serves twice: by value as
        // the input length and by address as the output length.
        Bytes buf = ct;
        uint32_t n = (uint32_t)buf.size();
        ASSERT_EQ(CipherCrypt(k.id, k.mode, CIPHER_DECRYPT, key.data(), ivp, buf.data(), n, buf.data(), &n), 0u);
        EXPECT_EQ(ToHex(buf), k.plain);
        if (k.iv) {
            EXPECT_EQ(ToHex(iv), k.iv);  // the caller's IV is not written
        }
    }
}

TEST(EarlierCipher, TripleDesForms)
{
    Bytes k1 = Hex("0123456789abcdef"), k2 = Hex("23456789abcdef01"), k3 = Hex("456789abcdef0123");
    Bytes pt = Hex("4e6f772069732074686520074696d6520666f7220616c6c20");
    pt.resize(24);
    Bytes two = k1;
    // The keys are laid end to end: K1 K2 for the 16-byte form, K1 K2 K3 for the 24-byte form.
    two.insert(two.end(), k2.begin(), k2.end());
    Bytes threeK1 = two;
    threeK1.insert(threeK1.end(), k1.begin(), k1.end());
    Bytes same = k1;
    same.insert(same.end(), k1.begin(), k1.end());
    same.insert(same.end(), k1.begin(), k1.end());
    for (uint32_t mode : {CIPHER_MODE_ECB, CIPHER_MODE_CBC}) {
        // The two-key form reuses K1 as the third key, so K1 K2 must give the same bytes as K1 K2
        // K1 under the three-key id.
        EXPECT_EQ(Crypt(CIPHER_3DES_2KEY, mode, CIPHER_ENCRYPT, two, nullptr, pt),
                  Crypt(CIPHER_3DES_3KEY, mode, CIPHER_ENCRYPT, threeK1, nullptr, pt));
        // Triple DES encrypts, decrypts and encrypts again. With one key in all three places the
        // first two steps cancel, which leaves single DES.
        EXPECT_EQ(Crypt(CIPHER_3DES_3KEY, mode, CIPHER_ENCRYPT, same, nullptr, pt),
                  Crypt(CIPHER_DES, mode, CIPHER_ENCRYPT, k1, nullptr, pt));
    }
    // The only case in this test where all three keys differ. It is a round trip and not a known
    // answer, so it shows that decryption undoes encryption with K3 in use.
    Bytes three = two;
    three.insert(three.end(), k3.begin(), k3.end());
    Bytes ct = Crypt(CIPHER_3DES_3KEY, CIPHER_MODE_CBC, CIPHER_ENCRYPT, three, nullptr, pt);
    EXPECT_EQ(Crypt(CIPHER_3DES_3KEY, CIPHER_MODE_CBC, CIPHER_DECRYPT, three, nullptr, ct), pt);
}

TEST(EarlierCipher, NullIvIsZeros)
{
    const uint8_t zero[16] = {0};
    // 32 bytes make four 8-byte blocks or two 16-byte ones, so one plaintext suits every id in the
    // loop and the chaining goes past the first block.
    Bytes pt = Hex("00112233445566778899aabbccddeeff0102030405060708090a0b0c0d0e0f10");
    for (CipherId id : {CIPHER_DES, CIPHER_3DES_2KEY, CIPHER_3DES_3KEY, CIPHER_AES_128, CIPHER_AES_192,
                        CIPHER_AES_256, CIPHER_SM4}) {
        uint32_t keySize = 0;
        // Either size pointer may be null when the caller wants just the other value; here only
        // the key size is asked for.
        ASSERT_EQ(CipherGetSizes(id, nullptr, &keySize), 0u);
        Bytes key(keySize);
        for (size_t i = 0; i < key.size(); i++)
            key[i] = (uint8_t)(0x31 + i * 5);
        EXPECT_EQ(Crypt(id, CIPHER_MODE_CBC, CIPHER_ENCRYPT, key, nullptr, pt),
                  Crypt(id, CIPHER_MODE_CBC, CIPHER_ENCRYPT, key, zero, pt))
            << id;
    }
}

TEST(EarlierCipher, Rc4Rfc6229)
{
    Bytes key = Hex("0102030405060708090a0b0c0d0e0f10");
    // RC4 XORs its keystream into the input, so encrypting zeros yields the keystream itself,
    // which is what the expected value lists.
    Bytes zeros(32, 0);
    uint32_t n = 32;
    Bytes out(32);
    ASSERT_EQ(CipherEncryptEcb(CIPHER_RC4, key.data(), zeros.data(), 32, out.data(), &n), 0u);
    EXPECT_EQ(ToHex(out), "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c");
    // The same stream again decrypts; 7 bytes are fine.
    n = 7;
    // Each call starts the keystream afresh from the key. Were the state kept between calls, these
    // 7 bytes would meet a later part of the stream and not return to zero.
    ASSERT_EQ(CipherDecryptEcb(CIPHER_RC4, key.data(), out.data(), 7, out.data(), &n), 0u);
    EXPECT_EQ(ToHex(out.data(), 7), "00000000000000");
    // Size query and short buffer (the copy step's rules).
    n = 0;
    // With a null output the call succeeds and puts the needed length in n, whatever n held. With
    // a real buffer n is the capacity: 31 is refused for 32 bytes, and n is still set to 32.
    EXPECT_EQ(CipherEncryptEcb(CIPHER_RC4, key.data(), zeros.data(), 32, nullptr, &n), 0u);
    EXPECT_EQ(n, 32u);
    n = 31;
    EXPECT_EQ(CipherEncryptEcb(CIPHER_RC4, key.data(), zeros.data(), 32, out.data(), &n), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 32u);
    // With an IV it does not run, in either mode.
    n = 32;
    // The IV passed here is all zeros and is refused all the same: what counts is that the pointer
    // is not null.
    EXPECT_EQ(CipherCrypt(CIPHER_RC4, CIPHER_MODE_ECB, CIPHER_ENCRYPT, key.data(), zeros.data(), zeros.data(), 32,
                          out.data(), &n),
              CIPHER_NOT_RUN);
    EXPECT_EQ(CipherEncryptCbc(CIPHER_RC4, key.data(), zeros.data(), zeros.data(), 32, out.data(), &n),
              CIPHER_NOT_RUN);
    // Not in the size table.
    uint32_t b = 77, k = 77;
    EXPECT_EQ(CipherGetSizes(CIPHER_RC4, &b, &k), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(b, 77u);
    EXPECT_EQ(k, 77u);
}

TEST(EarlierCipher, SizeTableAndDispatcherRefusals)
{
    // Expected block and key sizes in bytes. The two external ids have sizes although they do not
    // run, so a successful lookup does not mean that the cipher can be used.
    const struct {
        CipherId id;
        uint32_t block, key;
    } kRows[] = {{CIPHER_DES, 8, 8},       {CIPHER_3DES_2KEY, 8, 16}, {CIPHER_3DES_3KEY, 8, 24},
                 {CIPHER_AES_128, 16, 16}, {CIPHER_AES_192, 16, 24},  {CIPHER_AES_256, 16, 32},
                 {CIPHER_EXT_1, 16, 16},   {CIPHER_EXT_2, 16, 16},    {CIPHER_SM4, 16, 16}};
    for (const auto& r : kRows) {
        uint32_t b = 0, k = 0;
        EXPECT_EQ(CipherGetSizes(r.id, &b, &k), 0u);
        EXPECT_EQ(b, r.block);
        EXPECT_EQ(k, r.key);
    }
    // The key is 32 bytes, enough for the largest key size in the table. The 0xCC fill lets a
    // later check show that no refused call wrote to the output.
    Bytes key(32, 0x42), in(32, 0x17), out(32, 0xCC);
    uint32_t n = 32;
    // RC4-40, RC2 and unknown ids: out of the table, not run.
    for (CipherId id : {4096u, 0x2000u, 0x4000u, 0x8000u, 3u, 0u}) {
        uint32_t b = 5, k = 5;
        EXPECT_EQ(CipherGetSizes(id, &b, &k), CL_ERR_INVALID_PARAM);
        EXPECT_EQ(b, 5u);
        EXPECT_EQ(CipherEncryptEcb(id, key.data(), in.data(), 32, out.data(), &n), CIPHER_NOT_RUN) << id;
    }
    // The external slots cannot be filled.
    EXPECT_EQ(CipherEncryptEcb(CIPHER_EXT_1, key.data(), in.data(), 32, out.data(), &n), CIPHER_NOT_RUN);
    EXPECT_EQ(CipherEncryptCbc(CIPHER_EXT_2, key.data(), nullptr, in.data(), 32, out.data(), &n), CIPHER_NOT_RUN);
    // Empty input as the newer library answers it; a partial block; nulls.
    EXPECT_EQ(CipherEncryptEcb(CIPHER_AES_128, key.data(), in.data(), 0, out.data(), &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CipherEncryptEcb(CIPHER_RC4, key.data(), in.data(), 0, out.data(), &n), CL_ERR_INVALID_PARAM);
    // 20 is one AES block plus 4 bytes, and 12 is one DES block plus 4. The dispatcher does not
    // pad, so callers must bring whole blocks.
    EXPECT_EQ(CipherEncryptEcb(CIPHER_AES_128, key.data(), in.data(), 20, out.data(), &n), CL_ERR_BAD_LENGTH);
    EXPECT_EQ(CipherEncryptEcb(CIPHER_DES, key.data(), in.data(), 12, out.data(), &n), CL_ERR_BAD_LENGTH);
    EXPECT_EQ(CipherEncryptEcb(CIPHER_SM4, nullptr, in.data(), 16, out.data(), &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CipherEncryptEcb(CIPHER_SM4, key.data(), nullptr, 16, out.data(), &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CipherEncryptEcb(CIPHER_SM4, key.data(), in.data(), 16, out.data(), nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CipherCrypt(CIPHER_SM4, 2, CIPHER_ENCRYPT, key.data(), nullptr, in.data(), 16, out.data(), &n),
              CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CipherCrypt(CIPHER_SM4, CIPHER_MODE_ECB, 2, key.data(), nullptr, in.data(), 16, out.data(), &n),
              CL_ERR_INVALID_PARAM);
    // Covers all the refusals above at once, so it has to stay ahead of the loop below, whose
    // successful calls do write to out.
    EXPECT_EQ(out, Bytes(32, 0xCC));
    // A block cipher has no size query: a null output is refused, and the
    // length is not compared (out holds the input).
    for (CipherId id : {CIPHER_DES, CIPHER_AES_256, CIPHER_SM4}) {
        n = 0;
        EXPECT_EQ(CipherEncryptEcb(id, key.data(), in.data(), 16, nullptr, &n), CL_ERR_INVALID_PARAM);
        EXPECT_EQ(n, 0u);
        // n is 0 on entry and the call still writes 16 bytes, so for block ciphers n is an output
        // only and the caller must make sure the buffer has room for the whole input. RC4 differs:
        // it treats n as the capacity.
        EXPECT_EQ(CipherEncryptEcb(id, key.data(), in.data(), 16, out.data(), &n), 0u);
        EXPECT_EQ(n, 16u);
    }
}

/* The retail MAC from its DES steps: single DES CBC under K1 over the
 * padded data, then the last block decrypted under K2 and encrypted under
 * K3 (K1 for two keys). */
Bytes RetailMac(const Bytes& key, const Bytes& iv, Bytes data, bool threeKeys)
{
    // The 0x80 byte is always added, then zeros up to a multiple of 8. Five bytes become 8, while
    // 8 bytes become 16 because the marker opens a new block.
    data.push_back(0x80);
    while (data.size() % 8)
        data.push_back(0);
    Bytes k1(key.begin(), key.begin() + 8), k2(key.begin() + 8, key.begin() + 16);
    Bytes k3 = threeKeys ? Bytes(key.begin() + 16, key.begin() + 24) : k1;
    Bytes c = Crypt(CIPHER_DES, CIPHER_MODE_CBC, CIPHER_ENCRYPT, k1, iv.data(), data);
    // Only the final CBC block goes through K2 and K3; earlier blocks affect it through the
    // chaining alone.
    Bytes last(c.end() - 8, c.end());
    last = Crypt(CIPHER_DES, CIPHER_MODE_ECB, CIPHER_DECRYPT, k2, nullptr, last);
    last = Crypt(CIPHER_DES, CIPHER_MODE_ECB, CIPHER_ENCRYPT, k3, nullptr, last);
    return Bytes(last.begin(), last.begin() + 4);
}

TEST(EarlierCipherMac, RetailAndBlockMacs)
{
    // 24 bytes serve both forms: the two-key id uses the first 16 and leaves the last 8 unread.
    Bytes key = Hex("0123456789abcdeffedcba987654321089abcdef01234567");
    Bytes iv8 = Hex("1122334455667788");
    // Lengths on both sides of the 8-byte boundary: 1 and 5 pad to one block, 8 and 16 gain a
    // whole extra block, and 21 pads to 24.
    for (uint32_t len : {1u, 5u, 8u, 16u, 21u}) {
        Bytes data(len);
        for (uint32_t i = 0; i < len; i++)
            data[i] = (uint8_t)(i * 13 + 1);
        uint8_t mac[4];
        // n starts at 0 and the call must still succeed, so it is not read as a capacity. The mac
        // buffer must have room for 4 bytes.
        uint32_t n = 0;
        ASSERT_EQ(CipherMac(CIPHER_3DES_3KEY, key.data(), iv8.data(), data.data(), len, mac, &n), 0u);
        EXPECT_EQ(n, 4u);
        EXPECT_EQ(ToHex(mac, 4), ToHex(RetailMac(key, iv8, data, true))) << len;
        ASSERT_EQ(CipherMac(CIPHER_3DES_2KEY, key.data(), iv8.data(), data.data(), len, mac, &n), 0u);
        EXPECT_EQ(ToHex(mac, 4), ToHex(RetailMac(key, iv8, data, false))) << len;
        // A null IV is a zero IV (the newer library refuses it).
        uint8_t macNull[4], macZero[4];
        Bytes zero(16, 0);
        ASSERT_EQ(CipherMac(CIPHER_3DES_3KEY, key.data(), nullptr, data.data(), len, macNull, &n), 0u);
        ASSERT_EQ(CipherMac(CIPHER_3DES_3KEY, key.data(), zero.data(), data.data(), len, macZero, &n), 0u);
        EXPECT_EQ(ToHex(macNull, 4), ToHex(macZero, 4));
    }
    // AES and SM4 chain with themselves: CBC over data || 80 00.., first 4 bytes.
    Bytes k16 = Hex("2b7e151628aed2a6abf7158809cf4f3c"), iv16 = Hex("000102030405060708090a0b0c0d0e0f");
    for (CipherId id : {CIPHER_AES_128, CIPHER_SM4}) {
        Bytes data = Hex("6bc1bee22e409f96e93d7e117393172a0102");
        Bytes padded = data;
        padded.push_back(0x80);
        // The 18 data bytes and the 0x80 make 19, and zeros fill up to 32, two 16-byte blocks.
        padded.resize(32, 0);
        Bytes c = Crypt(id, CIPHER_MODE_CBC, CIPHER_ENCRYPT, k16, iv16.data(), padded);
        uint8_t mac[4];
        uint32_t n = 0;
        ASSERT_EQ(CipherMac(id, k16.data(), iv16.data(), data.data(), (uint32_t)data.size(), mac, &n), 0u);
        // Offset 16 is the start of the second and last ciphertext block; the MAC is that block's
        // first 4 bytes.
        EXPECT_EQ(ToHex(mac, 4), ToHex(c.data() + 16, 4));
    }
    // The nines are a marker, checked after the last call, to show that no refused MAC call wrote
    // to the buffer.
    uint8_t mac[4] = {9, 9, 9, 9};
    uint32_t n = 0;
    EXPECT_EQ(CipherMac(CIPHER_RC4, key.data(), nullptr, key.data(), 8, mac, &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CipherMac(3u, key.data(), nullptr, key.data(), 8, mac, &n), CL_ERR_INVALID_PARAM);
    // Empty data is refused, although padding alone would make a full block.
    EXPECT_EQ(CipherMac(CIPHER_DES, key.data(), nullptr, key.data(), 0, mac, &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CipherMac(CIPHER_DES, nullptr, nullptr, key.data(), 8, mac, &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CipherMac(CIPHER_DES, key.data(), nullptr, key.data(), 8, nullptr, &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CipherMac(CIPHER_EXT_1, key.data(), nullptr, key.data(), 16, mac, &n), CIPHER_NOT_RUN);
    EXPECT_EQ(ToHex(mac, 4), "09090909");
}

TEST(EarlierBlockPad, AppendAndStrip)
{
    uint8_t buf[40];
    memset(buf, 0xAB, sizeof buf);
    // The arguments are buffer, data length, capacity and block size. The result is the padded
    // length, with 0 for a refusal. Going from 13 to 16 takes three bytes, each holding the count
    // 3.
    EXPECT_EQ(BlockPadAppend(buf, 13, sizeof buf, 16), 16u);
    EXPECT_EQ(ToHex(buf + 13, 3), "030303");
    // Strip returns the length without padding and takes the count from the last byte: 16 - 3 =
    // 13.
    EXPECT_EQ(BlockPadStrip(buf, 16, 16), 13u);
    EXPECT_EQ(BlockPadAppend(buf, 16, sizeof buf, 16), 32u);  // a whole block of 16
    EXPECT_EQ(buf[31], 16);
    EXPECT_EQ(BlockPadStrip(buf, 32, 16), 16u);
    // 30 bytes need 2 more to reach 32, but the capacity is 31.
    EXPECT_EQ(BlockPadAppend(buf, 30, 31, 8), 0u);  // no room for 2 bytes
    EXPECT_EQ(BlockPadAppend(buf, 3, sizeof buf, 12), 0u);  // not a power of two
    EXPECT_EQ(BlockPadAppend(nullptr, 3, sizeof buf, 8), 0u);

    Bytes p = Hex("41424344454603030303");
    // Only the first 8 of the 10 bytes are passed. The last one says 3, so positions 5 to 7 must
    // all be 03, and position 5 holds 46.
    EXPECT_EQ(BlockPadStrip(p.data(), 8, 8), 0u);  // last byte 03, but 46 03 03 at the end
    Bytes good = Hex("4142434445030303");
    EXPECT_EQ(BlockPadStrip(good.data(), 8, 8), 5u);
    Bytes zeroLast = Hex("4142434445464700");
    EXPECT_EQ(BlockPadStrip(zeroLast.data(), 8, 8), 0u);  // n = 0 is no padding
    Bytes tooBig = Hex("4142434445464709");
    // The last byte asks for 9 bytes of padding, more than the block size of 8.
    EXPECT_EQ(BlockPadStrip(tooBig.data(), 8, 8), 0u);
    // Padded data is always a non-zero multiple of the block size, so lengths 7 and 0 are both
    // refused, even with a buffer that stripped correctly at 8.
    EXPECT_EQ(BlockPadStrip(good.data(), 7, 8), 0u);
    EXPECT_EQ(BlockPadStrip(good.data(), 0, 8), 0u);
}

}  // namespace
