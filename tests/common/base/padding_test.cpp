/*
 * Tests the padding and unpadding of data blocks and the byte helpers for copying, transforming
 * and random filling. Tables of named cases go through Add and Remove, which call the library
 * twice: once with a null output to learn the size, then with a buffer of that size. The remaining
 * tests call the functions directly to check buffer limits, null arguments and what a refused call
 * leaves behind. Sizes passed by pointer work both ways, as capacity on entry and as needed or
 * written length on return.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/bytes.h"
#include "common/base/padding.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Turns pairs of hex digits into bytes, so "0009" gives 0x00, 0x09. A single digit left at the end
// is ignored.
Bytes Hex(const std::string& s)
{
    Bytes b;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return b;
}
// The round brackets matter: they mean n copies of v, where braces would make a list of two bytes.
Bytes Rep(uint8_t v, size_t n) { return Bytes(n, v); }
Bytes Cat(Bytes a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); return a; }

// Pads in two calls, as a caller would. An error must already come from the size query, and *out
// then stays as it was.
ClErrorCode Add(const Bytes& d, PadType t, uint32_t T, Bytes* out)
{
    uint32_t n = 0;
    ClErrorCode rc = PadAdd(d.data(), d.size(), t, T, nullptr, &n);
    if (rc) return rc;
    // The 0xCC fill makes any byte the library fails to write visible in the comparison.
    out->assign(n, 0xCC);
    rc = PadAdd(d.data(), d.size(), t, T, out->data(), &n);
    out->resize(n);
    return rc;
}
// The counterpart of Add. Because it stops at the first error, bad padding has to be detected by
// the size query too, before any output buffer exists.
ClErrorCode Remove(const Bytes& d, PadType t, uint32_t T, Bytes* out)
{
    uint32_t n = 0;
    ClErrorCode rc = PadRemove(d.data(), d.size(), t, T, nullptr, &n);
    if (rc) return rc;
    out->assign(n, 0xCC);
    rc = PadRemove(d.data(), d.size(), t, T, out->data(), &n);
    out->resize(n);
    return rc;
}

// T is the total length for the zero, type 1, type 2 and type 9 paddings, and the block size for
// PKCS5 and ISO 7816.
struct AddCase { const char* name; Bytes data; PadType type; uint32_t T; ClErrorCode rc; Bytes expect; };
}

TEST(PadAdd, Table)
{
    const Bytes abc = {0x41, 0x42, 0x43};
    // Type 1 with T = 16 is 2 header bytes, 10 of 0xFF, a zero and 3 of data. Its overhead is at
    // least 3, so 3 bytes fit in T = 6 but not in 5. PKCS5 always adds something, a whole block if
    // the data already ends on one, and its count must fit in a byte: block 255 adds 252 bytes of
    // value 252, while 256 is refused. ISO 7816 adds nothing to whole blocks, but turns empty data
    // into one block.
    const AddCase cases[] = {
        {"zero right-aligned", abc, PAD_ZERO, 6, 0, Hex("000000414243")},
        {"zero exact", abc, PAD_ZERO, 3, 0, abc},
        {"zero too long", abc, PAD_ZERO, 2, CL_ERR_INVALID_PARAM, {}},
        {"pkcs1 t1", abc, PAD_PKCS1_TYPE1, 16, 0, Cat(Cat(Hex("0001"), Rep(0xFF, 10)), Cat(Hex("00"), abc))},
        {"pkcs1 t1 empty filler", abc, PAD_PKCS1_TYPE1, 6, 0, Hex("000100414243")},
        {"type9", abc, PAD_TYPE9, 8, 0, Hex("0009FFFF00414243")},
        {"t1 data over T-3", abc, PAD_PKCS1_TYPE1, 5, CL_ERR_INVALID_PARAM, {}},
        {"t1 T below 4", {0x41}, PAD_PKCS1_TYPE1, 3, CL_ERR_INVALID_PARAM, {}},
        {"t1 empty data", {}, PAD_PKCS1_TYPE1, 16, CL_ERR_INVALID_PARAM, {}},
        {"pkcs5 partial", abc, PAD_PKCS5, 8, 0, Cat(abc, Rep(5, 5))},
        {"pkcs5 full block added", Rep(0x11, 16), PAD_PKCS5, 16, 0, Cat(Rep(0x11, 16), Rep(16, 16))},
        {"pkcs5 empty", {}, PAD_PKCS5, 4, 0, Rep(4, 4)},
        {"pkcs5 block 255", abc, PAD_PKCS5, 255, 0, Cat(abc, Rep(252, 252))},
        {"pkcs5 block 256 refused", abc, PAD_PKCS5, 256, CL_ERR_INVALID_PARAM, {}},
        {"iso whole block: nothing", Rep(0x22, 8), PAD_ISO7816, 8, 0, Rep(0x22, 8)},
        {"iso empty: one block", {}, PAD_ISO7816, 8, 0, Hex("8000000000000000")},
        {"iso partial", abc, PAD_ISO7816, 8, 0, Cat(abc, Hex("8000000000"))},
        {"target 0", abc, PAD_PKCS5, 0, CL_ERR_INVALID_PARAM, {}},
        {"unknown type", abc, 3, 8, CL_ERR_INVALID_PARAM, {}},
    };
    for (const auto& c : cases) {
        Bytes out;
        EXPECT_EQ(Add(c.data, c.type, c.T, &out), c.rc) << c.name;
        // The output is compared only on success, as Add gives none on an error.
        if (c.rc == 0) { EXPECT_EQ(out, c.expect) << c.name; }
    }
}

TEST(PadAdd, Type2FillerIsRandomAndNonZero)
{
    const Bytes d = {1, 2, 3};
    Bytes a, b;
    ASSERT_EQ(Add(d, PAD_PKCS1_TYPE2, 128, &a), CL_OK);
    ASSERT_EQ(Add(d, PAD_PKCS1_TYPE2, 128, &b), CL_OK);
    ASSERT_EQ(a.size(), 128u);
    // With 3 bytes of data in 128, the header is at 0 and 1, the filler at 2 to 123, the separator
    // at 124 and the data at 125 to 127.
    EXPECT_EQ(a[0], 0); EXPECT_EQ(a[1], 2); EXPECT_EQ(a[124], 0);
    // A zero in the filler would be taken for the separator, and removal would return too much
    // data.
    for (int i = 2; i < 124; ++i) EXPECT_NE(a[i], 0) << i;
    // Two random fillers of 122 bytes are practically never equal, so a match would mean the
    // filler is fixed.
    EXPECT_NE(a, b);
    Bytes back;
    EXPECT_EQ(Remove(a, PAD_PKCS1_TYPE2, 128, &back), CL_OK);
    EXPECT_EQ(back, d);
}

TEST(PadAdd, ShortOutputAndNullArguments)
{
    const Bytes d = {1, 2, 3};
    uint8_t out[7];
    // Three bytes pad to 8, one more than the buffer holds; the needed size must be reported with
    // the error.
    uint32_t n = sizeof out;
    EXPECT_EQ(PadAdd(d.data(), 3, PAD_PKCS5, 8, out, &n), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(PadAdd(d.data(), 3, PAD_PKCS5, 8, out, nullptr), CL_ERR_INVALID_PARAM);
    // Null data with a length is refused even when only the size is asked for.
    EXPECT_EQ(PadAdd(nullptr, 3, PAD_PKCS5, 8, nullptr, &n), CL_ERR_INVALID_PARAM);
}

struct RemoveCase { const char* name; Bytes data; PadType type; uint32_t T; ClErrorCode rc; Bytes expect; };

TEST(PadRemove, Table)
{
    const Bytes abc = {0x41, 0x42, 0x43};
    const Bytes filler8 = Rep(0xFF, 8);
    // Types 1 and 2 need at least 8 filler bytes on removal, so 2 + 8 + 1 + 3 = 14 bytes pass,
    // while 7 or 5 fillers fail; type 9 accepts 2. For PKCS5 the last byte gives the count, and
    // each counted byte must equal it, so 05 05 05 04 05 fails. ISO 7816 returns the whole input
    // if no 80 precedes the trailing zeros, but reports bad data when the zeros outrun a block, as
    // with 14 zeros and a block of 8.
    const RemoveCase cases[] = {
        {"zero", Hex("0000414243"), PAD_ZERO, 5, 0, abc},
        {"zero all zeros", Rep(0, 4), PAD_ZERO, 4, 0, {}},
        {"zero length != T", Hex("0041"), PAD_ZERO, 3, CL_ERR_INVALID_PARAM, {}},
        {"t1 eight FF", Cat(Cat(Hex("0001"), filler8), Cat(Hex("00"), abc)), PAD_PKCS1_TYPE1, 14, 0, abc},
        {"t1 seven FF refused", Cat(Cat(Hex("0001"), Rep(0xFF, 7)), Cat(Hex("00"), abc)), PAD_PKCS1_TYPE1, 13, CL_ERR_BAD_DATA, {}},
        {"t1 empty filler refused", Hex("000100414243"), PAD_PKCS1_TYPE1, 6, CL_ERR_BAD_DATA, {}},
        {"t1 wrong type byte", Cat(Cat(Hex("0002"), filler8), Cat(Hex("00"), abc)), PAD_PKCS1_TYPE1, 14, CL_ERR_BAD_DATA, {}},
        {"t1 bad filler byte", Cat(Cat(Hex("0001"), Cat(filler8, Hex("FE"))), Cat(Hex("00"), abc)), PAD_PKCS1_TYPE1, 15, CL_ERR_BAD_DATA, {}},
        {"t1 below 4", Hex("000100"), PAD_PKCS1_TYPE1, 3, CL_ERR_INVALID_PARAM, {}},
        {"type9 short filler ok", Hex("0009FFFF00414243"), PAD_TYPE9, 8, 0, abc},
        {"t2 eight random", Cat(Cat(Hex("0002"), Rep(0x5A, 8)), Cat(Hex("00"), abc)), PAD_PKCS1_TYPE2, 14, 0, abc},
        {"t2 five random refused", Cat(Cat(Hex("0002"), Rep(0x5A, 5)), Cat(Hex("00"), abc)), PAD_PKCS1_TYPE2, 11, CL_ERR_BAD_DATA, {}},
        {"t2 no separator", Cat(Hex("0002"), Rep(0x5A, 12)), PAD_PKCS1_TYPE2, 14, CL_ERR_BAD_DATA, {}},
        {"pkcs5 full block", Cat(Rep(0x11, 16), Rep(16, 16)), PAD_PKCS5, 16, 0, Rep(0x11, 16)},
        {"pkcs5 last byte 0", Cat(abc, Rep(0, 5)), PAD_PKCS5, 8, CL_ERR_BAD_DATA, {}},
        {"pkcs5 last byte over block", Cat(abc, Rep(9, 5)), PAD_PKCS5, 8, CL_ERR_BAD_DATA, {}},
        {"pkcs5 inconsistent", Cat(abc, Hex("0505050405")), PAD_PKCS5, 8, CL_ERR_BAD_DATA, {}},
        {"pkcs5 not a multiple", Cat(abc, Rep(4, 4)), PAD_PKCS5, 8, CL_ERR_INVALID_PARAM, {}},
        {"pkcs5 block 256 refused", Rep(1, 256), PAD_PKCS5, 256, CL_ERR_INVALID_PARAM, {}},
        {"iso partial", Cat(abc, Hex("8000000000")), PAD_ISO7816, 8, 0, abc},
        {"iso no 80: whole input", Hex("4100000000000041"), PAD_ISO7816, 8, 0, Hex("4100000000000041")},
        {"iso trailing zeros w/o 80", Hex("4142000000000000"), PAD_ISO7816, 8, 0, Hex("4142000000000000")},
        {"iso all zeros", Rep(0, 8), PAD_ISO7816, 8, CL_ERR_BAD_DATA, {}},
        {"iso zeros over a block", Cat(Hex("41800000000000"), Rep(0, 9)), PAD_ISO7816, 8, CL_ERR_BAD_DATA, {}},
        {"iso empty-data block", Hex("8000000000000000"), PAD_ISO7816, 8, 0, {}},
        {"unknown type", abc, 7, 3, CL_ERR_INVALID_PARAM, {}},
        {"length 0", {}, PAD_PKCS5, 8, CL_ERR_INVALID_PARAM, {}},
    };
    for (const auto& c : cases) {
        Bytes out;
        EXPECT_EQ(Remove(c.data, c.type, c.T, &out), c.rc) << c.name;
        if (c.rc == 0) { EXPECT_EQ(out, c.expect) << c.name; }
    }
}

TEST(PadRemove, EveryTypeHonoursTheOutputCapacity)
{
    // With 5 bytes of data, T = 16 leaves 16 - 3 - 5 = 8 filler bytes, exactly the least that
    // removal accepts for types 1 and 2.
    struct { PadType t; uint32_t T; } types[] = {
        {PAD_ZERO, 16}, {PAD_PKCS1_TYPE1, 16}, {PAD_PKCS1_TYPE2, 16}, {PAD_TYPE9, 16}, {PAD_PKCS5, 8}, {PAD_ISO7816, 8}};
    // The first byte is not zero, as zero padding removal strips leading zeros and could not tell
    // them from data.
    const Bytes data = {9, 8, 7, 6, 5};
    for (auto ty : types) {
        Bytes padded;
        ASSERT_EQ(Add(data, ty.t, ty.T, &padded), CL_OK) << ty.t;
        uint8_t out[8];
        memset(out, 0xCC, sizeof out);
        uint32_t n = 4;  // one short
        EXPECT_EQ(PadRemove(padded.data(), padded.size(), ty.t, ty.T, out, &n), CL_ERR_BUFFER_TOO_SMALL) << ty.t;
        EXPECT_EQ(n, 5u) << ty.t;
        // MemIsFilled gives 0 for a match, so this expects all 8 bytes to hold the pattern still.
        EXPECT_EQ(MemIsFilled(out, 0xCC, sizeof out), 0) << "nothing written, type " << ty.t;
        n = 5;
        EXPECT_EQ(PadRemove(padded.data(), padded.size(), ty.t, ty.T, out, &n), CL_OK) << ty.t;
        EXPECT_EQ(Bytes(out, out + n), data) << ty.t;
        EXPECT_EQ(PadRemove(padded.data(), padded.size(), ty.t, ty.T, out, nullptr), CL_ERR_INVALID_PARAM);
    }
}

// Source and destination are the same buffer. The last byte, 5, says how many to drop, leaving 3
// of the 8.
TEST(PadRemove, InPlace)
{
    Bytes d = {1, 2, 3, 5, 5, 5, 5, 5};
    uint32_t n = d.size();
    ASSERT_EQ(PadRemove(d.data(), d.size(), PAD_PKCS5, 8, d.data(), &n), CL_OK);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(d[0], 1);
}

// Contrasts two ways to refuse: MemCopyChecked clears the destination, so old content cannot pass
// for a result, while MemCopyIfFits leaves it as it was.
TEST(Bytes, CheckedCopies)
{
    uint8_t dst[4] = {1, 1, 1, 1};
    const uint8_t src[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(MemCopyChecked(dst, 4, src, 5), CL_ERR_BAD_LENGTH);
    EXPECT_EQ(MemIsFilled(dst, 0, 4), 0);  // cleared on refusal
    memset(dst, 1, 4);
    EXPECT_EQ(MemCopyChecked(dst, 4, nullptr, 2), CL_ERR_BAD_DATA);
    EXPECT_EQ(MemIsFilled(dst, 0, 4), 0);
    // A copy of nothing succeeds even without a destination; one with a capacity but a null
    // pointer is an error.
    EXPECT_EQ(MemCopyChecked(nullptr, 0, src, 0), CL_OK);
    EXPECT_EQ(MemCopyChecked(nullptr, 4, src, 2), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(MemCopyChecked(dst, 4, src, 4), CL_OK);
    EXPECT_EQ(MemIsFilled(dst, 9, 4), 0);

    memset(dst, 1, 4);
    EXPECT_FALSE(MemCopyIfFits(dst, 4, src, 5));
    EXPECT_EQ(MemIsFilled(dst, 1, 4), 0);  // untouched
    EXPECT_TRUE(MemCopyIfFits(dst, 4, nullptr, 0));
    wchar_t w[3] = {0};
    // The wide versions take sizes in characters, not bytes: 2 fit in 3 here, and 3 do not fit in
    // 2 below.
    EXPECT_TRUE(MemCopyW(w, 3, L"ab", 2));
    EXPECT_EQ(w[1], L'b');
    EXPECT_FALSE(MemCopyIfFitsW(w, 2, L"abc", 3));
}

TEST(Bytes, SizeQueryCopies)
{
    char out[8];
    // The needed size counts the nul, so "hello" takes 6 and a capacity of 5 is one short.
    uint32_t n = 5;
    EXPECT_EQ(StrCopyOut("hello", 5, out, &n), CL_ERR_BUFFER_TOO_SMALL);  // exactly the text length
    EXPECT_EQ(n, 6u);
    n = 0;
    EXPECT_EQ(StrCopyOut("hello", 5, nullptr, &n), CL_OK);
    EXPECT_EQ(n, 6u);
    // n still holds the 6 from the size query, which now serves as the capacity.
    EXPECT_EQ(StrCopyOut("hello", 5, out, &n), CL_OK);
    EXPECT_STREQ(out, "hello");
    EXPECT_EQ(StrCopyOut("hello", 5, out, nullptr), CL_ERR_INVALID_PARAM);

    uint16_t elems[3] = {1, 2, 3}, got[3] = {0};
    // Counts here are in elements, with the element size of 2 bytes as the last argument. The
    // failed call raises c from 2 to 3, and the retry uses that as its capacity.
    uint32_t c = 2;
    EXPECT_EQ(MemCopyOutElements(elems, 3, got, &c, 2), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(c, 3u);
    EXPECT_EQ(MemCopyOutElements(elems, 3, got, &c, 2), CL_OK);
    EXPECT_EQ(got[2], 3);
    EXPECT_EQ(MemCopyOutElements(elems, 3, got, nullptr, 2), CL_ERR_INVALID_PARAM);
}

TEST(Bytes, Transforms)
{
    uint8_t b[6] = {1, 2, 3, 4, 5, 6};
    MemReverse(b, 6);
    EXPECT_EQ(b[0], 6); EXPECT_EQ(b[5], 1);
    uint8_t r[6];
    EXPECT_EQ(MemReverseCopy(b, r, 6), 6u);
    EXPECT_EQ(r[0], 1);
    // r holds 1 to 6 at this point, and swapping within pairs gives 2, 1, 4, 3, 6, 5.
    MemReverseUnits(r, 0x10002, 6);  // unit = low 16 bits = 2
    EXPECT_EQ(r[0], 2); EXPECT_EQ(r[1], 1);
    MemReverseUnits(r, 4, 6);        // not a multiple: unchanged
    EXPECT_EQ(r[0], 2);
    uint8_t x[2] = {0xF0, 0x0F};
    // Source and destination may be the same; a value XORed with itself gives zero, which MemNot
    // then turns into 0xFF.
    MemXor(x, x, 2);
    EXPECT_EQ(MemIsFilled(x, 0, 2), 0);
    MemNot(x, 2);
    EXPECT_EQ(MemIsFilled(x, 0xFF, 2), 0);
    // A mismatch gives -1, so the result cannot be used directly as a yes or no.
    EXPECT_EQ(MemIsFilled(x, 0xFE, 2), -1);
    MemFill(x, 0x5A, 2);
    EXPECT_EQ(MemIsFilled(x, 0x5A, 2), 0);
    MemWipe(x, 2);
    EXPECT_EQ(MemIsFilled(x, 0, 2), 0);
}

TEST(Bytes, RandomFills)
{
    // Among 512 plain random bytes a zero would appear in about 87 percent of runs, so the size
    // makes a missing filter likely to show.
    uint8_t nz[512];
    RandFillNonZero(nz, sizeof nz);
    for (uint8_t v : nz) ASSERT_NE(v, 0);
    uint8_t perm[255];
    RandPermutation(perm, 0x1FF);    // n = low byte = 255
    bool seen[256] = {false};
    // 255 values that are at least 1 and never repeat must be exactly 1 to 255, each once.
    for (uint8_t v : perm) { ASSERT_GE(v, 1); ASSERT_FALSE(seen[v]); seen[v] = true; }
    uint8_t one[1] = {0};
    RandPermutation(one, 1);
    EXPECT_EQ(one[0], 1);
    uint8_t untouched[2] = {7, 7};
    RandPermutation(untouched, 0x100);  // n = 0: nothing
    EXPECT_EQ(untouched[0], 7);
}
