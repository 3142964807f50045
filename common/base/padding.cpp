/*
 * Adds and strips block padding, choosing the steps by type. PadAdd works in two passes: the first
 * switch checks the lengths and computes the padded size, the second writes. Size queries and
 * short buffers are answered between the two, before the output is touched. PadRemove only locates
 * the data inside the block, as start and count, and leaves the copy and the capacity check to
 * MemCopyOut.
 */
#include "common/base/padding.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/padding_rules.h"

namespace {
bool IsBlockType(PadType t) { return t == PAD_PKCS1_TYPE1 || t == PAD_PKCS1_TYPE2 || t == PAD_TYPE9; }
bool KnownType(PadType t) { return t == PAD_ZERO || IsBlockType(t) || t == PAD_PKCS5 || t == PAD_ISO7816; }
}

ClErrorCode PadAdd(const uint8_t* data, uint32_t length, PadType type, uint32_t target,
                   uint8_t* output, uint32_t* outLen)
{
    const uint32_t L = length, T = target;
    if ((!data && L) || T == 0 || !KnownType(type) || (output && !outLen))
        return CL_ERR_INVALID_PARAM;

    uint32_t padded = 0;
    switch (type) {
    case PAD_ZERO:
        if (L > T)
            return CL_ERR_INVALID_PARAM;
        padded = T;
        break;
    case PAD_PKCS5:
        /* A 256-byte block would need a pad byte of 0, which no reader takes. */
        if (T > 255)
            return CL_ERR_INVALID_PARAM;
        // Data that already ends on a block gets a whole block more, so removal always finds a pad
        // byte: with T 8, L 5 gives 8 and L 8 gives 16. The sum can wrap near 4 GiB, which the
        // next test catches.
        padded = L + (T - L % T);
        if (padded < L)
            return CL_ERR_INVALID_PARAM;
        break;
    case PAD_ISO7816: {
        // With T 8, L 5 gives p 3 and L 8 gives p 0, but empty data gets a full block.
        uint32_t p = (L % T) ? T - L % T : (L == 0 ? T : 0);
        padded = L + p;
        if (padded < L)
            return CL_ERR_INVALID_PARAM;
        break;
    }
    default: /* 1, 2, 9 */
        // T is tested before T - 3 is computed, which would wrap for a smaller T. The 3 bytes are
        // the leading 00, the type and the 00 before the data.
        if ((L == 0 && !pad_rules::kBlockEmptyData) || T < pad_rules::kBlockMinTarget || L > T - 3)
            return CL_ERR_INVALID_PARAM;
        padded = T;
        break;
    }

    if (!output) {
        if (outLen)
            *outLen = padded;
        return CL_OK;
    }
    if (*outLen < padded) {
        *outLen = padded;
        return CL_ERR_BUFFER_TOO_SMALL;
    }

    switch (type) {
    case PAD_ZERO:
        // The data moves first: output may be the input itself, and clearing the front first would
        // destroy it. L 3 in T 8 lands at index 5.
        memmove(output + (T - L), data, L);
        memset(output, 0, T - L);
        break;
    case PAD_PKCS5: {
        uint32_t p = padded - L;
        if (output != data)
            memmove(output, data, L);
        memset(output + L, static_cast<int>(p & 0xFF), p);
        break;
    }
    case PAD_ISO7816: {
        uint32_t p = padded - L;
        if (output != data)
            memmove(output, data, L);
        if (p) {
            output[L] = 0x80;
            memset(output + L + 1, 0, p - 1);
        }
        break;
    }
    default: {
        // As above, the move precedes the header bytes. With L 5 and T 16 the filler is 8 bytes
        // from index 2, the separator stands at 10 and the data starts at 11.
        memmove(output + (T - L), data, L);
        output[0] = 0x00;
        output[1] = static_cast<uint8_t>(type);
        uint32_t fill = T - L - 3;
        if (type != PAD_PKCS1_TYPE2) {
            memset(output + 2, 0xFF, fill);
        } else if (fill > 0 && RandFillNonZero(output + 2, fill) != CL_OK) {
            /* A filler the pool could not make random would expose the
             * data: hand out nothing. */
            MemWipe(output, T);
            return CL_ERR_RANDOM_FAILED;
        }
        output[T - L - 1] = 0x00;
        break;
    }
    }
    *outLen = padded;
    return CL_OK;
}

ClErrorCode PadRemove(const uint8_t* data, uint32_t length, PadType type, uint32_t target,
                      uint8_t* output, uint32_t* outLen)
{
    const uint32_t L = length, T = target;
    if (!data || L == 0 || T == 0 || !KnownType(type) || !outLen)
        return CL_ERR_INVALID_PARAM;

    uint32_t start = 0, count = 0;
    switch (type) {
    case PAD_ZERO:
        if (L != T)
            return CL_ERR_INVALID_PARAM;
        // Zeros that belong to the front of the data cannot be told from padding and go too: 00 00
        // 05 00 gives 05 00, and an all-zero block gives no data.
        while (start < L && data[start] == 0)
            ++start;
        count = L - start;
        break;
    case PAD_PKCS1_TYPE1:
    case PAD_TYPE9:
    case PAD_PKCS1_TYPE2: {
        if (L != T || T < 4)
            return CL_ERR_INVALID_PARAM;
        if (data[0] != 0x00 || data[1] != type)
            return CL_ERR_BAD_DATA;
        uint32_t i = 2;
        if (type == PAD_PKCS1_TYPE2) {
            // The first zero ends the filler, which is why PadAdd fills with non-zero bytes. A
            // zero in the last byte does not count, as no data would follow it.
            while (i < L - 1 && data[i] != 0x00)
                ++i;
            if (i >= L - 1)
                return CL_ERR_BAD_DATA;
        } else {
            // Stopping at L - 2 keeps data[i] inside the block and leaves at least one byte after
            // the separator.
            while (i < L - 2 && data[i] == 0xFF)
                ++i;
            if (data[i] != 0x00)
                return CL_ERR_BAD_DATA;
        }
        /* PKCS#1 asks for at least eight filler bytes; a shorter one is a
         * forged or truncated block. */
        if (type != PAD_TYPE9 && i - 2 < PAD_PKCS1_MIN_FILLER)
            return CL_ERR_BAD_DATA;
        start = i + 1;
        count = L - start;
        break;
    }
    case PAD_PKCS5: {
        if (T > 255 || L % T != 0)
            return CL_ERR_INVALID_PARAM;
        uint32_t p = data[L - 1];
        if (p == 0 || p > L || p > T)
            return CL_ERR_BAD_DATA;
        for (uint32_t i = L - p; pad_rules::kPkcs5CheckAllBytes && i < L; ++i)
            if (data[i] != p)
                return CL_ERR_BAD_DATA;
        count = L - p;
        break;
    }
    case PAD_ISO7816: {
        if (L % T != 0)
            return CL_ERR_INVALID_PARAM;
        uint32_t j = 0;
        while (j < L && data[L - 1 - j] == 0)
            ++j;
        if (j == L || j > T)
            return CL_ERR_BAD_DATA;
        // j counts the trailing zeros. A block of 8 ending in 80 00 00 has j 2 and yields 5 bytes;
        // without the 80 marker the input counts as unpadded whole blocks and is returned in full.
        count = (data[L - 1 - j] == 0x80) ? L - j - 1 : L;
        break;
    }
    }
    return MemCopyOut(data + start, count, output, outLen);
}
