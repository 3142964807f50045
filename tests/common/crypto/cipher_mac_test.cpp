/*
 * Compares CipherMac with references built on OpenSSL, then checks what it refuses. Mac makes one
 * successful call and returns the 4 MAC bytes. The first two tests hold these against a CBC
 * encryption of the same padded data, or against RetailRef for the two 3DES ids, and Method2 pads
 * for both references. The last test walks a table of bad calls.
 */
#include <gtest/gtest.h>

#include <openssl/des.h>
#include <openssl/evp.h>

#include "common/crypto/cipher_mac.h"
#include "cipher_check.h"

using namespace cipher_check;

namespace {
/* data || 80 00 .. 00 to whole blocks of b (an extra block when data is
 * already whole blocks). */
Bytes Method2(Bytes d, size_t b)
{
    // Appended even when the data already fills its blocks: with b = 8, 7 bytes become 8 and 8
    // bytes become 16.
    d.push_back(0x80);
    while (d.size() % b)
        d.push_back(0);
    return d;
}

Bytes Mac(CipherId id, const Bytes& key, const Bytes& iv, const Bytes& data)
{
    // Twice the size of the MAC, so a write past byte 4 shows and *macLength has to come down from
    // 8 to 4.
    Bytes mac(8, 0xA5);
    uint32_t n = 8;
    EXPECT_EQ(CipherMac(id, key.data(), iv.data(), data.data(), static_cast<uint32_t>(data.size()), mac.data(), &n),
              CL_OK);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(Bytes(mac.begin() + 4, mac.end()), Bytes(4, 0xA5)) << "only 4 bytes written";
    mac.resize(4);
    return mac;
}

/* The retail MAC from OpenSSL's low-level DES: single DES CBC under K1 up to
 * the last padded block, then 3DES on that block XOR the chain. */
Bytes RetailRef(const Bytes& key, const Bytes& iv, const Bytes& data)
{
    const Bytes p = Method2(data, 8);
    DES_cblock k1, k2, k3, chain;
    DES_key_schedule s1, s2, s3;
    memcpy(k1, key.data(), 8);
    memcpy(k2, key.data() + 8, 8);
    // A 16-byte key has no third part, so K3 is K1 again.
    memcpy(k3, key.size() == 24 ? key.data() + 16 : key.data(), 8);
    DES_set_key_unchecked(&k1, &s1);
    DES_set_key_unchecked(&k2, &s2);
    DES_set_key_unchecked(&k3, &s3);
    memcpy(chain, iv.data(), 8);
    // Only chain is wanted from this pass: DES_ncbc_encrypt leaves the last ciphertext block in
    // it, and scratch is dropped. Up to 7 bytes of data give a single padded block; head is then
    // empty and chain stays the IV.
    Bytes head(p.begin(), p.end() - 8), scratch(head.size() + 8);
    if (!head.empty())
        DES_ncbc_encrypt(head.data(), scratch.data(), static_cast<long>(head.size()), &s1, &chain, DES_ENCRYPT);
    DES_cblock x, out;
    for (int i = 0; i < 8; ++i)
        x[i] = chain[i] ^ p[p.size() - 8 + i];
    // Encrypts under K1, decrypts under K2 and encrypts under K3, on the last block alone.
    DES_ecb3_encrypt(&x, &out, &s1, &s2, &s3, DES_ENCRYPT);
    return Bytes(out, out + 4);
}
}  // namespace

/* MAC algorithm 1: the first 4 bytes of the last block of the CBC
 * encryption of data || 80 00 .. */
TEST(CipherMac, EqualsCbcOfPaddedData)
{
    std::mt19937 rng(0x3AC00001u);
    for (const Reference& r : BlockReferences()) {
        if (r.id == CIPHER_3DES_2KEY || r.id == CIPHER_3DES_3KEY)
            continue;  // the retail MAC below
        // With 8-byte blocks, 7 bytes leave room for just the 0x80 and 8 bytes need a second
        // block; 15 and 16 do the same for 16-byte blocks.
        for (uint32_t len : {1u, 5u, 7u, 8u, 15u, 16u, 17u, 33u}) {
            SCOPED_TRACE("id " + std::to_string(r.id) + " length " + std::to_string(len));
            const Bytes key = RandomBytes(rng, r.key), iv = RandomBytes(rng, r.block), data = RandomBytes(rng, len);
            const Bytes c = r.ref(CIPHER_MODE_CBC, CIPHER_ENCRYPT, key, iv, Method2(data, r.block));
            ASSERT_GE(c.size(), r.block);
            // For AES and 17 bytes of data the padded input has 32, so the MAC must equal
            // ciphertext bytes 16 to 19.
            EXPECT_EQ(Mac(r.id, key, iv, data), Bytes(c.end() - r.block, c.end() - r.block + 4));
        }
    }
}

/* MAC algorithm 3 for both 3DES ids. */
TEST(CipherMac, RetailMacFor3Des)
{
    std::mt19937 rng(0x3AC00002u);
    for (CipherId id : {CIPHER_3DES_2KEY, CIPHER_3DES_3KEY}) {
        for (uint32_t len : {1u, 5u, 7u, 8u, 16u, 17u, 33u}) {
            SCOPED_TRACE("id " + std::to_string(id) + " length " + std::to_string(len));
            const Bytes key = RandomBytes(rng, id == CIPHER_3DES_2KEY ? 16 : 24), iv = RandomBytes(rng, 8),
                        data = RandomBytes(rng, len);
            EXPECT_EQ(Mac(id, key, iv, data), RetailRef(key, iv, data));
        }
    }
}

/* The order of CipherMac's checks; mac (guard bytes) is never written. */
TEST(CipherMac, CheckOrder)
{
    const Bytes key(24, 0x5A), iv(16, 0x3C), data(40, 0x11);
    const ClErrorCode P = CL_ERR_INVALID_PARAM;
    struct Case {
        const char* name;
        CipherId id;
        bool key, iv, data, mac, length;
        // have is *macLength before the call, lengthAfter what it must hold afterwards. A short
        // buffer is told the needed size, 4; the other refusals leave the value alone. Rows with
        // two faults fix the order: id 3 with *macLength 3 answers P and keeps the 3.
        uint32_t len, have;
        ClErrorCode rc;
        uint32_t lengthAfter;
    } cases[] = {
        {"id 0", 0, true, true, true, true, true, 16, 8, P, 8},
        {"id 3", 3, true, true, true, true, true, 16, 8, P, 8},
        {"id 0x10000", 0x10000, true, true, true, true, true, 16, 8, P, 8},
        {"id 3 with *macLength 3", 3, true, true, true, true, true, 16, 3, P, 3},
        {"null key", CIPHER_DES, false, true, true, true, true, 16, 8, P, 8},
        {"null IV", CIPHER_AES_128, true, false, true, true, true, 16, 8, P, 8},
        {"null IV with *macLength 3", CIPHER_SM4, true, false, true, true, true, 16, 3, P, 3},
        {"null data", CIPHER_3DES_2KEY, true, true, false, true, true, 16, 8, P, 8},
        {"null mac", CIPHER_DES, true, true, true, false, true, 16, 8, P, 8},
        {"null length pointer", CIPHER_DES, true, true, true, true, false, 16, 8, P, 8},
        {"length 0", CIPHER_AES_128, true, true, true, true, true, 0, 8, P, 8},
        {"*macLength 3", CIPHER_DES, true, true, true, true, true, 16, 3, CL_ERR_BUFFER_TOO_SMALL, 4},
        {"*macLength 0", CIPHER_3DES_3KEY, true, true, true, true, true, 5, 0, CL_ERR_BUFFER_TOO_SMALL, 4},
        {"RC4 (an IV is always given)", CIPHER_RC4, true, true, true, true, true, 16, 8, CIPHER_RC4_WITH_IV, 8},
        {"RC4-40", CIPHER_RC4_40, true, true, true, true, true, 3, 8, CIPHER_RC4_WITH_IV, 8},
        {"empty slot", CIPHER_EXT_1, true, true, true, true, true, 40, 8, CL_ERR_NOT_SUPPORTED, 8},
        {"empty slot, partial block", CIPHER_EXT_2, true, true, true, true, true, 7, 8, CL_ERR_NOT_SUPPORTED, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes mac(8, 0xA5);
        uint32_t n = c.have;
        EXPECT_EQ(CipherMac(c.id, c.key ? key.data() : nullptr, c.iv ? iv.data() : nullptr,
                            c.data ? data.data() : nullptr, c.len, c.mac ? mac.data() : nullptr,
                            c.length ? &n : nullptr),
                  c.rc);
        EXPECT_EQ(n, c.length ? c.lengthAfter : c.have);
        EXPECT_EQ(mac, Bytes(8, 0xA5));
    }
}
