// SM3 on its own: the standard's examples, padding at the 55/56-byte
// edge, pieces of any size, OpenSSL's SM3 in this process, and the state
// functions that the SM2 code keeps.
#include <gtest/gtest.h>

#include "common/crypto/sm3.h"
#include "tests/common/crypto/hash_support.h"

using namespace hashtest;

namespace {

Bytes Sm3(const Bytes& m)
{
    Sm3Context c;
    Sm3Init(&c);
    Sm3Update(&c, m.data(), (uint32_t)m.size());
    Bytes md(32);
    Sm3Final(&c, md.data());
    return md;
}

TEST(Sm3, StandardExamples)
{
    Bytes abcd16;
    for (int i = 0; i < 16; i++)
        abcd16.insert(abcd16.end(), {'a', 'b', 'c', 'd'});
    EXPECT_EQ(Hex(Sm3(Text("abc"))), "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0");
    EXPECT_EQ(Hex(Sm3(abcd16)), "debe9ff92275b8a138604889c18e5a4d6fdb70e5387e5765293dcba39c0c5732");
    EXPECT_EQ(Hex(Sm3({})), "1ab21d8355cfa17f8e61194831e81a8f22bec8c728fefb747ed035eb5082aa2b");
}

TEST(Sm3, EqualsOpensslAtEveryLengthAndInPieces)
{
    const unsigned seed = 3;
    std::mt19937 rng(seed);
    for (size_t len = 0; len <= 200; len++) {
        Bytes m = RandomBytes(rng, len);
        Bytes want = OsslDigest("SM3", m);
        EXPECT_EQ(Hex(Sm3(m)), Hex(want)) << len << " seed " << seed;  // 55 and 56 among them
        for (const auto& p : Pieces()) {
            Sm3Context c;
            Sm3Init(&c);
            FeedInPieces(m, p, [&](const uint8_t* d, uint32_t n) { Sm3Update(&c, d, n); });
            Bytes md(32);
            Sm3Final(&c, md.data());
            EXPECT_EQ(Hex(md), Hex(want)) << len << " pieces of " << p[0];
        }
    }
}

TEST(Sm3, ContextLayoutIsKept)
{
    EXPECT_EQ(sizeof(Sm3Context), 104u);
}

TEST(Sm3, StateStandsAtWholeBlocks)
{
    std::mt19937 rng(4);
    Bytes m = RandomBytes(rng, 100);
    Sm3Context c;
    Sm3Init(&c);
    Sm3Update(&c, m.data(), 64);
    uint32_t afterFirst[8];
    memcpy(afterFirst, c.digest, sizeof(afterFirst));
    Sm3Update(&c, m.data() + 64, 36);
    EXPECT_EQ(c.blocks, 1u);
    EXPECT_EQ(c.buffered, 36u);

    uint8_t state[32];
    uint32_t count = 0;
    Sm3ExportState(&c, state, &count);
    EXPECT_EQ(count, 64u);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ((uint32_t)state[4 * i] << 24 | state[4 * i + 1] << 16 | state[4 * i + 2] << 8 | state[4 * i + 3],
                  afterFirst[i]);
    // Export starts the context afresh.
    Sm3Context fresh;
    Sm3Init(&fresh);
    EXPECT_EQ(memcmp(&c, &fresh, sizeof(c)), 0);

    Sm3ImportState(&c, state, 100);
    EXPECT_EQ(c.blocks, 1u);
    EXPECT_EQ(c.buffered, 0u);
    EXPECT_EQ(memcmp(c.digest, afterFirst, sizeof(afterFirst)), 0);
    Sm3Update(&c, m.data() + 64, 36);
    Bytes md(32);
    Sm3Final(&c, md.data());
    EXPECT_EQ(Hex(md), Hex(Sm3(m)));
    // The finished context holds the digest as its chaining value, its buffer wiped.
    for (uint8_t b : c.block)
        ASSERT_EQ(b, 0);
}

}  // namespace
