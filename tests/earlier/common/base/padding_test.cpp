// Block padding of the earlier library: empty data in the PKCS#1-style
// types, the system generator's type 2 fill, the last-byte type 5 removal.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "common/base/padding.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes Add(const Bytes& data, PadType type, uint32_t target, ClErrorCode* rc = nullptr)
{
    uint32_t n = 0;
    ClErrorCode r = PadAdd(data.data(), static_cast<uint32_t>(data.size()), type, target, nullptr, &n);
    Bytes out(r == CL_OK ? n : 0);
    if (r == CL_OK)
        r = PadAdd(data.data(), static_cast<uint32_t>(data.size()), type, target, out.data(), &n);
    if (rc)
        *rc = r;
    return out;
}

TEST(EarlierPadding, BlockTypesPadEmptyData)
{
    struct Case {
        PadType type;
        uint32_t target;
        Bytes data;
        ClErrorCode rc;
        Bytes padded;
    } cases[] = {
        {PAD_PKCS1_TYPE1, 11, {}, CL_OK, {0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}},
        {PAD_TYPE9, 3, {}, CL_OK, {0, 9, 0}},
        {PAD_PKCS1_TYPE1, 3, {}, CL_OK, {0, 1, 0}},
        {PAD_PKCS1_TYPE1, 4, {0x41}, CL_OK, {0, 1, 0, 0x41}},
        {PAD_PKCS1_TYPE1, 2, {}, CL_ERR_INVALID_PARAM, {}},
        {PAD_PKCS1_TYPE1, 4, {1, 2}, CL_ERR_INVALID_PARAM, {}},   // over target - 3
        {PAD_PKCS1_TYPE2, 2, {}, CL_ERR_INVALID_PARAM, {}},
        {PAD_PKCS5, 16, {}, CL_OK, Bytes(16, 16)},
        {PAD_PKCS5, 256, {1}, CL_ERR_INVALID_PARAM, {}},           // a pad byte of 0 no reader takes
        {PAD_ISO7816, 8, {}, CL_OK, {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {PAD_ZERO, 4, {7}, CL_OK, {0, 0, 0, 7}},
    };
    int i = 0;
    for (const Case& c : cases) {
        ClErrorCode rc;
        Bytes out = Add(c.data, c.type, c.target, &rc);
        EXPECT_EQ(rc, c.rc) << "case " << i;
        if (rc == CL_OK) {
            EXPECT_EQ(out, c.padded) << "case " << i;
        }
        ++i;
    }
}

// The fill a C library generator seeded with seconds + a counter makes.
Bytes SeededFill(unsigned seed, size_t n)
{
    srand(seed);
    Bytes fill;
    while (fill.size() < n) {
        int b = static_cast<int>(rand() * (255.0 / 32767));
        if (b)
            fill.push_back(static_cast<uint8_t>(b));
    }
    return fill;
}

TEST(EarlierPadding, RandomFillIsFreshEveryTime)
{
    // Two fills within the same second (the time-seeded fill gave the same
    // bytes for the same second and count).
    std::vector<Bytes> fills;
    for (int i = 0; i < 8; ++i) {
        ClErrorCode rc;
        Bytes out = Add(Bytes(2, 0x5A), PAD_PKCS1_TYPE2, 64, &rc);
        ASSERT_EQ(rc, CL_OK);
        ASSERT_EQ(out.size(), 64u);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 2);
        EXPECT_EQ(out[61], 0);
        for (size_t k = 2; k < 61; ++k)
            EXPECT_NE(out[k], 0) << k;
        fills.push_back(Bytes(out.begin() + 2, out.begin() + 61));
    }
    for (size_t a = 0; a < fills.size(); ++a)
        for (size_t b = a + 1; b < fills.size(); ++b)
            EXPECT_NE(fills[a], fills[b]);
    // None is what a generator seeded from the clock would give.
    const unsigned now = static_cast<unsigned>(time(nullptr));
    for (unsigned seed = now - 5; seed < now + 50; ++seed) {
        const Bytes predicted = SeededFill(seed, 59);
        for (const Bytes& f : fills)
            EXPECT_NE(f, predicted) << seed;
    }
    // What PKCS#1 removal accepts.
    Bytes out = Add(Bytes(2, 0x5A), PAD_PKCS1_TYPE2, 64);
    Bytes data(64);
    uint32_t n = static_cast<uint32_t>(data.size());
    EXPECT_EQ(PadRemove(out.data(), 64, PAD_PKCS1_TYPE2, 64, data.data(), &n), CL_OK);
    EXPECT_EQ(n, 2u);
}

TEST(EarlierPadding, Pkcs5RemovalReadsTheLastByte)
{
    struct Case {
        uint8_t before1, before2, last;
        ClErrorCode rc;
        uint32_t kept;
    } cases[] = {
        {3, 3, 3, CL_OK, 13},
        {0xAA, 0x00, 3, CL_OK, 13},     // the other pad bytes are not compared
        {5, 5, 1, CL_OK, 15},
        {16, 16, 16, CL_OK, 0},
        {1, 1, 0, CL_ERR_BAD_DATA, 0},
        {1, 1, 17, CL_ERR_BAD_DATA, 0},
    };
    for (const Case& c : cases) {
        Bytes block(16, 0x41);
        block[13] = c.before1;
        block[14] = c.before2;
        block[15] = c.last;
        Bytes out(16);
        uint32_t n = 16;
        EXPECT_EQ(PadRemove(block.data(), 16, PAD_PKCS5, 16, out.data(), &n), c.rc) << int(c.last);
        if (c.rc == CL_OK) {
            EXPECT_EQ(n, c.kept);
        }
    }
    uint32_t n = 16;
    Bytes out(16);
    EXPECT_EQ(PadRemove(Bytes(15, 1).data(), 15, PAD_PKCS5, 16, out.data(), &n), CL_ERR_INVALID_PARAM);
}

} // namespace
