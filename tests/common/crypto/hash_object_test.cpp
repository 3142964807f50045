// Hash objects: state formats checked through padded blocks fed raw,
// export and import at block boundaries, the refusals that keep a state
// exact, raw digests, and the ids that only carry sizes.
#include <gtest/gtest.h>

#include "common/crypto/hash_object.h"
#include "common/crypto/sha3.h"
#include "tests/common/crypto/hash_support.h"

using namespace hashtest;

namespace {

// Ties a hash object to a scope: the constructor creates it, the destructor frees it, so a test
// that returns early through an ASSERT still releases it. h is the sole handle, so keep an Obj as
// a named local: a copy would share h and both destructors would free it.
struct Obj {
    HashContext* h = nullptr;
    // A null state starts the algorithm from its own initial value, anything else replaces that
    // value. EXPECT is used because a constructor can't hold an ASSERT, so after a failed create
    // the test body still runs on.
    explicit Obj(HashId id, const uint8_t* state = nullptr) { EXPECT_EQ(HashCreate(&h, state, id), 0u) << id; }
    ~Obj()
    {
        if (h)
            HashFree(h);
    }
    // An empty vector may hand out a null pointer, and HashUpdate refuses null even for length 0,
    // so empty messages make no call at all. The ASSERT leaves only Feed, not the calling test.
    void Feed(const Bytes& m)
    {
        if (!m.empty()) {
            ASSERT_EQ(HashUpdate(h, m.data(), (uint32_t)m.size()), 0u);
        }
    }
    // Sizes the buffer from the object itself, so one helper serves digests of 16 to 64 bytes. It
    // finishes the object: a second Final or a further Feed is refused until a state is imported.
    Bytes Final()
    {
        uint32_t d = 0;
        HashGetSizes(h, nullptr, nullptr, &d);
        Bytes md(d);
        EXPECT_EQ(HashFinal(h, md.data()), 0u);
        return md;
    }
};

// Reference value from a fresh object that never exports or imports. It comes from the same
// implementation, so a match shows that two paths agree, not that the digest is correct in itself.
Bytes Digest(HashId id, const Bytes& m)
{
    Obj o(id);
    o.Feed(m);
    return o.Final();
}

// Half-open range: byte from is included, byte to is not. Callers keep from <= to <= b.size().
Bytes Slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

/* "abc" padded into one block as each algorithm pads its last block. */
Bytes PaddedAbc(const Alg& a)
{
    Bytes b = Text("abc");
    if (a.state == 200) {  // SHA-3 and Keccak: one rate, padding byte, ..., 80
        b.resize(a.block, 0);
        // Index 3 is the first byte after "abc". The comparison relies on the Keccak ids being
        // numbered from HASH_ALG_KECCAK_224 upwards, with the SHA-3 ids below it.
        b[3] = (a.id >= HASH_ALG_KECCAK_224) ? 0x01 : 0x06;
        b[a.block - 1] |= 0x80;
        return b;
    }
    b.push_back(0x80);
    // The 128-byte-block algorithms, SHA-384 and SHA-512, end in a 16-byte length field, the
    // others in an 8-byte one. The zero fill below also covers the upper half of the long field,
    // so the loop needs to write just 8 bytes.
    size_t lenBytes = a.block == 128 ? 16 : 8;
    b.resize(a.block, 0);
    // The field counts bits, not bytes: 3 x 8 = 24, or 0x18. With a 64-byte block MD5 gets 0x18 at
    // index 56 (low byte first) and SHA-256 at index 63 (low byte last).
    uint64_t bits = 24;
    bool littleEndian = a.id == HASH_ALG_MD5 || a.id == HASH_ALG_RIPEMD160;
    for (int i = 0; i < 8; i++) {
        uint8_t v = (uint8_t)(bits >> (8 * i));
        if (littleEndian)
            b[a.block - lenBytes + i] = v;
        else
            b[a.block - 1 - i] = v;
    }
    return b;
}

// With the padding already in the data, compressing this one block is all that finishing "abc"
// would do, so the exported state must begin with the digest. That pins the byte order of each
// state format without calling HashFinal on the exporting object.
TEST(HashState, PaddedBlockFedRawExportsTheDigest)
{
    for (const Alg& a : DigestAlgs()) {
        Obj o(a.id);
        o.Feed(PaddedAbc(a));
        Bytes state(a.state);
        uint32_t count = 0;
        ASSERT_EQ(HashExportState(o.h, state.data(), &count), 0u) << a.id;
        // The count covers what was fed, padding included: a whole block, not the 3 bytes of the
        // message.
        EXPECT_EQ(count, a.block) << a.id;
        // The state can be longer than the digest, as with 64 against 48 bytes for SHA-384 or 200
        // against 32 for SHA3-256, so just the head is compared.
        EXPECT_EQ(Hex(Slice(state, 0, a.digest)), Hex(Digest(a.id, Text("abc")))) << a.id;
    }
}

TEST(HashState, KeccakPermutationOfZeros)
{
    Obj o(HASH_ALG_SHA3_256);
    // 136 is the SHA3-256 rate. Absorbing zeros into an all-zero state leaves it zero, so the
    // export shows exactly one permutation of zeros, including the 64 capacity bytes that no
    // digest reveals.
    o.Feed(Bytes(136, 0));
    Bytes state(200);
    uint32_t count = 0;
    ASSERT_EQ(HashExportState(o.h, state.data(), &count), 0u);
    EXPECT_EQ(count, 136u);
    EXPECT_EQ(Hex(state),
              "e7dde140798f25f18a47c033f9ccd584eea95aa61e2698d54d49806f304715bd57d05362054e288bd46f8e7f2da497ff"
              "c44746a4a0e5fe90762e19d60cda5b8c9c05191bf7a630ad64fc8fd0b75a933035d617233fa95aeb0321710d26e6a6a9"
              "5f55cfdb167ca58126c84703cd31b8439f56a5111a2ff20161aed9215a63e505f270c98cf2febe641166c47b95703661"
              "cb0ed04f555a7cb8c832cf1c8ae83e8c14263aae22790c94e409c5a224f94118c26504e72635f5163ba1307fe944f675"
              "49a2ec5c7bfff1ea");
    uint64_t lanes[25] = {0};
    // Runs the permutation directly on the same input. Lane 0 is 0xF1258F7940E1DDE7 while the
    // export above starts e7dde140798f25f1, which shows that lanes are exported low byte first.
    KeccakF1600(lanes);
    EXPECT_EQ(lanes[0], 0xF1258F7940E1DDE7ull);
}

TEST(HashState, ExportedAtABoundaryAndFinishedElsewhere)
{
    std::mt19937 rng(20261219);
    for (const Alg& a : DigestAlgs()) {
        // Three whole blocks and a 5-byte tail: with a 64-byte block that is 197 bytes, cut at 0,
        // 64 and 128. Whatever the cut, data remains for both a full block and a partial one.
        Bytes m = RandomBytes(rng, 3 * a.block + 5);
        Bytes want = Digest(a.id, m);
        for (size_t cut : {(size_t)0, (size_t)a.block, (size_t)2 * a.block}) {
            Obj first(a.id);
            first.Feed(Slice(m, 0, cut));
            Bytes state(a.state, 0xCC);
            // Starts at 1 so that the export at cut 0 has to write the 0 that is expected.
            uint32_t count = 1;
            ASSERT_EQ(HashExportState(first.h, state.data(), &count), 0u) << a.id << " at " << cut;
            EXPECT_EQ(count, cut) << a.id;

            Obj second(a.id);
            // The count must travel with the state: algorithms that pad with the message length
            // would otherwise finish with the length of the remainder alone.
            ASSERT_EQ(HashImportState(second.h, state.data(), count), 0u) << a.id;
            second.Feed(Slice(m, cut, m.size()));
            EXPECT_EQ(Hex(second.Final()), Hex(want)) << a.id << " imported at " << cut;

            // The exporting object goes on from the state it handed out.
            first.Feed(Slice(m, cut, m.size()));
            EXPECT_EQ(Hex(first.Final()), Hex(want)) << a.id << " after export at " << cut;

            // A state given at creation counts 0 bytes.
            Obj third(a.id, state.data());
            Bytes again(a.state);
            uint32_t c = 1;
            ASSERT_EQ(HashExportState(third.h, again.data(), &c), 0u);
            EXPECT_EQ(c, 0u) << a.id;
            EXPECT_EQ(Hex(again), Hex(state)) << a.id;
        }
    }
}

TEST(HashState, ExportOffABoundaryIsRefusedAndChangesNothing)
{
    std::mt19937 rng(5);
    for (const Alg& a : DigestAlgs()) {
        // SM3 accepts an export off a boundary; Sm3ExportStandsAtTheLastWholeBlock covers what it
        // does.
        if (a.id == HASH_ALG_SM3)
            continue;
        // None of these lengths is a multiple of a block size in the table. They leave one byte
        // buffered, one byte missing, and a tail behind one or more whole blocks.
        for (size_t len : {(size_t)1, (size_t)a.block - 1, (size_t)a.block + 5, (size_t)100}) {
            Bytes m = RandomBytes(rng, len);
            Obj o(a.id);
            o.Feed(m);
            Bytes state(a.state, 0xCC);
            // The 7 and the 0xCC fill are markers: a refusal that wrote a count or part of a state
            // would disturb them.
            uint32_t count = 7;
            EXPECT_EQ(HashExportState(o.h, state.data(), &count), CL_ERR_BAD_LENGTH) << a.id << " " << len;
            EXPECT_EQ(count, 7u);
            EXPECT_EQ(Hex(state), Hex(Bytes(a.state, 0xCC)));
            // Finishing after the refusal proves that the buffered tail and the running length
            // both survived it.
            EXPECT_EQ(Hex(o.Final()), Hex(Digest(a.id, m))) << a.id << " " << len;
        }
    }
}

TEST(HashState, Sm3ExportStandsAtTheLastWholeBlock)
{
    std::mt19937 rng(9);
    Bytes m = RandomBytes(rng, 100);
    // Reference object stopped exactly on the boundary: 100 bytes are one block of 64 and 36 more,
    // so both exports should show the state after byte 64.
    Obj whole(HASH_ALG_SM3);
    whole.Feed(Slice(m, 0, 64));
    Bytes at64(32);
    uint32_t c64 = 0;
    ASSERT_EQ(HashExportState(whole.h, at64.data(), &c64), 0u);

    Obj o(HASH_ALG_SM3);
    o.Feed(m);
    Bytes state(32);
    uint32_t count = 0;
    ASSERT_EQ(HashExportState(o.h, state.data(), &count), 0u);
    EXPECT_EQ(count, 64u);
    EXPECT_EQ(Hex(state), Hex(at64));
    // The object dropped the 36 buffered bytes with the export.
    EXPECT_EQ(Hex(o.Final()), Hex(Digest(HASH_ALG_SM3, Slice(m, 0, 64))));
}

TEST(HashState, CountsOf4GiBAndMoreAreRefusedWhereThePaddingCarriesThem)
{
    for (const Alg& a : DigestAlgs()) {
        Bytes iv(a.state, 0x5A);
        Bytes blk(a.block, 0x33);
        // Unsigned wrap gives 2^32 minus the block: 0xFFFFFFC0 for 64, 0xFFFFFF80 for 128. With a
        // SHA-3 rate the result need not be a multiple of the rate (for 144 the remainder is 112),
        // which their import accepts.
        const uint32_t top = 0u - a.block;  // the last whole-block count below 2^32
        Obj o(a.id);
        // Importing a count near the limit saves hashing 4 GiB. For a 64-byte block it starts at
        // 0xFFFFFF80, the first block brings it to 0xFFFFFFC0, and the second to exactly 2^32.
        ASSERT_EQ(HashImportState(o.h, iv.data(), top - a.block), 0u) << a.id;
        o.Feed(blk);
        Bytes state(a.state);
        uint32_t count = 0;
        ASSERT_EQ(HashExportState(o.h, state.data(), &count), 0u) << a.id;
        EXPECT_EQ(count, top) << a.id;

        // The twin resumes from the state and count just exported and then takes the same block,
        // so it differs from o only in not being asked for the export past the limit.
        Obj twin(a.id);
        ASSERT_EQ(HashImportState(twin.h, state.data(), top), 0u);
        o.Feed(blk);
        twin.Feed(blk);
        Bytes after(a.state);
        // A nonzero marker, so a wrapped count of 0 can be told from a count left unwritten.
        count = 5;
        if (a.state == 200) {
            // SHA-3 and Keccak carry no length: the count wraps.
            EXPECT_EQ(HashExportState(o.h, after.data(), &count), 0u) << a.id;
            EXPECT_EQ(count, 0u) << a.id;
        } else {
            EXPECT_EQ(HashExportState(o.h, after.data(), &count), CL_ERR_BAD_LENGTH) << a.id;
            EXPECT_EQ(count, 5u);
        }
        // Refused or not, the object finishes as its twin that never exported.
        EXPECT_EQ(Hex(o.Final()), Hex(twin.Final())) << a.id;
    }
}

TEST(HashState, ImportCountsMustBeWholeBlocksWhereThePaddingCarriesThem)
{
    std::mt19937 rng(11);
    for (const Alg& a : DigestAlgs()) {
        Bytes m = RandomBytes(rng, a.block);
        Obj o(a.id);
        o.Feed(m);
        Bytes iv(a.state, 0x77);
        // No entry is a whole number of blocks for an algorithm in the table. With 64-byte blocks,
        // block + 36 is 100 as well, so that value is simply tried twice.
        for (uint32_t count : {1u, a.block - 1, a.block + 36, 100u}) {
            ClErrorCode rc = HashImportState(o.h, iv.data(), count);
            if (a.state == 200) {
                EXPECT_EQ(rc, 0u) << a.id << " " << count;
            } else {
                EXPECT_EQ(rc, CL_ERR_BAD_LENGTH) << a.id << " " << count;
            }
        }
        // The four refused imports must leave the block fed earlier in place. SHA-3 and Keccak are
        // left out because their imports succeeded and replaced the state.
        if (a.state != 200) {
            EXPECT_EQ(Hex(o.Final()), Hex(Digest(a.id, m))) << a.id;
        }
    }
}

TEST(HashState, Sha384ExportsAllEightWords)
{
    Obj o(HASH_ALG_SHA384);
    Bytes state(64, 0xCC);
    // A fresh object stands at a boundary, so it can be exported before any data. The computing
    // ids accept a null count, unlike HASH_ALG_RAW.
    ASSERT_EQ(HashExportState(o.h, state.data(), nullptr), 0u);
    // SHA-384's initial value, H6 and H7 included.
    EXPECT_EQ(Hex(Slice(state, 48, 64)), "db0c2e0d64f98fa747b5481dbefa4fa4");
    // The digest drops the last 16 bytes of the state, yet a resumed message needs them. Finishing
    // here also shows that the export left the object usable, with OpenSSL's empty-message digest
    // as the measure.
    Bytes md = o.Final();
    EXPECT_EQ(md.size(), 48u);
    EXPECT_EQ(Hex(md), Hex(OsslDigest("SHA384", {})));
}

TEST(HashState, FinishedObjectsGiveNothingMoreUntilImported)
{
    for (const Alg& a : DigestAlgs()) {
        Obj o(a.id);
        Bytes state(a.state);
        // Taken before any data, so this is the algorithm's initial state; importing it later acts
        // as a reset.
        ASSERT_EQ(HashExportState(o.h, state.data(), nullptr), 0u);
        o.Feed(Text("abc"));
        o.Final();
        Bytes md(a.digest), s2(a.state);
        const uint8_t x = 1;
        EXPECT_EQ(HashUpdate(o.h, &x, 1), CL_ERR_NOT_INITIALIZED) << a.id;
        EXPECT_EQ(HashFinal(o.h, md.data()), CL_ERR_NOT_INITIALIZED) << a.id;
        EXPECT_EQ(HashExportState(o.h, s2.data(), nullptr), CL_ERR_NOT_INITIALIZED) << a.id;
        // Import is the one call here that revives a finished object. The count of 0 matches the
        // initial state, so the next digest is that of "abc" alone.
        ASSERT_EQ(HashImportState(o.h, state.data(), 0), 0u);
        o.Feed(Text("abc"));
        EXPECT_EQ(Hex(o.Final()), Hex(Digest(a.id, Text("abc")))) << a.id;
    }
}

TEST(HashRaw, HoldsACallersDigest)
{
    // A state pointer is accepted at creation but sets no digest: the sizes below are still 0.
    // They start at 1 so that those zeros have to be written.
    Obj o(HASH_ALG_RAW, reinterpret_cast<const uint8_t*>("ignored"));
    uint32_t b = 0, s = 1, d = 1;
    ASSERT_EQ(HashGetSizes(o.h, &b, &s, &d), 0u);
    EXPECT_EQ(b, 64u);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(d, 0u);

    Bytes big(509, 0x42);
    // 508 bytes is the longest digest held. One more is refused both while the object is empty and
    // when it is full, and the reported sizes follow what was last imported.
    EXPECT_EQ(HashImportState(o.h, big.data(), 509), CL_ERR_BAD_LENGTH);
    ASSERT_EQ(HashImportState(o.h, big.data(), 508), 0u);
    ASSERT_EQ(HashGetSizes(o.h, &b, &s, &d), 0u);
    EXPECT_EQ(s, 508u);
    EXPECT_EQ(d, 508u);
    EXPECT_EQ(HashImportState(o.h, big.data(), 509), CL_ERR_BAD_LENGTH);
    ASSERT_EQ(HashGetSizes(o.h, nullptr, &s, nullptr), 0u);
    EXPECT_EQ(s, 508u);  // unchanged by the refusal

    std::mt19937 rng(3);
    Bytes md = RandomBytes(rng, 32);
    // The 32-byte digest replaces the 508-byte one entirely, as the exported size shows.
    ASSERT_EQ(HashImportState(o.h, md.data(), 32), 0u);
    // A short capacity: the size is reported and nothing written.
    Bytes out(32, 0xCC);
    uint32_t count = 16;
    EXPECT_EQ(HashExportState(o.h, out.data(), &count), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 32u);
    EXPECT_EQ(Hex(out), Hex(Bytes(32, 0xCC)));
    count = 32;
    ASSERT_EQ(HashExportState(o.h, out.data(), &count), 0u);
    EXPECT_EQ(count, 32u);
    EXPECT_EQ(Hex(out), Hex(md));
    // For a raw object count carries the capacity in and the size out, so it can't be null even
    // though the buffer is large enough.
    EXPECT_EQ(HashExportState(o.h, out.data(), nullptr), CL_ERR_INVALID_PARAM);

    const uint8_t x = 0;
    // Nothing can be hashed into a raw object: an update of no bytes passes, one of a single byte
    // is refused.
    EXPECT_EQ(HashUpdate(o.h, &x, 0), 0u);
    EXPECT_EQ(HashUpdate(o.h, &x, 1), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashFinal(o.h, out.data()), CL_ERR_INVALID_PARAM);
}

TEST(HashMd5Sha1, CarriesSizesOnly)
{
    Obj o(HASH_ALG_MD5_SHA1);
    uint32_t b = 0, s = 0, d = 0;
    ASSERT_EQ(HashGetSizes(o.h, &b, &s, &d), 0u);
    EXPECT_EQ(b, 64u);
    // An MD5 digest of 16 bytes and a SHA-1 digest of 20 together.
    EXPECT_EQ(s, 36u);
    EXPECT_EQ(d, 36u);
    uint8_t buf[64] = {0};
    // Room for more than the 36 bytes reported, so the export is refused because of the id and not
    // for lack of space.
    uint32_t count = 64;
    EXPECT_EQ(HashUpdate(o.h, buf, 1), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashFinal(o.h, buf), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashExportState(o.h, buf, &count), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashImportState(o.h, buf, 0), CL_ERR_INVALID_PARAM);
    // A non-null marker that is never dereferenced. Creation with a state must fail and leave it
    // alone, though creation without one succeeded above.
    HashContext* h = reinterpret_cast<HashContext*>(1);
    EXPECT_EQ(HashCreate(&h, buf, HASH_ALG_MD5_SHA1), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(h, reinterpret_cast<HashContext*>(1));
}

TEST(HashObject, Arguments)
{
    HashContext* h = reinterpret_cast<HashContext*>(1);
    EXPECT_EQ(HashCreate(nullptr, nullptr, HASH_ALG_SHA256), CL_ERR_INVALID_PARAM);
    // An id that can't be created must leave the output pointer as it was, so a caller's handle is
    // not overwritten on failure.
    for (HashId bad : {HASH_ALG_NONE, 0x80000011u, 0x800000FEu}) {
        EXPECT_EQ(HashCreate(&h, nullptr, bad), CL_ERR_INVALID_PARAM) << bad;
        EXPECT_EQ(h, reinterpret_cast<HashContext*>(1));
    }
    EXPECT_EQ(HashFree(nullptr), CL_ERR_INVALID_PARAM);

    Obj o(HASH_ALG_SHA256);
    uint8_t buf[200];
    uint32_t count = 0, id = 0;
    EXPECT_EQ(HashUpdate(nullptr, buf, 1), CL_ERR_INVALID_PARAM);
    // Null data is refused even at length 0, while the next call shows that a valid pointer with
    // length 0 is accepted. Callers holding an empty buffer depend on this difference.
    EXPECT_EQ(HashUpdate(o.h, nullptr, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashUpdate(o.h, buf, 0), 0u);
    EXPECT_EQ(HashFinal(nullptr, buf), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashFinal(o.h, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashExportState(nullptr, buf, &count), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashExportState(o.h, nullptr, &count), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashImportState(nullptr, buf, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashImportState(o.h, nullptr, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashGetSizes(nullptr, &count, nullptr, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashGetId(nullptr, &id), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HashGetId(o.h, nullptr), CL_ERR_INVALID_PARAM);
    ASSERT_EQ(HashGetId(o.h, &id), 0u);
    EXPECT_EQ(id, HASH_ALG_SHA256);
    // None of the refusals touched the object.
    o.Feed(Text("abc"));
    EXPECT_EQ(Hex(o.Final()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(HashObject, KeccakDiffersFromSha3OnlyInThePaddingByte)
{
    // The same empty-message block with the other padding byte, fed raw.
    struct {
        HashId sha3, keccak;
    } pairs[] = {{HASH_ALG_SHA3_224, HASH_ALG_KECCAK_224}, {HASH_ALG_SHA3_256, HASH_ALG_KECCAK_256},
                 {HASH_ALG_SHA3_384, HASH_ALG_KECCAK_384}, {HASH_ALG_SHA3_512, HASH_ALG_KECCAK_512}};
    for (const auto& pair : pairs) {
        // Both ids of a pair share rate and digest length, so the SHA-3 entry sizes the block for
        // both. The lookup can't give null, as each id used is in DigestAlgs.
        const Alg* sha3 = FindById(pair.sha3);
        Bytes block(sha3->block, 0);
        block[0] = 0x01;
        block.back() |= 0x80;
        // The SHA-3 object absorbs the block as plain data and is never finished, so its own
        // padding byte 0x06 stays out and the state head must equal the Keccak digest of the empty
        // message.
        Obj o(pair.sha3);
        o.Feed(block);
        Bytes state(200);
        ASSERT_EQ(HashExportState(o.h, state.data(), nullptr), 0u);
        EXPECT_EQ(Hex(Slice(state, 0, sha3->digest)), Hex(Digest(pair.keccak, {})));
        // Guards against both ids sharing one padding, which the comparison above would not
        // reveal.
        EXPECT_NE(Hex(Digest(pair.sha3, {})), Hex(Digest(pair.keccak, {})));
    }
}

}  // namespace
