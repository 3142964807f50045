// The earlier library's hashes, hash objects and HMAC: published vectors,
// the size table, the -1/-2 results, state export and import.
#include <gtest/gtest.h>

#include <string.h>

#include "common/crypto/hash.h"
#include "common/crypto/hash_object.h"
#include "common/crypto/hmac.h"
#include "earlier_crypto_support.h"

using namespace earlier_test;

namespace {

// One hash case: the message is text that Text() turns into bytes, the digest is lowercase hex
// because ToHex writes lowercase. Each row goes through two routes, HashData in one call and a
// HashContext fed in pieces, and both must give the same string.
struct Vector {
    HashId id;
    std::string message;
    const char* digest;
};

// 56 bytes, 14 groups of four. With the 0x80 byte and the 8-byte length the padding needs 65
// bytes, one more than a 64-byte block holds, so the final has to hash a second block. Both
// strings stand before kVectors because its initializer copies them, and objects of one file are
// initialized in the order of their definition.
const std::string kTwoBlock = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes, the same edge for the hashes with 128-byte blocks: 112 + 1 + 16 bytes of length make
// 129.
const std::string kTwoBlock128 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

const Vector kVectors[] = {
    // RFC 1321, appendix A.5.
    {HASH_ALG_MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {HASH_ALG_MD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
    {HASH_ALG_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {HASH_ALG_MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {HASH_ALG_MD5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {HASH_ALG_MD5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {HASH_ALG_MD5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    // FIPS 180-4 examples.
    {HASH_ALG_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {HASH_ALG_SHA1, kTwoBlock, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {HASH_ALG_SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {HASH_ALG_SHA256, kTwoBlock, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {HASH_ALG_SHA384, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {HASH_ALG_SHA384, kTwoBlock128,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {HASH_ALG_SHA512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
     "454d4423643ce80e2a9ac94fa54ca49f"},
    {HASH_ALG_SHA512, kTwoBlock128,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433a"
     "c7d329eeb6dd26545e96e55b874be909"},
    // GB/T 32905 examples.
    {HASH_ALG_SM3, "abc", "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0"},
    {HASH_ALG_SM3, "abcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcd",
     "debe9ff92275b8a138604889c18e5a4d6fdb70e5387e5765293dcba39c0c5732"},
};

// HashData returns the digest's length, or 0 when it refuses. A refusal therefore gives an empty
// string here, which matches none of the expected digests.
std::string Digest(HashId id, const Bytes& m)
{
    uint8_t out[HASH_MAX_DIGEST_SIZE];
    // An empty message is passed as a null pointer with length 0, which HashData must accept,
    // instead of whatever data() gives for an empty vector.
    uint8_t n = HashData(id, m.empty() ? nullptr : m.data(), (uint32_t)m.size(), out);
    return ToHex(out, n);
}

/* The object fed in pieces of the given sizes, cyclically. */
std::string Pieces(HashId id, const Bytes& m, std::initializer_list<uint32_t> sizes)
{
    // The helper returns a value, so it uses EXPECT: an ASSERT macro needs a function returning
    // void. A failed create is reported but does not stop the calls after it.
    HashContext* h = nullptr;
    EXPECT_EQ(HashCreate(&h, nullptr, id), 0u);
    size_t off = 0;
    // An empty message skips the loop, so the object gets its final without a single update and
    // must still give the digest of nothing.
    while (off < m.size()) {
        for (uint32_t s : sizes) {
            // The piece is cut to what is left, and the inner loop runs to its end even when
            // nothing is. An 80-byte message with sizes 63, 1, 64, 5 is fed as 63, 1, 16 and 0
            // bytes, so a zero-length update with a valid pointer has to succeed.
            uint32_t n = (uint32_t)std::min<size_t>(s, m.size() - off);
            EXPECT_EQ(HashUpdate(h, m.data() + off, n), 0u);
            off += n;
        }
    }
    uint8_t out[HASH_MAX_DIGEST_SIZE];
    uint32_t size = 0;
    // The digest length is asked of the object before the final and is what limits the hex output;
    // out itself has room for the largest digest.
    EXPECT_EQ(HashGetSizes(h, nullptr, nullptr, &size), 0u);
    EXPECT_EQ(HashFinal(h, out), 0u);
    EXPECT_EQ(HashFree(h), 0u);
    return ToHex(out, size);
}

TEST(EarlierHash, PublishedVectorsOneShotAndInPieces)
{
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.message);
        Bytes m = Text(v.message);
        EXPECT_EQ(Digest(v.id, m), v.digest);
        // One byte at a time, a block fills up only through the object's own buffering.
        EXPECT_EQ(Pieces(v.id, m, {1}), v.digest);
        // 63 + 1 completes a 64-byte block exactly, 64 then passes a whole one, and 5 leaves the
        // next round starting inside a block.
        EXPECT_EQ(Pieces(v.id, m, {63, 1, 64, 5}), v.digest);
    }
}

TEST(EarlierHash, MillionAInUnevenPieces)
{
    // Expected digests of one million letters 'a', long enough to run through many blocks and many
    // rounds of the piece sizes.
    const struct {
        HashId id;
        const char* digest;
    } kMillion[] = {
        {HASH_ALG_SHA1, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {HASH_ALG_SHA256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {HASH_ALG_SHA384,
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
        {HASH_ALG_SHA512,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31b"
         "eb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    Bytes m(1000000, 'a');
    // One round is 1 + 127 + 1000 + 3 + 65536 = 66667 bytes. Fourteen rounds make 933338; in the
    // fifteenth the last piece is cut from 65536 to 65531 to reach 1000000.
    for (const auto& v : kMillion)
        EXPECT_EQ(Pieces(v.id, m, {1, 127, 1000, 3, 65536}), v.digest) << std::hex << v.id;
}

TEST(EarlierHash, SizeTable)
{
    // State and digest differ for SHA-384 alone: it keeps the full 64-byte state and gives out 48
    // bytes of it. MD5_SHA1 is the sum of its two parts, 16 + 20 = 36. RAW has no size of its own
    // until a value is imported.
    const struct {
        HashId id;
        uint32_t block, state, digest;
    } kRows[] = {
        {HASH_ALG_MD5, 64, 16, 16},    {HASH_ALG_SHA1, 64, 20, 20},   {HASH_ALG_SHA256, 64, 32, 32},
        {HASH_ALG_SHA384, 128, 64, 48}, {HASH_ALG_SHA512, 128, 64, 64}, {HASH_ALG_SM3, 64, 32, 32},
        {HASH_ALG_MD5_SHA1, 64, 36, 36}, {HASH_ALG_RAW, 64, 0, 0},
    };
    for (const auto& r : kRows) {
        uint32_t b = 0, s = 0, d = 0;
        EXPECT_EQ(HashGetSizesById(r.id, &b, &s, &d), 0u);
        EXPECT_EQ(b, r.block);
        EXPECT_EQ(s, r.state);
        EXPECT_EQ(d, r.digest);
    }
    // Pins the object's size, so that adding, removing or reordering members in a way that changes
    // it is noticed here.
    EXPECT_EQ(sizeof(HashContext), 724u);
}

TEST(EarlierHash, UnsupportedIdsAndNullArguments)
{
    // RIPEMD-160, SHA-3 and Keccak ids, none and an unknown id.
    for (HashId id : {0x80000008u, 0x80000009u, 0x8000000Au, 0x8000000Cu, 0x8000000Du, 0x80000010u, 0u, 0x80000011u}) {
        HashContext* h = nullptr;
        EXPECT_EQ(HashCreate(&h, nullptr, id), HASH_ERR_UNSUPPORTED) << std::hex << id;
        // h was null before the call, so this shows that a refused create does not store an object
        // the caller would have to free.
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(HashGetSizesById(id, nullptr, nullptr, nullptr), HASH_ERR_UNSUPPORTED);
        uint8_t out[64];
        // HashData has no error code. Its refusal is the length 0, which callers must test before
        // they use the output.
        EXPECT_EQ(HashData(id, (const uint8_t*)"abc", 3, out), 0);
    }
    EXPECT_EQ(HashCreate(nullptr, nullptr, HASH_ALG_SHA1), HASH_ERR_ARGUMENT);
    EXPECT_EQ(HashFree(nullptr), HASH_ERR_ARGUMENT);
    EXPECT_EQ(HashUpdate(nullptr, (const uint8_t*)"a", 1), HASH_ERR_ARGUMENT);
    EXPECT_EQ(HashGetSizes(nullptr, nullptr, nullptr, nullptr), HASH_ERR_ARGUMENT);

    HashContext* h = nullptr;
    ASSERT_EQ(HashCreate(&h, nullptr, HASH_ALG_SHA256), 0u);
    // A null pointer is refused on an object even with length 0, while HashData takes null with
    // length 0 as the empty message.
    EXPECT_EQ(HashUpdate(h, nullptr, 0), HASH_ERR_ARGUMENT);
    EXPECT_EQ(HashFinal(h, nullptr), HASH_ERR_ARGUMENT);
    EXPECT_EQ(HashExportState(h, nullptr, nullptr), HASH_ERR_ARGUMENT);
    EXPECT_EQ(HashImportState(h, nullptr, 0), HASH_ERR_ARGUMENT);
    HashFree(h);

    // MD5_SHA1: created and sized, not fed, not even 0 bytes.
    ASSERT_EQ(HashCreate(&h, nullptr, HASH_ALG_MD5_SHA1), 0u);
    // Zeroed first so that each size must really be written by the call.
    uint32_t b = 0, s = 0, d = 0;
    EXPECT_EQ(HashGetSizes(h, &b, &s, &d), 0u);
    EXPECT_EQ(b, 64u);
    EXPECT_EQ(s, 36u);
    EXPECT_EQ(d, 36u);
    uint8_t buf[64] = {0};
    // The pointer is valid and the length 0, so what is refused here is the algorithm. The result
    // differs from the one for null arguments above.
    EXPECT_EQ(HashUpdate(h, buf, 0), HASH_ERR_UNSUPPORTED);
    EXPECT_EQ(HashUpdate(h, buf, 1), HASH_ERR_UNSUPPORTED);
    EXPECT_EQ(HashFinal(h, buf), HASH_ERR_UNSUPPORTED);
    EXPECT_EQ(HashExportState(h, buf, nullptr), HASH_ERR_UNSUPPORTED);
    HashFree(h);
    // HashFree takes the pointer by value, so h still holds the old address. Without the reset the
    // null check below would say nothing about the refused create.
    h = nullptr;
    // The same id was created above with a null state; only starting it from a given state is
    // unsupported.
    EXPECT_EQ(HashCreate(&h, buf, HASH_ALG_MD5_SHA1), HASH_ERR_UNSUPPORTED);
    EXPECT_EQ(h, nullptr);
}

TEST(EarlierHash, HashDataOfEmptyAndInPlace)
{
    uint8_t out[64];
    EXPECT_EQ(HashData(HASH_ALG_SHA256, nullptr, 0, out), 32);
    EXPECT_EQ(ToHex(out, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Null stands for the empty message only when the length is 0 as well. With length 3 it is
    // refused, not read.
    EXPECT_EQ(HashData(HASH_ALG_SHA256, nullptr, 3, out), 0);
    EXPECT_EQ(HashData(HASH_ALG_SHA256, (const uint8_t*)"abc", 3, nullptr), 0);
    EXPECT_EQ(HashData(HASH_ALG_MD5_SHA1, (const uint8_t*)"abc", 3, out), 0);
    EXPECT_EQ(HashData(HASH_ALG_RAW, (const uint8_t*)"abc", 3, out), 0);
    // Input and output are one buffer: the three message bytes are overwritten by the 32-byte
    // digest, so the message must be consumed before the output is written.
    uint8_t buf[64] = {'a', 'b', 'c'};
    EXPECT_EQ(HashData(HASH_ALG_SM3, buf, 3, buf), 32);
    EXPECT_EQ(ToHex(buf, 32), "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0");
}

TEST(EarlierHash, ObjectStartsAnewAfterFinal)
{
    // MD5 wipes its context in the final and SM3 stays finished: a second
    // message on the same object must still be right.
    for (HashId id : {HASH_ALG_MD5, HASH_ALG_SHA1, HASH_ALG_SHA512, HASH_ALG_SM3}) {
        HashContext* h = nullptr;
        ASSERT_EQ(HashCreate(&h, nullptr, id), 0u);
        // d1 only takes the first digest. The comparison is between d2 and a one-call hash of the
        // second message, so anything left over from "first" would show.
        uint8_t d1[64], d2[64], want[64];
        ASSERT_EQ(HashUpdate(h, (const uint8_t*)"first", 5), 0u);
        ASSERT_EQ(HashFinal(h, d1), 0u);
        ASSERT_EQ(HashUpdate(h, (const uint8_t*)"abc", 3), 0u);
        ASSERT_EQ(HashFinal(h, d2), 0u);
        uint8_t n = HashData(id, (const uint8_t*)"abc", 3, want);
        EXPECT_EQ(ToHex(d2, n), ToHex(want, n)) << std::hex << id;
        HashFree(h);
    }
}

TEST(EarlierHash, RawDigestLimits)
{
    HashContext* h = nullptr;
    ASSERT_EQ(HashCreate(&h, nullptr, HASH_ALG_RAW), 0u);
    // One byte more than the limit of 716, of which the first import takes 716. The size and the
    // fill are then read back through the export.
    Bytes big(717, 0x5A);
    EXPECT_EQ(HashImportState(h, big.data(), 716), 0u);
    uint32_t b = 0, s = 0, d = 0;
    EXPECT_EQ(HashGetSizes(h, &b, &s, &d), 0u);
    EXPECT_EQ(b, 64u);
    // For RAW, state and digest size both follow the length of the imported value, where SizeTable
    // shows 0 for the bare id.
    EXPECT_EQ(s, 716u);
    EXPECT_EQ(d, 716u);
    Bytes out(716, 0);
    uint32_t count = 0;
    EXPECT_EQ(HashExportState(h, out.data(), &count), 0u);
    EXPECT_EQ(count, 716u);
    EXPECT_EQ(out, Bytes(716, 0x5A));
    // A different fill and one byte too many. The size read afterwards must still be the 716 of
    // the earlier import.
    Bytes other(717, 0x11);
    EXPECT_EQ(HashImportState(h, other.data(), 717), HASH_ERR_UNSUPPORTED);
    // Outputs that are not wanted may be null here, one by one.
    EXPECT_EQ(HashGetSizes(h, nullptr, &s, nullptr), 0u);
    EXPECT_EQ(s, 716u);  // unchanged
    EXPECT_EQ(HashUpdate(h, big.data(), 0), HASH_ERR_UNSUPPORTED);
    HashFree(h);
}

// One algorithm for the export and import tests. The block size decides where a message is cut,
// because the export works only on a block boundary.
struct StateCase {
    HashId id;
    uint32_t block, state;
};
// MD5_SHA1 and RAW are left out because neither can be fed, so there would be no running state to
// carry over.
const StateCase kStateCases[] = {
    {HASH_ALG_MD5, 64, 16},     {HASH_ALG_SHA1, 64, 20},    {HASH_ALG_SHA256, 64, 32},
    {HASH_ALG_SHA384, 128, 64}, {HASH_ALG_SHA512, 128, 64}, {HASH_ALG_SM3, 64, 32},
};

// A message without repeated blocks. The factor 7 is odd, so 256 bytes in a row are all different:
// the values start 3, 10, 17, and the byte at 64 is 451 mod 256 = 195. A block that is skipped,
// repeated or swapped therefore changes the digest.
Bytes Message(size_t n)
{
    Bytes m(n);
    for (size_t i = 0; i < n; i++)
        m[i] = (uint8_t)(i * 7 + 3);
    return m;
}

TEST(EarlierHash, ExportAtBoundaryContinuesElsewhere)
{
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(c.id);
        // For a 64-byte block this is 209 bytes: the export comes after 128, and the remaining 81
        // are one more block and 17 bytes for the final.
        Bytes m = Message(3 * c.block + 17);
        uint8_t want[64];
        uint8_t n = HashData(c.id, m.data(), (uint32_t)m.size(), want);

        HashContext* a = nullptr;
        ASSERT_EQ(HashCreate(&a, nullptr, c.id), 0u);
        ASSERT_EQ(HashUpdate(a, m.data(), 2 * c.block), 0u);
        // Big enough for the largest state in the table, 64 bytes for SHA-384 and SHA-512.
        uint8_t state[64];
        uint32_t count = 0;
        ASSERT_EQ(HashExportState(a, state, &count), 0u);
        // The count is in bytes, not blocks or bits.
        EXPECT_EQ(count, 2 * c.block);

        // The exporting object goes on unchanged...
        ASSERT_EQ(HashUpdate(a, m.data() + 2 * c.block, (uint32_t)m.size() - 2 * c.block), 0u);
        uint8_t got[64];
        ASSERT_EQ(HashFinal(a, got), 0u);
        EXPECT_EQ(ToHex(got, n), ToHex(want, n));

        // ...and a new object continues from the state.
        HashContext* b = nullptr;
        ASSERT_EQ(HashCreate(&b, nullptr, c.id), 0u);
        // The count has to travel with the state. These hashes put the total message length into
        // their padding, so the right state with a wrong count would still end in a wrong digest.
        ASSERT_EQ(HashImportState(b, state, count), 0u);
        ASSERT_EQ(HashUpdate(b, m.data() + 2 * c.block, (uint32_t)m.size() - 2 * c.block), 0u);
        ASSERT_EQ(HashFinal(b, got), 0u);
        EXPECT_EQ(ToHex(got, n), ToHex(want, n));
        HashFree(a);
        HashFree(b);
    }
}

TEST(EarlierHash, ExportOffBoundaryRefusedAndObjectIntact)
{
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(c.id);
        // 100 bytes for a 64-byte block and 164 for a 128-byte one. Either way 36 bytes wait in
        // the object's buffer, which an exported state could not carry.
        Bytes m = Message(c.block + 36);
        uint8_t want[64];
        uint8_t n = HashData(c.id, m.data(), (uint32_t)m.size(), want);
        HashContext* h = nullptr;
        ASSERT_EQ(HashCreate(&h, nullptr, c.id), 0u);
        ASSERT_EQ(HashUpdate(h, m.data(), c.block + 36), 0u);
        uint8_t state[64];
        memset(state, 0xEE, sizeof state);
        // A marker no export would give for this message, so that the check after the refusal
        // shows the count was not written.
        uint32_t count = 0xABCD;
        EXPECT_EQ(HashExportState(h, state, &count), HASH_ERR_UNSUPPORTED);
        EXPECT_EQ(count, 0xABCDu);
        uint8_t got[64];
        // The final must still cover the 36 waiting bytes, so the refused export may neither drop
        // nor hash them.
        ASSERT_EQ(HashFinal(h, got), 0u);
        EXPECT_EQ(ToHex(got, n), ToHex(want, n));
        HashFree(h);
    }
}

TEST(EarlierHash, ImportOffBoundaryCountsZeroBytes)
{
    // An import of SHA-256's state after 64 bytes with the count 100 stands
    // for those 64 bytes and 36 zero bytes.
    Bytes m = Message(128);
    HashContext* h = nullptr;
    ASSERT_EQ(HashCreate(&h, nullptr, HASH_ALG_SHA256), 0u);
    ASSERT_EQ(HashUpdate(h, m.data(), 64), 0u);
    uint8_t state[32];
    uint32_t count = 0;
    ASSERT_EQ(HashExportState(h, state, &count), 0u);
    // The import goes into the object that made the export and replaces its count of 64 by 100,
    // which is 36 past the last block boundary.
    ASSERT_EQ(HashImportState(h, state, 100), 0u);
    // The message is taken up again at offset 100, where the count says it stands; 100 + 28 = 128
    // ends the second block.
    ASSERT_EQ(HashUpdate(h, m.data() + 100, 28), 0u);
    uint8_t got[32], want[32];
    ASSERT_EQ(HashFinal(h, got), 0u);
    Bytes zeroed = m;
    // The reference message has zeros at offsets 64 to 99, the range the import skipped.
    memset(zeroed.data() + 64, 0, 36);
    HashData(HASH_ALG_SHA256, zeroed.data(), 128, want);
    EXPECT_EQ(ToHex(got, 32), ToHex(want, 32));
    HashFree(h);
}

TEST(EarlierHash, CreateWithStateHasCountZeroAndSha384ExportsEightWords)
{
    uint8_t iv[64];
    HashContext* h = nullptr;
    ASSERT_EQ(HashCreate(&h, nullptr, HASH_ALG_SHA384), 0u);
    // Starts at 99 so that the 0 expected below must have been written by the export.
    uint32_t count = 99;
    ASSERT_EQ(HashExportState(h, iv, &count), 0u);
    EXPECT_EQ(count, 0u);
    // SHA-384's initial value, all eight words.
    EXPECT_EQ(ToHex(iv, 64),
              "cbbb9d5dc1059ed8629a292a367cd5079159015a3070dd17152fecd8f70e593967332667ffc00b318eb44a8768"
              "581511db0c2e0d64f98fa747b5481dbefa4fa4");
    HashFree(h);
    // The exported initial value is given back as the starting state. Since its count is 0, the
    // new object must hash like one created without a state.
    ASSERT_EQ(HashCreate(&h, iv, HASH_ALG_SHA384), 0u);
    ASSERT_EQ(HashExportState(h, iv, &count), 0u);
    EXPECT_EQ(count, 0u);
    // The final gives out only 48 of the 64 state bytes, so these buffers may be shorter than iv.
    uint8_t d[48], want[48];
    ASSERT_EQ(HashUpdate(h, (const uint8_t*)"abc", 3), 0u);
    ASSERT_EQ(HashFinal(h, d), 0u);
    HashData(HASH_ALG_SHA384, (const uint8_t*)"abc", 3, want);
    EXPECT_EQ(ToHex(d, 48), ToHex(want, 48));
    HashFree(h);
}

TEST(EarlierHash, DigestInfoPrefixes)
{
    // Room for the longest prefix here, 19 bytes. The buffer is reused for the shorter ones, so
    // each comparison covers just the returned length, and 0 means there is no prefix for that
    // hash.
    uint8_t out[19];
    EXPECT_EQ(DigestInfoPrefix(HASH_ALG_MD5, out), 18);
    EXPECT_EQ(ToHex(out, 18), "3020300c06082a864886f70d020505000410");
    EXPECT_EQ(DigestInfoPrefix(HASH_ALG_SHA1, out), 15);
    EXPECT_EQ(ToHex(out, 15), "3021300906052b0e03021a05000414");
    EXPECT_EQ(DigestInfoPrefix(HASH_ALG_SHA256, out), 19);
    EXPECT_EQ(ToHex(out, 19), "3031300d060960864801650304020105000420");
    EXPECT_EQ(DigestInfoPrefix(HASH_ALG_SHA384, out), 19);
    EXPECT_EQ(ToHex(out, 19), "3041300d060960864801650304020205000430");
    EXPECT_EQ(DigestInfoPrefix(HASH_ALG_SHA512, out), 19);
    EXPECT_EQ(ToHex(out, 19), "3051300d060960864801650304020305000440");
    EXPECT_EQ(DigestInfoPrefix(HASH_ALG_SM3, out), 0);
    EXPECT_EQ(DigestInfoPrefix(0x8000000Au, out), 0);
    // No length query: a null output is refused.
    EXPECT_EQ(DigestInfoPrefix(HASH_ALG_SHA1, nullptr), 0);
}

// One HMAC case. The key is kept as bytes because most of the keys are repeated values that are
// not text; the message is text.
struct HmacVector {
    HashId id;
    Bytes key;
    std::string message;
    const char* mac;
};

TEST(EarlierHmac, Rfc2202AndRfc4231)
{
    // Used with keys of 80 bytes for 64-byte blocks and of 131 bytes, which is longer than a
    // 128-byte block too, so that the key has to be hashed first.
    const std::string large = "Test Using Larger Than Block-Size Key - Hash Key First";
    const HmacVector kHmacs[] = {
        {HASH_ALG_MD5, Bytes(16, 0x0b), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {HASH_ALG_MD5, Text("Jefe"), "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {HASH_ALG_MD5, Bytes(80, 0xaa), large, "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {HASH_ALG_SHA1, Bytes(20, 0x0b), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {HASH_ALG_SHA1, Text("Jefe"), "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {HASH_ALG_SHA1, Bytes(80, 0xaa), large, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {HASH_ALG_SHA256, Bytes(20, 0x0b), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {HASH_ALG_SHA256, Text("Jefe"), "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {HASH_ALG_SHA256, Bytes(131, 0xaa), large,
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {HASH_ALG_SHA384, Bytes(20, 0x0b), "Hi There",
         "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6"},
        {HASH_ALG_SHA512, Bytes(20, 0x0b), "Hi There",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4"
         "be9d914eeb61f1702e696c203a126854"},
        {HASH_ALG_SHA512, Bytes(131, 0xaa), large,
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e52"
         "95e64f73f63f0aec8b915a985d786598"},
    };
    for (const HmacVector& v : kHmacs) {
        SCOPED_TRACE(v.mac);
        Bytes m = Text(v.message);
        uint8_t out[64];
        uint32_t len = 0;
        ASSERT_EQ(HmacCompute(v.id, v.key.data(), (uint32_t)v.key.size(), m.data(), (uint32_t)m.size(), out, &len), 0u);
        EXPECT_EQ(ToHex(out, len), v.mac);

        HmacContext* h = nullptr;
        ASSERT_EQ(HmacCreate(v.id, nullptr, v.key.data(), (uint32_t)v.key.size(), &h), 0u);
        // The message is split into 3 bytes, none, and the rest together with the final: "Hi
        // There" goes in as 3, 0 and 5. The empty update has a valid pointer and is accepted.
        ASSERT_EQ(HmacUpdate(h, m.data(), 3), 0u);
        ASSERT_EQ(HmacUpdate(h, m.data() + 3, 0), 0u);
        uint32_t len2 = 0;
        ASSERT_EQ(HmacUpdateFinal(h, m.data() + 3, (uint32_t)m.size() - 3, out, &len2), 0u);
        EXPECT_EQ(len2, len);
        EXPECT_EQ(ToHex(out, len2), v.mac);
        // One final per object: the contexts no longer hold the key.
        EXPECT_EQ(HmacFinal(h, out, &len2), CL_ERR_NOT_INITIALIZED);
        EXPECT_EQ(HmacUpdate(h, m.data(), 1), CL_ERR_NOT_INITIALIZED);
        // The object is spent after its final but is still owned by the caller and must be freed.
        EXPECT_EQ(HmacFree(h), 0u);
    }
}

TEST(EarlierHmac, EdgesAndRefusals)
{
    uint8_t out[64], want[64], keyDigest[64];
    uint32_t len = 0, wlen = 0;
    // A key longer than the block equals its digest as the key.
    Bytes key = Message(129);
    uint8_t kd = HashData(HASH_ALG_SHA384, key.data(), 129, keyDigest);
    ASSERT_EQ(HmacCompute(HASH_ALG_SHA384, key.data(), 129, (const uint8_t*)"m", 1, out, &len), 0u);
    ASSERT_EQ(HmacCompute(HASH_ALG_SHA384, keyDigest, kd, (const uint8_t*)"m", 1, want, &wlen), 0u);
    EXPECT_EQ(ToHex(out, len), ToHex(want, wlen));
    // The empty message: HMAC-SHA256 with an empty key over nothing.
    ASSERT_EQ(HmacCompute(HASH_ALG_SHA256, nullptr, 0, nullptr, 0, out, &len), 0u);
    EXPECT_EQ(ToHex(out, len), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
    // SM3 through HMAC: the object and the one call agree.
    HmacContext* h = nullptr;
    ASSERT_EQ(HmacCreate(HASH_ALG_SM3, nullptr, (const uint8_t*)"k", 1, &h), 0u);
    // The length output is optional in the object's final, unlike in HmacCompute, which refuses a
    // null one. The comparison below therefore names SM3's 32 bytes itself.
    ASSERT_EQ(HmacFinal(h, out, nullptr), 0u);
    HmacFree(h);
    ASSERT_EQ(HmacCompute(HASH_ALG_SM3, (const uint8_t*)"k", 1, nullptr, 0, want, &wlen), 0u);
    EXPECT_EQ(ToHex(out, 32), ToHex(want, wlen));

    // No size query: null outputs are refused, never written.
    EXPECT_EQ(HmacCompute(HASH_ALG_SHA1, (const uint8_t*)"k", 1, (const uint8_t*)"m", 1, nullptr, &len),
              HASH_ERR_ARGUMENT);
    EXPECT_EQ(HmacCompute(HASH_ALG_SHA1, (const uint8_t*)"k", 1, (const uint8_t*)"m", 1, out, nullptr),
              HASH_ERR_ARGUMENT);
    EXPECT_EQ(HmacCompute(0x8000000Au, (const uint8_t*)"k", 1, (const uint8_t*)"m", 1, out, &len),
              HASH_ERR_UNSUPPORTED);
    EXPECT_EQ(HmacCompute(HASH_ALG_MD5_SHA1, (const uint8_t*)"k", 1, (const uint8_t*)"m", 1, out, &len),
              HASH_ERR_UNSUPPORTED);
    EXPECT_EQ(HmacCreate(HASH_ALG_SHA1, nullptr, nullptr, 0, &h), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HmacCreate(HASH_ALG_SHA1, nullptr, (const uint8_t*)"k", 0, &h), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HmacCreate(HASH_ALG_SHA1, nullptr, (const uint8_t*)"k", 1, nullptr), CL_ERR_INVALID_PARAM);
    // h still holds the address of the freed object, and has to be null for the check after the
    // refused creates to mean anything.
    h = nullptr;
    EXPECT_EQ(HmacCreate(0x80000008u, nullptr, (const uint8_t*)"k", 1, &h), HASH_ERR_UNSUPPORTED);
    EXPECT_EQ(HmacCreate(HASH_ALG_RAW, nullptr, (const uint8_t*)"k", 1, &h), HASH_ERR_UNSUPPORTED);
    EXPECT_EQ(h, nullptr);
    // A live object for the next four refusals. It must come through them unused, since one final
    // ends an object.
    ASSERT_EQ(HmacCreate(HASH_ALG_SHA1, nullptr, (const uint8_t*)"k", 1, &h), 0u);
    EXPECT_EQ(HmacFinal(h, nullptr, &len), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HmacUpdateFinal(h, nullptr, 0, out, &len), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HmacUpdateFinal(h, (const uint8_t*)"m", 1, nullptr, &len), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HmacUpdate(h, nullptr, 0), CL_ERR_INVALID_PARAM);
    // The refusals fed nothing.
    ASSERT_EQ(HmacUpdateFinal(h, (const uint8_t*)"m", 1, out, &len), 0u);
    ASSERT_EQ(HmacCompute(HASH_ALG_SHA1, (const uint8_t*)"k", 1, (const uint8_t*)"m", 1, want, &wlen), 0u);
    EXPECT_EQ(ToHex(out, len), ToHex(want, wlen));
    HmacFree(h);
    // Freeing null succeeds here, while HashFree reports an argument error for it.
    EXPECT_EQ(HmacFree(nullptr), 0u);
}

}  // namespace
