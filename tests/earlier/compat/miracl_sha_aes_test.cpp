// The layer's SHA and AES routines: finishing starts the record afresh,
// export only reads, AES chains in CBC and its end wipes the record.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "compat/miracl/miracl.h"
#include "tests/earlier/common/crypto/earlier_crypto_support.h"

using namespace earlier_test;

namespace {

// Feeds published SHA and AES examples through the layer and checks what state is left behind.
// Hash records are initialised, fed byte by byte and finished, after which they can be used again;
// a wiped AES record needs a new aes_init.
TEST(MiraclSha, FinishStartsAfreshAndExportOnlyReads)
{
    sha256 s;
    shs256_init(&s);
    for (char c : std::string("abc"))
        shs256_process(&s, c);
    char d[32];
    shs256_hash(&s, d);
    EXPECT_EQ(ToHex((uint8_t*)d, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    shs256_hash(&s, d);  // nothing fed since: the empty message
    EXPECT_EQ(ToHex((uint8_t*)d, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // SHA-384 runs on the SHA-512 record and differs in its starting values and output length, so
    // the 512 export and import serve it.
    sha512 a;
    shs384_init(&a);
    // 128 bytes are exactly one block, so nothing is left waiting in the buffer and the 64-byte
    // state with the count describes the whole hash.
    for (int i = 0; i < 128; i++)
        shs384_process(&a, 'x');
    uint8_t state[64];
    uint32_t count = 0;
    sha512 before = a;
    shs512_export(&a, state, &count);
    EXPECT_EQ(count, 128u);
    EXPECT_EQ(memcmp(&before, &a, sizeof a), 0);
    sha512 b;
    shs384_init(&b);
    // b never sees the first block; equal digests after the same tail prove that state and count
    // are enough to go on.
    shs512_import(&b, state, count);
    for (char c : std::string("abc")) {
        shs384_process(&a, c);
        shs384_process(&b, c);
    }
    char da[48], db[48];
    shs384_hash(&a, da);
    shs384_hash(&b, db);
    EXPECT_EQ(memcmp(da, db, 48), 0);

    sha s1;
    shs_init(&s1);
    for (char c : std::string("abc"))
        shs_process(&s1, c);
    char d1[20];
    shs_hash(&s1, d1);
    EXPECT_EQ(ToHex((uint8_t*)d1, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(MiraclAes, CbcChainsAndEndWipes)
{
    Bytes key = Hex("2b7e151628aed2a6abf7158809cf4f3c"), iv = Hex("000102030405060708090a0b0c0d0e0f");
    Bytes data = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    aes a;
    ASSERT_EQ(aes_init(&a, MR_CBC, 16, (const char*)key.data(), (const char*)iv.data()), 1);
    aes_encrypt(&a, (char*)data.data());
    // Encrypts in place, chained to the block before, so the order of the two calls matters.
    aes_encrypt(&a, (char*)data.data() + 16);
    EXPECT_EQ(ToHex(data), "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
    aes_end(&a);
    static const aes kZero = {};
    EXPECT_EQ(memcmp(&a, &kZero, sizeof a), 0);
    // Ending wiped the key and the chaining value, so decryption starts from a new init with the
    // original iv.
    ASSERT_EQ(aes_init(&a, MR_CBC, 16, (const char*)key.data(), (const char*)iv.data()), 1);
    aes_decrypt(&a, (char*)data.data());
    aes_decrypt(&a, (char*)data.data() + 16);
    EXPECT_EQ(ToHex(data), "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    aes_end(&a);

    // AES keys have 16, 24 or 32 bytes, so 20 is refused; an unknown mode, a null key and a null
    // record follow.
    EXPECT_EQ(aes_init(&a, MR_ECB, 20, (const char*)key.data(), nullptr), 0);
    EXPECT_EQ(aes_init(&a, 7, 16, (const char*)key.data(), nullptr), 0);
    EXPECT_EQ(aes_init(&a, MR_ECB, 16, nullptr, nullptr), 0);
    EXPECT_EQ(aes_init(nullptr, MR_ECB, 16, (const char*)key.data(), nullptr), 0);
}

}  // namespace
