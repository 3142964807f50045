/*
 * Checks a growing byte buffer: appending, removing from the middle or the front, clearing and
 * freeing. The fixture creates an empty buffer before each test and frees it afterwards, so the
 * tests do not depend on one another. They look at the struct's own fields as well as the access
 * functions, because the exact growth steps are part of what is checked. After a successful append
 * or removal two zero bytes must follow the data, so that it can be read as narrow or wide text.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/base/byte_buffer.h"

namespace {
class Buf : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(BufCreate(&b), CL_OK); }
    void TearDown() override { BufFree(&b); }
    // A failed ASSERT here returns from this helper, not from the test that called it. Each call
    // counts as one append, which matters to the tests that check the append count.
    void Add(const std::string& s) { ASSERT_EQ(BufAppend(b, s.data(), s.size()), CL_OK); }
    std::string Text() const { return std::string(reinterpret_cast<char*>(BufGetData(b)), BufGetLength(b)); }
    /* The two zero bytes behind the data, and the freed tail zeroed. */
    void ExpectTerminated(uint32_t freedTail = 0) const
    {
        // Reads past the used length on purpose. `freedTail` is the number of bytes just removed,
        // so the range checked still lies inside the capacity.
        const uint8_t* d = BufGetData(b);
        for (uint32_t i = 0; i < freedTail + 2; ++i)
            EXPECT_EQ(d[BufGetLength(b) + i], 0) << "byte " << i << " behind the data";
    }
    ByteBuffer* b = nullptr;
};
}

TEST_F(Buf, StartsEmpty)
{
    EXPECT_EQ(BufGetData(b), nullptr);
    EXPECT_EQ(BufGetLength(b), 0u);
    EXPECT_EQ(BufGetAppendCount(b), 0u);
    EXPECT_EQ(b->capacity, 0u);
    EXPECT_EQ(BufGetData(nullptr), nullptr);
    EXPECT_EQ(BufGetLength(nullptr), 0u);
    EXPECT_EQ(BufGetAppendCount(nullptr), 0u);
}

// The used length runs 3, 6, 28, 29, 129, 2129, 7129, 7130. The buffer grows when length + 2
// exceeds the capacity: 28 + 2 = 30 still fits, 29 + 2 = 31 does not. For the 5000-byte piece a
// step of 4096 would reach 9252 and be enough, yet the capacity grows by the full 5000.
TEST_F(Buf, GrowthSteps)
{
    // (append length, capacity after it, reallocated?)
    struct Step { uint32_t n; uint32_t capacity; bool grows; } steps[] = {
        {3, 30, true},        // ten times the first piece
        {3, 30, false},       // fits
        {22, 30, false},      // exactly room for it and the two terminators
        {1, 60, true},        // grows by the last step (30 > 10 x 1)
        {100, 1060, true},    // step 1000
        {2000, 5156, true},   // 10 x 2000 >= 4096: step 4096
        {5000, 10156, true},  // larger than the step: its own size
        {1, 10156, false},
    };
    uint32_t total = 0;
    for (const auto& s : steps) {
        const uint8_t* before = BufGetData(b);
        std::string piece(s.n, 'a');
        Add(piece);
        total += s.n;
        EXPECT_EQ(b->capacity, s.capacity) << "after " << s.n;
        // The address is compared just where no growth is expected, since a reallocation may or
        // may not move the block.
        if (!s.grows) { EXPECT_EQ(BufGetData(b), before) << "after " << s.n; }
        EXPECT_EQ(BufGetLength(b), total);
        ExpectTerminated();
    }
    EXPECT_EQ(BufGetAppendCount(b), 8u);
}

TEST_F(Buf, LargeFirstAppendGetsTheLargeStep)
{
    std::string piece(500, 'x');
    Add(piece);
    // Ten times 500 is 5000, which is over the limit, so the first step is 4096.
    EXPECT_EQ(b->capacity, 4096u);
    EXPECT_STREQ(reinterpret_cast<char*>(BufGetData(b)), piece.c_str());  // readable as text
}

TEST_F(Buf, EmptyAppendCountsAndWideTextIsTerminated)
{
    // A null source is accepted when the length is 0, and the call still counts as an append.
    EXPECT_EQ(BufAppend(b, nullptr, 0), CL_OK);
    EXPECT_EQ(BufGetAppendCount(b), 1u);
    EXPECT_EQ(BufGetLength(b), 0u);
    const wchar_t w[] = L"wide";
    // Eight bytes are the four two-byte characters without their terminator. The two zero bytes
    // kept behind the data supply it.
    ASSERT_EQ(BufAppend(b, w, 8), CL_OK);
    EXPECT_STREQ(reinterpret_cast<wchar_t*>(BufGetData(b)), L"wide");
    EXPECT_EQ(BufAppend(b, nullptr, 1), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(BufAppend(nullptr, w, 2), CL_ERR_INVALID_PARAM);
    // The empty and the wide append were counted, the two refused calls were not.
    EXPECT_EQ(BufGetAppendCount(b), 2u);
}

TEST_F(Buf, AppendsThatCannotBeHeldLeaveTheBufferAsItWas)
{
    Add("abcdef");
    // A copy of the fields, including the data pointer. It owns nothing and serves to compare the
    // state after each refusal.
    const ByteBuffer before = *b;
    static const uint8_t src[16] = {0};  // never read: the sizes are refused first
    // With 6 bytes held, adding 0xFFFFFFFF in 32 bits wraps to 5 and would look as if it fitted.
    // 0xFFFFFFF0 does not wrap there, but does when added to the capacity of 60.
    for (uint32_t n : {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFF0u, 0xF0000000u /* no 3.75 GB block */}) {
        EXPECT_EQ(BufAppend(b, src, n), CL_ERR_NO_MEMORY) << n;
        EXPECT_EQ(b->data, before.data);
        EXPECT_EQ(b->capacity, before.capacity);
        EXPECT_EQ(b->used, before.used);
        EXPECT_EQ(b->step, before.step);
        EXPECT_EQ(b->appends, before.appends);
    }
    EXPECT_EQ(Text(), "abcdef");
}

TEST_F(Buf, RemoveAt)
{
    Add("0123456789");
    Add("ab");
    EXPECT_EQ(BufRemoveAt(b, 12, 0), CL_ERR_INVALID_PARAM);   // at the used length
    EXPECT_EQ(BufRemoveAt(b, 10, 3), CL_ERR_INVALID_PARAM);   // past the end
    // 1 + 0xFFFFFFFF wraps to 0 in 32 bits, so a plain end check on the sum would let this
    // through.
    EXPECT_EQ(BufRemoveAt(b, 1, 0xFFFFFFFFu), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(BufRemoveAt(nullptr, 0, 1), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Text(), "0123456789ab");
    // Takes out "23456" and moves "789ab" down to index 2. The five bytes freed at the end must
    // then be zero.
    EXPECT_EQ(BufRemoveAt(b, 2, 5), CL_OK);
    EXPECT_EQ(Text(), "01789ab");
    ExpectTerminated(5);
    // A removal lowers the append count by one, however many bytes it takes and whichever append
    // they came from.
    EXPECT_EQ(BufGetAppendCount(b), 1u);
    EXPECT_EQ(BufRemoveAt(b, 5, 2), CL_OK);                   // the tail
    EXPECT_EQ(Text(), "01789");
    EXPECT_EQ(BufGetAppendCount(b), 0u);
    EXPECT_EQ(BufRemoveAt(b, 0, 1), CL_OK);                   // count stays at 0
    EXPECT_EQ(BufGetAppendCount(b), 0u);
    EXPECT_EQ(Text(), "1789");
}

TEST_F(Buf, RemoveAtPointer)
{
    EXPECT_EQ(BufRemoveAtPointer(nullptr, nullptr, 0), CL_ERR_INVALID_HANDLE);
    // An empty buffer is reported as not found, even though the pointer is null too.
    EXPECT_EQ(BufRemoveAtPointer(b, nullptr, 0), CL_ERR_NOT_FOUND);
    Add("hello world");
    uint8_t* d = BufGetData(b);
    EXPECT_EQ(BufRemoveAtPointer(b, d - 1, 1), CL_ERR_INVALID_PARAM);
    // The end of the data is not a valid start, even for 0 bytes.
    EXPECT_EQ(BufRemoveAtPointer(b, d + 11, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(BufRemoveAtPointer(b, d + 5, 7), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(BufRemoveAtPointer(b, d + 5, 6), CL_OK);
    EXPECT_EQ(Text(), "hello");
    ExpectTerminated(6);
    // The append count is 0 now, but bytes remain: they can still be removed.
    EXPECT_EQ(BufRemoveAtPointer(b, d, 1), CL_OK);
    EXPECT_EQ(Text(), "ello");
}

TEST_F(Buf, TakeFrontIsDecidedByTheBytesHeld)
{
    char out[8] = {0};
    EXPECT_EQ(BufTakeFront(b, out, 0), CL_ERR_NOT_FOUND);     // never an append
    EXPECT_EQ(BufTakeFront(nullptr, out, 1), CL_ERR_INVALID_HANDLE);
    Add("abcdef");
    // Asking for 7 of 6 bytes is refused as a whole. Nothing is consumed, as the later take still
    // starts with "ab".
    EXPECT_EQ(BufTakeFront(b, out, 7), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(BufTakeFront(b, nullptr, 1), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(BufTakeFront(b, out, 2), CL_OK);
    EXPECT_EQ(std::string(out, 2), "ab");
    // The count is already 0 while four bytes remain, so it cannot be used to tell whether the
    // buffer is empty.
    EXPECT_EQ(BufGetAppendCount(b), 0u);
    EXPECT_EQ(BufTakeFront(b, out, 2), CL_OK);                // one append, two takes
    EXPECT_EQ(std::string(out, 2), "cd");
    EXPECT_EQ(Text(), "ef");
    ExpectTerminated(2);
    EXPECT_EQ(BufTakeFront(b, out, 2), CL_OK);
    EXPECT_EQ(BufTakeFront(b, out, 1), CL_ERR_NOT_FOUND);     // empty again
}

TEST_F(Buf, ClearKeepsTheCapacity)
{
    Add("secret");
    uint8_t* d = BufGetData(b);
    EXPECT_EQ(BufClear(b), CL_OK);
    EXPECT_EQ(BufGetLength(b), 0u);
    EXPECT_EQ(BufGetAppendCount(b), 0u);
    EXPECT_EQ(b->capacity, 60u);
    EXPECT_EQ(BufGetData(b), d);
    // Covers the six data bytes and the two terminators: clearing wipes the old contents and does
    // not just reset the length.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(d[i], 0);
    EXPECT_EQ(BufClear(nullptr), CL_ERR_INVALID_PARAM);
    Add("x");
    EXPECT_EQ(BufGetData(b), d);
}

TEST(BufLifetime, CreateIfNullAndFree)
{
    ByteBuffer* b = nullptr;
    EXPECT_EQ(BufCreateIfNull(&b), CL_OK);
    ASSERT_NE(b, nullptr);
    ByteBuffer* kept = b;
    // A second call finds a buffer in place and keeps it, so existing contents are not lost or
    // leaked.
    EXPECT_EQ(BufCreateIfNull(&b), CL_OK);
    EXPECT_EQ(b, kept);
    EXPECT_EQ(BufCreateIfNull(nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(BufCreate(nullptr), CL_ERR_INVALID_PARAM);
    BufFree(&b);
    EXPECT_EQ(b, nullptr);
    // The first call set the pointer to null, so freeing through the same variable again does
    // nothing.
    BufFree(&b);
    BufFree(nullptr);
    BufDestroy(nullptr);
}
