/*
 * Encodes and decodes Base64 through two alphabets and the lookup tables built from them at
 * compile time. The encoders share Base64EncodeWith, and the decoders share Decode, which collects
 * 6-bit values into 24-bit groups and hands them to Emit. With a null output Emit only counts,
 * which lets DecodeOut measure a text before it writes anything.
 */
#include "common/base/base64.h"

#include <stddef.h>

// The extern declarations in the header give both alphabets external linkage; constexpr alone
// would keep them local to this source. The 65th element is the NUL.
constexpr char Base64StandardAlphabet[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char Base64UrlAlphabet[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

namespace {
struct Table {
    uint8_t v[256];
};

constexpr Table MakeTable(const char (&alphabet)[65])
{
    Table t{};
    // Everything starts as invalid, so the later steps need to name only the bytes that have a
    // meaning.
    for (int i = 0; i < 256; ++i)
        t.v[i] = BASE64_TABLE_INVALID;
    for (int i = 0; i < 64; ++i)
        t.v[static_cast<uint8_t>(alphabet[i])] = static_cast<uint8_t>(i);
    t.v['='] = BASE64_TABLE_PAD;
    t.v['\t'] = t.v['\n'] = t.v['\r'] = t.v[' '] = BASE64_TABLE_SPACE;
    return t;
}

constexpr Table kStdTable = MakeTable(Base64StandardAlphabet);
constexpr Table kUrlTable = MakeTable(Base64UrlAlphabet);

/* Writes n bytes of the 24-bit group, or only counts them when out is null. */
bool Emit(uint32_t group, uint32_t n, uint8_t* out, uint32_t capacity, uint32_t* written)
{
    if (out) {
        // Written never exceeds capacity, so the subtraction cannot wrap, whereas a sum of written
        // and n could.
        if (capacity - *written < n)
            return false;
        for (uint32_t k = 0; k < n; ++k)
            out[*written + k] = static_cast<uint8_t>(group >> (16 - 8 * k));
    }
    *written += n;
    return true;
}

/* The decoder proper; with a null output it only measures. */
bool Decode(const char* text, uint32_t length, uint8_t* out, uint32_t capacity,
            const uint8_t* table, uint32_t mode, uint32_t* written)
{
    const uint8_t* in = reinterpret_cast<const uint8_t*>(text);
    uint32_t group = 0, held = 0, pads = 0;
    *written = 0;
    for (uint32_t i = 0; i < length; ++i) {
        // Only a NUL in the last position is passed over here; elsewhere the table marks it
        // invalid and the mode decides.
        if (in[i] == 0 && i == length - 1 && mode != BASE64_MODE_STRICT)
            continue;
        uint8_t v = table[in[i]];
        if (v == BASE64_TABLE_PAD) {
            ++pads;
        } else if (v == BASE64_TABLE_SPACE) {
            if (mode == BASE64_MODE_STRICT)
                return false;
        } else if (v > 63) {
            if (mode != BASE64_MODE_LENIENT)
                return false;
        } else {
            // Outside lenient mode, '=' ends the data: an alphabet character after it fails, while
            // lenient mode carries on with the group.
            if (pads && mode != BASE64_MODE_LENIENT)
                return false;
            group = (group << 6) | v;
            if (++held == 4) {
                if (!Emit(group, 3, out, capacity, written))
                    return false;
                group = held = 0;
            }
        }
    }
    if (held == 0)
        return true;
    // One leftover character holds 6 bits, too few for a byte.
    if (held == 1)
        return false;
    // The table's address selects this rule, so a caller's own copy of the standard table is not
    // held to full padding. Two held characters need two '=' and three need one.
    if (mode == BASE64_MODE_STRICT && table == kStdTable.v && held + pads != 4)
        return false;
    // Moves the held bits to the top of the 24-bit group, where Emit expects them. "QQ==" holds 16
    // and 16, so group is 0x410; shifted by 12 it is 0x410000, and the one byte emitted is 0x41.
    group <<= 6 * (4 - held);
    return Emit(group, held - 1, out, capacity, written);
}

ClErrorCode DecodeOut(const char* text, uint32_t length, uint8_t* output, uint32_t* outLen,
                      const uint8_t* table)
{
    if (!text || length == 0 || !outLen)
        return CL_ERR_INVALID_PARAM;
    // The first pass checks the whole text and finds the exact size, so malformed text leaves both
    // output and *outLen untouched.
    uint32_t needed = 0;
    if (!Decode(text, length, nullptr, 0, table, BASE64_MODE_STRICT, &needed))
        return CL_ERR_BAD_DATA;
    uint32_t have = *outLen;
    *outLen = needed;
    if (!output)
        return CL_OK;
    if (have < needed)
        return CL_ERR_BUFFER_TOO_SMALL;
    uint32_t written = 0;
    // This pass repeats the measured one with exactly the needed capacity, so its result needs no
    // check.
    Decode(text, length, output, needed, table, BASE64_MODE_STRICT, &written);
    return CL_OK;
}
}

const uint8_t* Base64StandardTable(void)
{
    return kStdTable.v;
}

const uint8_t* Base64UrlTable(void)
{
    return kUrlTable.v;
}

uint32_t Base64EncodeWith(const char* alphabet, uint32_t pad, const uint8_t* data, uint32_t length,
                          char* output, uint32_t size)
{
    if (!alphabet || !data || length == 0 || !output || size == 0)
        return 0;
    // Computed in 64 bits because the text of a large input can pass 4 GB; such a size fails the
    // next test, which also keeps the 32-bit index o in range.
    uint64_t padded = 4 * ((static_cast<uint64_t>(length) + 2) / 3) + 1;
    if (size < padded) {
        output[0] = 0;
        return 0;
    }
    uint32_t o = 0, i = 0;
    // Comparing the remainder avoids the wrap that i + 3 could have near the top of the range.
    for (; length - i >= 3; i += 3) {
        uint32_t g = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        output[o++] = alphabet[(g >> 18) & 63];
        output[o++] = alphabet[(g >> 12) & 63];
        output[o++] = alphabet[(g >> 6) & 63];
        output[o++] = alphabet[g & 63];
    }
    uint32_t rest = length - i;
    if (rest) {
        // The missing bytes count as zero bits. The single byte 0x41 gives g = 0x410000 and the
        // indexes 16 and 16, so the text is "QQ", or "QQ==" with padding.
        uint32_t g = uint32_t(data[i]) << 16;
        if (rest == 2)
            g |= uint32_t(data[i + 1]) << 8;
        output[o++] = alphabet[(g >> 18) & 63];
        output[o++] = alphabet[(g >> 12) & 63];
        if (rest == 2)
            output[o++] = alphabet[(g >> 6) & 63];
        if (pad) {
            output[o++] = '=';
            if (rest == 1)
                output[o++] = '=';
        }
    }
    output[o] = 0;
    return o;
}

uint32_t Base64Encode(const uint8_t* data, uint32_t length, char* output, uint32_t size)
{
    return Base64EncodeWith(Base64StandardAlphabet, 1, data, length, output, size);
}

uint32_t Base64UrlEncode(const uint8_t* data, uint32_t length, uint32_t pad, char* output,
                         uint32_t size)
{
    return Base64EncodeWith(Base64UrlAlphabet, pad & 0xFFu, data, length, output, size);
}

uint32_t Base64DecodeWith(const char* text, uint32_t length, uint8_t* output, uint32_t capacity,
                          const uint8_t* table, uint32_t mode)
{
    if (!text || length == 0 || !output || !table)
        return 0;
    uint32_t written = 0;
    // Decode may already have counted some bytes when it fails, so the count is dropped and 0
    // returned.
    return Decode(text, length, output, capacity, table, mode, &written) ? written : 0;
}

ClErrorCode Base64Decode(const char* text, uint32_t length, uint8_t* output, uint32_t* outLen)
{
    return DecodeOut(text, length, output, outLen, kStdTable.v);
}

ClErrorCode Base64UrlDecode(const char* text, uint32_t length, uint8_t* output, uint32_t* outLen)
{
    return DecodeOut(text, length, output, outLen, kUrlTable.v);
}
