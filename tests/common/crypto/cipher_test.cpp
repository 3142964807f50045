/*
 * Tests the cipher dispatcher: its size table, the order of its argument checks, its results
 * against OpenSSL, RC4 as a stream, and the two slots that take a callback. Entry and Dispatch
 * wrap the library's functions in the one signature that CrossCheck and RunVectors call. For the
 * slots, Record notes its arguments in g_calls, where the test reads them back. Registrations
 * outlive a test, so the slot test starts from empty slots and empties them again, which the
 * check-order table also counts on.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rc4.h>

#include "common/crypto/cipher.h"
#include "cipher_check.h"

using namespace cipher_check;

namespace {
/* The four entry points as one cipher function. */
LibCrypt Entry(CipherId id)
{
    // id is captured by value because the lambda outlives this call. The ECB entry points have no
    // IV parameter, so iv is dropped there.
    return [id](uint32_t mode, uint32_t dir, const uint8_t* key, const uint8_t* iv, const uint8_t* in, uint32_t len,
                uint8_t* out, uint32_t* outLen) {
        if (mode == CIPHER_MODE_ECB)
            return dir == CIPHER_ENCRYPT ? CipherEncryptEcb(id, key, in, len, out, outLen)
                                         : CipherDecryptEcb(id, key, in, len, out, outLen);
        return dir == CIPHER_ENCRYPT ? CipherEncryptCbc(id, key, iv, in, len, out, outLen)
                                     : CipherDecryptCbc(id, key, iv, in, len, out, outLen);
    };
}

// Unlike Entry, hands mode and direction to CipherCrypt as run-time arguments.
LibCrypt Dispatch(CipherId id)
{
    return [id](uint32_t mode, uint32_t dir, const uint8_t* key, const uint8_t* iv, const uint8_t* in, uint32_t len,
                uint8_t* out, uint32_t* outLen) { return CipherCrypt(id, mode, dir, key, iv, in, len, out, outLen); };
}

// No direction parameter: RC4 XORs the data with a key stream, so encrypting and decrypting are
// the same operation.
Bytes Rc4Ref(const Bytes& key, const Bytes& in)
{
    RC4_KEY k;
    RC4_set_key(&k, static_cast<int>(key.size()), key.data());
    Bytes out(in.size());
    RC4(&k, in.size(), in.data(), out.data());
    return out;
}

/* What a slot's callback was handed. */
struct Call {
    int count = 0;
    CipherId id = 0;
    // 9 is neither 0 nor 1, so a flag that was not recorded cannot pass for one that was.
    uint32_t cbc = 9, encrypt = 9, inLength = 0;
    const uint8_t *key = nullptr, *iv = nullptr, *in = nullptr;
    uint8_t* out = nullptr;
    uint32_t* outLength = nullptr;
};
// One entry for each slot's callback. Record has no context argument, so this is how its findings
// reach the test.
Call g_calls[2];

// N picks the entry of g_calls and Answer the return code, both fixed at compile time, so each
// instantiation is a separate plain function. It writes neither out nor *outLength.
template <int N, ClErrorCode Answer>
ClErrorCode Record(CipherId id, uint32_t cbc, uint32_t encrypt, const uint8_t* key, const uint8_t* iv,
                   const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t* outLength)
{
    Call& c = g_calls[N];
    c.count++;
    c.id = id;
    c.cbc = cbc;
    c.encrypt = encrypt;
    c.key = key;
    c.iv = iv;
    c.in = in;
    c.inLength = inLength;
    c.out = out;
    c.outLength = outLength;
    return Answer;
}
}  // namespace

// An unknown id must give an error and set both sizes to 0. RC4 counts as having 1-byte blocks,
// which is why it takes data of any length above 0.
TEST(CipherGetSizes, Table)
{
    struct Row {
        CipherId id;
        uint32_t block, key;
        ClErrorCode rc;
    } rows[] = {
        {CIPHER_DES, 8, 8, 0},       {CIPHER_3DES_2KEY, 8, 16, 0}, {CIPHER_3DES_3KEY, 8, 24, 0},
        {CIPHER_AES_128, 16, 16, 0}, {CIPHER_AES_192, 16, 24, 0},  {CIPHER_AES_256, 16, 32, 0},
        {CIPHER_EXT_1, 16, 16, 0},   {CIPHER_EXT_2, 16, 16, 0},    {CIPHER_SM4, 16, 16, 0},
        {CIPHER_RC4, 1, 16, 0},      {CIPHER_RC4_40, 1, 5, 0},     {CIPHER_RC2_128, 8, 16, 0},
        {CIPHER_RC2_64, 8, 8, 0},    {CIPHER_RC2_40, 8, 5, 0},
        {0, 0, 0, CL_ERR_INVALID_PARAM}, {3, 0, 0, CL_ERR_INVALID_PARAM}, {768, 0, 0, CL_ERR_INVALID_PARAM},
        {0x10000, 0, 0, CL_ERR_INVALID_PARAM}, {0xFFFFFFFFu, 0, 0, CL_ERR_INVALID_PARAM},
    };
    for (const Row& r : rows) {
        // 77 is no size in the table, so the zeros expected for unknown ids must have been written
        // by the call.
        uint32_t block = 77, key = 77;
        EXPECT_EQ(CipherGetSizes(r.id, &block, &key), r.rc) << r.id;
        EXPECT_EQ(block, r.block) << r.id;
        EXPECT_EQ(key, r.key) << r.id;
        // Either pointer may be null; the return code stays the same, for known and unknown ids.
        EXPECT_EQ(CipherGetSizes(r.id, nullptr, &key), r.rc) << r.id;
        EXPECT_EQ(CipherGetSizes(r.id, &block, nullptr), r.rc) << r.id;
    }
}

/* The order of CipherCrypt's checks: each case breaks one rule, some two, to
 * show which is seen first. The output (guard bytes) is never written. */
TEST(CipherCrypt, CheckOrder)
{
    // Large enough for the longest key and for the longest length in the table, 48.
    const Bytes key(32, 0x5A), iv(16, 0x3C), in(64, 0x11);
    const ClErrorCode P = CL_ERR_INVALID_PARAM, L = CL_ERR_BAD_LENGTH, S = CL_ERR_BUFFER_TOO_SMALL;
    // The rows show this order: bad parameters, partial block, size query (null output), short
    // output, RC4 with an IV, empty slot. A null key with 20 bytes for AES answers P, not L; a
    // size query with 24 bytes for SM4 still answers L; a size query for RC4 with an IV succeeds.
    struct Case {
        const char* name;
        CipherId id;
        uint32_t mode, direction;
        bool key, iv, input, output, length;
        // have is *outLength before the call, lengthAfter the value expected afterwards. A size
        // query and a short output both report the needed size: 32 bytes of input with room for 31
        // answers S and sets 32. The other refusals leave it alone.
        uint32_t len, have;
        ClErrorCode rc;
        uint32_t lengthAfter;
    } cases[] = {
        {"id 0", 0, 0, 0, true, false, true, true, true, 16, 64, P, 64},
        {"id 3", 3, 0, 0, true, false, true, true, true, 16, 64, P, 64},
        {"id 0x10000", 0x10000, 0, 0, true, false, true, true, true, 16, 64, P, 64},
        {"id 3, size query", 3, 0, 0, true, false, true, false, true, 16, 64, P, 64},
        {"null key", CIPHER_AES_128, 0, 0, false, false, true, true, true, 16, 64, P, 64},
        {"null input", CIPHER_DES, 1, 0, true, true, false, true, true, 16, 64, P, 64},
        {"null length pointer", CIPHER_SM4, 0, 1, true, false, true, true, false, 16, 64, P, 64},
        {"length 0", CIPHER_RC4, 0, 0, true, false, true, true, true, 0, 64, P, 64},
        {"null key before a partial block", CIPHER_AES_128, 0, 0, false, false, true, true, true, 20, 64, P, 64},
        {"mode 2", CIPHER_AES_128, 2, 0, true, false, true, true, true, 16, 64, P, 64},
        {"mode 2, size query", CIPHER_SM4, 2, 0, true, false, true, false, true, 16, 64, P, 64},
        {"direction 2", CIPHER_3DES_3KEY, 1, 2, true, true, true, true, true, 16, 64, P, 64},
        {"direction 0xFFFFFFFF, slot", CIPHER_EXT_1, 0, 0xFFFFFFFFu, true, false, true, true, true, 16, 64, P, 64},
        {"mode 0xFFFFFFFF, RC4", CIPHER_RC4, 0xFFFFFFFFu, 0, true, false, true, true, true, 7, 64, P, 64},
        {"AES 20 bytes", CIPHER_AES_128, 0, 0, true, false, true, true, true, 20, 64, L, 64},
        {"DES 12 bytes", CIPHER_DES, 1, 1, true, true, true, true, true, 12, 64, L, 64},
        {"RC2 7 bytes", CIPHER_RC2_40, 0, 0, true, false, true, true, true, 7, 64, L, 64},
        {"slot 8 bytes", CIPHER_EXT_2, 0, 0, true, false, true, true, true, 8, 64, L, 64},
        {"partial block, size query", CIPHER_SM4, 0, 0, true, false, true, false, true, 24, 64, L, 64},
        {"size query", CIPHER_AES_128, 0, 0, true, false, true, false, true, 32, 0, 0, 32},
        {"size query, RC4 with an IV", CIPHER_RC4, 0, 0, true, true, true, false, true, 7, 0, 0, 7},
        {"size query, empty slot", CIPHER_EXT_1, 1, 0, true, true, true, false, true, 48, 0, 0, 48},
        {"short output", CIPHER_AES_128, 0, 0, true, false, true, true, true, 32, 16, S, 32},
        {"short output, RC4 with an IV", CIPHER_RC4_40, 1, 1, true, true, true, true, true, 9, 8, S, 9},
        {"short output, empty slot", CIPHER_EXT_2, 0, 0, true, false, true, true, true, 32, 31, S, 32},
        {"RC4 with an IV", CIPHER_RC4, 0, 0, true, true, true, true, true, 7, 64, CIPHER_RC4_WITH_IV, 64},
        {"RC4 with an IV, CBC decryption", CIPHER_RC4, 1, 1, true, true, true, true, true, 16, 64,
         CIPHER_RC4_WITH_IV, 64},
        {"RC4-40 with an IV", CIPHER_RC4_40, 0, 1, true, true, true, true, true, 5, 64, CIPHER_RC4_WITH_IV, 64},
        {"empty slot", CIPHER_EXT_1, 0, 0, true, false, true, true, true, 16, 64, CL_ERR_NOT_SUPPORTED, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(64, 0xA5);
        uint32_t n = c.have;
        EXPECT_EQ(CipherCrypt(c.id, c.mode, c.direction, c.key ? key.data() : nullptr, c.iv ? iv.data() : nullptr,
                              c.input ? in.data() : nullptr, c.len, c.output ? out.data() : nullptr,
                              c.length ? &n : nullptr),
                  c.rc);
        // In the row with a null length pointer n is not passed at all, so it must still hold
        // have.
        EXPECT_EQ(n, c.length ? c.lengthAfter : c.have);
        EXPECT_EQ(out, Bytes(64, 0xA5));
    }
}

/* Every block cipher through the four entry points equals OpenSSL. */
TEST(CipherCrypt, EqualsOpenSsl)
{
    for (const Reference& r : BlockReferences()) {
        SCOPED_TRACE("id " + std::to_string(r.id));
        // Adding the id to the seed gives each cipher its own random data, repeatable from run to
        // run. A failed ASSERT inside CrossCheck leaves only that function, so the remaining
        // ciphers are still tested.
        CrossCheck(Entry(r.id), r.ref, r.key, r.block, 0xC1F00000u + r.id, 12);
    }
}

TEST(Rc4, OpenSslVectors)
{
    // Stanzas with another key size are skipped, and exactly 10 must run. ECB merely fills the
    // mode field, since RC4 gives the same output in both modes.
    RunVectors("evpciph_rc4.txt",
               {{"RC4", CIPHER_MODE_ECB, 16, Dispatch(CIPHER_RC4)}, {"RC4-40", CIPHER_MODE_ECB, 5, Dispatch(CIPHER_RC4_40)}},
               10);
}

/* Odd lengths against OpenSSL's RC4; mode and direction change nothing, and
 * every call starts the stream again. */
TEST(Rc4, EqualsOpenSsl)
{
    std::mt19937 rng(0x5C400001u);
    for (CipherId id : {CIPHER_RC4, CIPHER_RC4_40}) {
        const size_t keySize = id == CIPHER_RC4 ? 16 : 5;
        // 255, 256 and 257 lie around the point where RC4's index into its 256-byte state wraps.
        for (uint32_t len : {1u, 7u, 13u, 255u, 256u, 257u, 1001u}) {
            SCOPED_TRACE("id " + std::to_string(id) + " length " + std::to_string(len));
            const Bytes key = RandomBytes(rng, keySize), in = RandomBytes(rng, len);
            const Bytes expect = Rc4Ref(key, in);
            for (uint32_t mode : {CIPHER_MODE_ECB, CIPHER_MODE_CBC}) {
                for (uint32_t dir : {CIPHER_ENCRYPT, CIPHER_DECRYPT}) {
                    Bytes out(len + 4, 0xA5);
                    uint32_t n = len;
                    // The IV has to be null even in CBC mode, as RC4 refuses a given one with
                    // CIPHER_RC4_WITH_IV.
                    ASSERT_EQ(CipherCrypt(id, mode, dir, key.data(), nullptr, in.data(), len, out.data(), &n), CL_OK);
                    EXPECT_EQ(n, len);
                    EXPECT_EQ(Bytes(out.begin(), out.begin() + len), expect);
                    EXPECT_EQ(Bytes(out.begin() + len, out.end()), Bytes(4, 0xA5));
                }
            }
            // Starts from the ciphertext and works in place. This gives the plaintext only if the
            // call restarts the key stream from the key.
            Bytes buf = expect;
            uint32_t n = len;
            ASSERT_EQ(CipherDecryptEcb(id, key.data(), buf.data(), len, buf.data(), &n), CL_OK);
            EXPECT_EQ(buf, in) << "the same key again gives the plaintext back";
        }
    }
}

TEST(Rc4, StateFunctions)
{
    std::mt19937 rng(0x5C400002u);
    // 11 bytes is the key size of neither RC4 id: the state functions take the length from the
    // caller.
    const Bytes key = RandomBytes(rng, 11), in = RandomBytes(rng, 300);
    Rc4State st;
    ASSERT_EQ(Rc4SetKey(&st, key.data(), 11), CL_OK);
    Bytes buf = in;
    ASSERT_EQ(Rc4Crypt(&st, buf.data(), 100), CL_OK);
    // An empty piece must use up no key stream, or the 200 bytes after it would no longer match
    // the single 300-byte run of the reference.
    ASSERT_EQ(Rc4Crypt(&st, buf.data() + 100, 0), CL_OK);
    ASSERT_EQ(Rc4Crypt(&st, buf.data() + 100, 200), CL_OK);
    EXPECT_EQ(buf, Rc4Ref(key, in)) << "the stream continues from the state";

    EXPECT_EQ(Rc4SetKey(nullptr, key.data(), 11), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Rc4SetKey(&st, nullptr, 11), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Rc4SetKey(&st, key.data(), 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Rc4Crypt(nullptr, buf.data(), 1), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Rc4Crypt(&st, nullptr, 1), CL_ERR_INVALID_PARAM);
    // A null buffer is refused with length 1 but accepted with length 0.
    EXPECT_EQ(Rc4Crypt(&st, nullptr, 0), CL_OK);
}

// The steps build on each other: the slots start empty, are filled one after the other and are
// emptied again, while the call counts keep growing.
TEST(CipherRegister, Slots)
{
    const Bytes key(16, 0x5A), iv(16, 0x3C), in(32, 0x11);
    Bytes out(32);
    // Stays 32 throughout, because Record does not write it and a refused call leaves it alone.
    // That is enough for every call below, so none is stopped for a short output.
    uint32_t n = 32;
    // Constants, so that they can be template arguments. The first is an odd value, to show that
    // the callback's answer comes back unchanged.
    const ClErrorCode kAnswer1 = 0x12345678u, kAnswer2 = 0u;

    /* Nothing registered yet. */
    EXPECT_EQ(CipherEncryptEcb(CIPHER_EXT_1, key.data(), in.data(), 32, out.data(), &n), CL_ERR_NOT_SUPPORTED);
    EXPECT_EQ(CipherEncryptEcb(CIPHER_EXT_2, key.data(), in.data(), 32, out.data(), &n), CL_ERR_NOT_SUPPORTED);

    // Only the two slot ids can be registered, and just one at a time: built-in ciphers, unknown
    // ids and both slot ids combined are refused.
    for (CipherId id : {CIPHER_SM4, CIPHER_DES, 0u, 768u, CIPHER_EXT_1 | CIPHER_EXT_2})
        EXPECT_EQ(CipherRegister(id, CIPHER_SLOT_CBC, Record<0, kAnswer1>), CL_ERR_INVALID_PARAM) << id;
    EXPECT_EQ(CipherEncryptEcb(CIPHER_EXT_1, key.data(), in.data(), 32, out.data(), &n), CL_ERR_NOT_SUPPORTED);

    /* The first slot without CBC (the other flag bits mean nothing). */
    ASSERT_EQ(CipherRegister(CIPHER_EXT_1, ~CIPHER_SLOT_CBC, Record<0, kAnswer1>), CL_OK);
    EXPECT_EQ(CipherEncryptEcb(CIPHER_EXT_1, key.data(), in.data(), 32, out.data(), &n), kAnswer1);
    // A reference, so the checks further down see later calls too: the count goes to 1, then 2,
    // stays there for the refused CBC call and ends at 3.
    Call& c = g_calls[0];
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(c.id, CIPHER_EXT_1);
    EXPECT_EQ(c.cbc, 0u);
    EXPECT_EQ(c.encrypt, 1u);
    // Compares addresses, not contents: the callback gets the caller's own buffers and length
    // pointer, with no copies between.
    EXPECT_EQ(c.key, key.data());
    EXPECT_EQ(c.iv, nullptr);
    EXPECT_EQ(c.in, in.data());
    EXPECT_EQ(c.inLength, 32u);
    EXPECT_EQ(c.out, out.data());
    EXPECT_EQ(c.outLength, &n);
    EXPECT_EQ(CipherDecryptEcb(CIPHER_EXT_1, key.data(), in.data(), 16, out.data(), &n), kAnswer1);
    EXPECT_EQ(c.encrypt, 0u);
    EXPECT_EQ(c.inLength, 16u);
    EXPECT_EQ(CipherEncryptCbc(CIPHER_EXT_1, key.data(), iv.data(), in.data(), 32, out.data(), &n),
              CL_ERR_NOT_SUPPORTED);
    EXPECT_EQ(c.count, 2) << "a CBC call without CIPHER_SLOT_CBC reaches no callback";

    /* The second slot with CBC; the first stays as it was. */
    ASSERT_EQ(CipherRegister(CIPHER_EXT_2, CIPHER_SLOT_CBC, Record<1, kAnswer2>), CL_OK);
    // 48 - 16 is 32, the size of in and out.
    EXPECT_EQ(CipherDecryptCbc(CIPHER_EXT_2, key.data(), iv.data(), in.data(), 48 - 16, out.data(), &n), kAnswer2);
    Call& d = g_calls[1];
    EXPECT_EQ(d.count, 1);
    EXPECT_EQ(d.id, CIPHER_EXT_2);
    EXPECT_EQ(d.cbc, 1u);
    EXPECT_EQ(d.encrypt, 0u);
    EXPECT_EQ(d.iv, iv.data());
    // The CBC flag belongs to one slot: setting it for the second does not open CBC on the first.
    EXPECT_EQ(CipherEncryptCbc(CIPHER_EXT_1, key.data(), iv.data(), in.data(), 32, out.data(), &n),
              CL_ERR_NOT_SUPPORTED);
    EXPECT_EQ(CipherEncryptEcb(CIPHER_EXT_1, key.data(), in.data(), 32, out.data(), &n), kAnswer1);
    EXPECT_EQ(c.count, 3);

    /* A null callback empties a slot and leaves the other. */
    ASSERT_EQ(CipherRegister(CIPHER_EXT_1, CIPHER_SLOT_CBC, nullptr), CL_OK);
    EXPECT_EQ(CipherEncryptEcb(CIPHER_EXT_1, key.data(), in.data(), 32, out.data(), &n), CL_ERR_NOT_SUPPORTED);
    // A null IV is no error in CBC mode; the call still reaches the callback.
    EXPECT_EQ(CipherEncryptCbc(CIPHER_EXT_2, key.data(), nullptr, in.data(), 32, out.data(), &n), kAnswer2);
    EXPECT_EQ(d.count, 2);
    EXPECT_EQ(d.encrypt, 1u);
    EXPECT_EQ(c.count, 3);
    // Leaves both slots empty, so tests that expect CL_ERR_NOT_SUPPORTED from them do not depend
    // on the order in which tests run.
    ASSERT_EQ(CipherRegister(CIPHER_EXT_2, 0, nullptr), CL_OK);
}
