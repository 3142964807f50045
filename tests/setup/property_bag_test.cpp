// The property bag: capacity limits, replacement, merging with roll-back,
// and serialized records that must be refused.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "setup/property_bag.h"
#include "setup/setup_context.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Lays out one serialized record: the tag in two bytes and the length in four, both low byte
// first, then the value. The length is passed apart from the value so that a test can build a
// record whose header lies about its size. Record(2, {9}, 1) gives 02 00 01 00 00 00 09, seven
// bytes.
Bytes Record(uint16_t tag, const Bytes& value, uint32_t length)
{
    Bytes r;
    r.push_back((uint8_t)tag);
    r.push_back((uint8_t)(tag >> 8));
    for (int i = 0; i < 4; ++i)
        r.push_back((uint8_t)(length >> (8 * i)));
    for (uint8_t b : value)
        r.push_back(b);
    return r;
}

// Takes a byte-for-byte snapshot in two calls: Save with a null buffer succeeds and reports the
// size in n, then the second call fills a buffer of that size. Comparing snapshots taken before
// and after a refused call shows that it changed nothing.
Bytes Saved(CPropertyBag& bag)
{
    uint32_t n = 0;
    EXPECT_EQ(bag.Save(nullptr, &n), 0u);
    Bytes out(n);
    EXPECT_EQ(bag.Save(out.data(), &n), 0u);
    return out;
}

TEST(PropertyBag, DwordRoundTripAndShortBuffer)
{
    CPropertyBag bag(2048);
    EXPECT_EQ(bag.SetDword(PROPBAG_TAG_MAIN_WINDOW, 0x12345678), 0u);
    EXPECT_EQ(bag.GetDword(PROPBAG_TAG_MAIN_WINDOW, 0), 0x12345678u);
    uint8_t small[2];
    uint32_t len = sizeof(small);
    // A short buffer is an error, yet len is still raised from 2 to the 4 bytes needed, so a
    // caller can allocate and ask again. A null buffer, below, is a plain size query and succeeds
    // even with len at 0.
    EXPECT_EQ(bag.Get(PROPBAG_TAG_MAIN_WINDOW, small, &len), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 4u);
    len = 0;
    EXPECT_EQ(bag.Get(PROPBAG_TAG_MAIN_WINDOW, nullptr, &len), 0u);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(bag.Get(7, nullptr, &len), CL_ERR_NOT_FOUND);
    EXPECT_EQ(bag.Get(PROPBAG_TAG_MAIN_WINDOW, small, nullptr), CL_ERR_INVALID_PARAM);
}

TEST(PropertyBag, TwoByteRecordGivesDefault)
{
    CPropertyBag bag(64);
    uint16_t v = 7;
    ASSERT_EQ(bag.Set(3, &v, 2), 0u);
    // The stored value has two bytes, not four, so GetDword answers the default 99 instead of
    // widening the 7.
    EXPECT_EQ(bag.GetDword(3, 99), 99u);
}

TEST(PropertyBag, ReplaceAndRemove)
{
    CPropertyBag bag(2048);
    EXPECT_EQ(bag.SetDword(5, 1), 0u);
    EXPECT_EQ(bag.SetDword(6, 2), 0u);
    EXPECT_EQ(bag.SetDword(5, 3), 0u);
    // A DWORD record takes 6 bytes of header and 4 of value. Two tags make 20; had the second Set
    // of tag 5 been appended, this would be 30.
    EXPECT_EQ(bag.GetUsed(), 20u);  // still one record per tag
    EXPECT_EQ(bag.GetDword(5, 0), 3u);
    EXPECT_EQ(bag.GetDword(6, 0), 2u);
    // A null value of length 0 removes the record, and fails when there is none to remove. The
    // pointer makes the difference: a non-null value of length 0 asks for an empty record, which
    // still needs room for its header.
    EXPECT_EQ(bag.Set(5, nullptr, 0), 0u);
    EXPECT_EQ(bag.Set(5, nullptr, 0), CL_ERR_NOT_FOUND);
    EXPECT_EQ(bag.GetDword(6, 0), 2u);
    EXPECT_EQ(bag.GetUsed(), 10u);
}

TEST(PropertyBag, CapacityLimits)
{
    // Each record costs 6 bytes beyond its value. In the bag of 166, the first record takes 106
    // and leaves 60; replacing it frees those 106 again, so a value of up to 160 fits and 161 does
    // not. The length 0xFFFFFFFF plus 6 wraps to 5 in 32 bits, so a check that adds before
    // comparing would wrongly accept it.
    struct Case {
        uint32_t capacity;
        uint32_t first;   // value length set first (0: none)
        uint32_t second;  // value length set next under the same tag
        ClErrorCode expected;
    } cases[] = {
        {2048, 0, 2048 - 6, 0},                 // exactly fills an empty bag
        {2048, 0, 2048 - 5, CL_ERR_NO_MEMORY},  // one byte more
        {166, 100, 150, 0},                     // 60 free: replacement uses the old record's room
        {166, 100, 161, CL_ERR_NO_MEMORY},
        {5, 0, 0, CL_ERR_NO_MEMORY},            // not even a header fits
        {2048, 0, 0xFFFFFFFFu, CL_ERR_NO_MEMORY},
    };
    for (const Case& c : cases) {
        CPropertyBag bag(c.capacity);
        // For the huge length only one byte stands behind the pointer, so Set has to refuse by
        // length before it reads the value. Length 0 also gets one byte, which keeps the pointer
        // non-null and so keeps the call from meaning removal.
        Bytes value(c.second > 4096 || c.second == 0 ? 1 : c.second, 0xAB);
        if (c.first) {
            Bytes old(c.first, 0x11);
            ASSERT_EQ(bag.Set(9, old.data(), c.first), 0u);
        }
        Bytes before = Saved(bag);
        EXPECT_EQ(bag.Set(9, value.data(), c.second), c.expected) << c.capacity << " " << c.second;
        if (c.expected != 0) {
            EXPECT_EQ(Saved(bag), before);  // the old record stays
        } else {
            uint32_t len = 0;
            EXPECT_EQ(bag.Get(9, nullptr, &len), 0u);
            EXPECT_EQ(len, c.second);
        }
    }
}

TEST(PropertyBag, NearlyFullBagDoesNotUnderflow)
{
    CPropertyBag bag(16);
    Bytes v(8, 1);
    ASSERT_EQ(bag.Set(1, v.data(), 8), 0u);  // 14 of 16 bytes used
    // Two bytes are free, fewer than a header needs. Unsigned arithmetic that takes 6 from 2 would
    // wrap to a huge amount of free room and let both calls through.
    EXPECT_EQ(bag.SetDword(2, 5), CL_ERR_NO_MEMORY);
    uint8_t b = 0;
    EXPECT_EQ(bag.Set(2, &b, 0), CL_ERR_NO_MEMORY);
    EXPECT_EQ(bag.GetUsed(), 14u);
}

TEST(PropertyBag, IterationVisitsEachTag)
{
    CPropertyBag bag(256);
    uint16_t tag = 0;
    EXPECT_FALSE(bag.GetFirstTag(&tag));
    bag.SetDword(1, 1);
    bag.Set(2, "abc", 3);
    bag.SetDword(3, 3);
    std::vector<uint16_t> seen;
    for (BOOL ok = bag.GetFirstTag(&tag); ok; ok = bag.GetNextTag(&tag))
        seen.push_back(tag);
    EXPECT_EQ(seen, (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_FALSE(bag.GetNextTag(&tag));

    uint8_t* record;
    uint8_t* value;
    uint32_t length;
    // The value pointer lies 6 bytes behind the record pointer, just past the header. When the tag
    // is missing, Find clears all three outputs, so nothing from the earlier hit remains in them.
    ASSERT_TRUE(bag.Find(2, &record, &length, &value));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(memcmp(value, "abc", 3), 0);
    EXPECT_EQ(value - record, 6);
    EXPECT_FALSE(bag.Find(4, &record, &length, &value));
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(length, 0u);
}

TEST(PropertyBag, CopyFromMergesOrRollsBack)
{
    CPropertyBag a(64), b(64);
    a.SetDword(1, 10);
    a.SetDword(2, 20);
    b.SetDword(2, 200);
    b.SetDword(3, 300);
    EXPECT_EQ(a.CopyFrom(&b), 0u);
    EXPECT_EQ(a.GetDword(1, 0), 10u);
    EXPECT_EQ(a.GetDword(2, 0), 200u);
    EXPECT_EQ(a.GetDword(3, 0), 300u);

    // The second record of big does not fit after the first: nothing changes.
    CPropertyBag small(40), big(200);
    // The small bag holds 10 of 40 bytes and each record of big takes 18. The first would bring it
    // to 28, the second to 46, so the merge fails and the first must be taken out again.
    small.SetDword(1, 1);
    Bytes v(12, 7);
    big.Set(5, v.data(), 12);
    big.Set(6, v.data(), 12);
    Bytes before = Saved(small);
    EXPECT_NE(small.CopyFrom(&big), 0u);
    EXPECT_EQ(Saved(small), before);

    EXPECT_EQ(a.CopyFrom(nullptr), CL_ERR_BAD_DATA);
    Bytes self = Saved(a);
    // Copying a bag onto itself must leave its bytes and their order as they were, as must merging
    // an empty bag.
    EXPECT_EQ(a.CopyFrom(&a), 0u);
    EXPECT_EQ(Saved(a), self);
    CPropertyBag empty(16);
    EXPECT_EQ(a.CopyFrom(&empty), 0u);
    EXPECT_EQ(Saved(a), self);
}

TEST(PropertyBag, LoadAcceptsOnlyWholeRecords)
{
    Bytes good = Record(1, {1, 2, 3, 4}, 4);
    Bytes second = Record(2, {9}, 1);
    good.insert(good.end(), second.begin(), second.end());
    Bytes longLength = Record(1, {1, 2, 3, 4}, 5);
    // The stated length is far larger than the four bytes that follow, so it has to be checked
    // against what is left of the data before it is used to step on.
    Bytes hugeLength = Record(1, {1, 2, 3, 4}, 0xFFFFFFF0u);
    Bytes cutHeader = good;
    cutHeader.push_back(0);
    cutHeader.push_back(0);

    CPropertyBag bag(64);
    // This record is the witness: it has to survive each refused Load and be gone after the good
    // one, since Load replaces the content rather than merging.
    bag.SetDword(7, 77);
    Bytes before = Saved(bag);
    struct Case {
        const Bytes* data;
        uint32_t size;
        ClErrorCode expected;
    } bad[] = {
        {&longLength, (uint32_t)longLength.size(), CL_ERR_BAD_DATA},
        {&hugeLength, (uint32_t)hugeLength.size(), CL_ERR_BAD_DATA},
        {&cutHeader, (uint32_t)cutHeader.size(), CL_ERR_BAD_DATA},
        {&good, (uint32_t)good.size() - 1, CL_ERR_BAD_DATA},
        {&good, 65, CL_ERR_NO_MEMORY},
    };
    // The good data has 10 + 7 = 17 bytes; a size of 16 cuts the last value short. The size 65
    // exceeds the capacity of 64 and also the real buffer, so it must be refused before a byte is
    // read.
    for (const Case& c : bad) {
        EXPECT_EQ(bag.Load(c.data->data(), c.size), c.expected) << c.size;
        EXPECT_EQ(Saved(bag), before);
    }
    EXPECT_EQ(bag.Load(nullptr, 4), CL_ERR_BAD_DATA);

    ASSERT_EQ(bag.Load(good.data(), (uint32_t)good.size()), 0u);
    EXPECT_EQ(Saved(bag), good);
    EXPECT_EQ(bag.GetDword(1, 0), 0x04030201u);
    EXPECT_EQ(bag.GetDword(7, 0), 0u);
    uint32_t len = 4;
    uint8_t out[4];
    EXPECT_EQ(bag.Save(out, &len), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, good.size());
    // Size 0 with a valid pointer is accepted and empties the bag, whereas a null pointer with a
    // size of 4 is refused.
    EXPECT_EQ(bag.Load(good.data(), 0), 0u);
    EXPECT_EQ(bag.GetUsed(), 0u);
}

// Counts its destructions so Release can be watched.
class Probe : public CRefObject {
public:
    // The counter belongs to the test and must outlive the object, because the destructor writes
    // through the pointer.
    explicit Probe(int* deleted) : m_deleted(deleted) {}
    ~Probe() override { ++*m_deleted; }
    int* m_deleted;
};

TEST(RefObject, ReleaseToZeroDeletes)
{
    int deleted = 0;
    Probe* p = new Probe(&deleted);
    // A new object starts with a count of zero, so the creator has to call AddRef for its own
    // reference. The Release that returns 0 has already deleted the object, and p must not be used
    // after it.
    EXPECT_EQ(p->AddRef(), 1);
    EXPECT_EQ(p->AddRef(), 2);
    EXPECT_EQ(p->Release(), 1);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(p->Release(), 0);
    EXPECT_EQ(deleted, 1);
}

TEST(SetupContext, StartsEmpty)
{
    CSetupContext ctx;
    EXPECT_EQ(ctx.m_mode, SETUP_MODE_INSTALL);
    EXPECT_EQ(ctx.m_silent, 0u);
    EXPECT_EQ(ctx.m_productCode.m_wide, nullptr);
    EXPECT_EQ(ctx.m_packageDir.m_codePage, 65001);
    EXPECT_EQ(ctx.m_version.major + ctx.m_version.minor + ctx.m_version.build + ctx.m_version.revision, 0u);
    EXPECT_EQ(ctx.AddRef(), 1);
}

}  // namespace
