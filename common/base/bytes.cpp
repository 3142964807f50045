/*
 * Moves, fills, reverses, combines and randomises raw bytes under 32-bit lengths. The wide copies
 * turn character counts into bytes and hand over to the byte versions. The copy-out functions
 * share one order: check arguments, save the caller's capacity, store the needed size, then write
 * only if there is room. Random data comes from the pool in rand_pool.h.
 */
#include "common/base/bytes.h"

#include <string.h>

#include "common/crypto/rand_pool.h"

// The order of the tests decides the answer: a zero srcLen succeeds before either pointer is
// looked at, and dst must be known non-null before a later failure may clear it.
ClErrorCode MemCopyChecked(void* dst, uint32_t dstLen, const void* src, uint32_t srcLen)
{
    if (srcLen == 0)
        return CL_OK;
    if (!dst)
        return CL_ERR_INVALID_PARAM;
    if (!src) {
        memset(dst, 0, dstLen);
        return CL_ERR_BAD_DATA;
    }
    if (dstLen < srcLen) {
        memset(dst, 0, dstLen);
        return CL_ERR_BAD_LENGTH;
    }
    memmove(dst, src, srcLen);
    return CL_OK;
}

int MemCopy(void* dst, uint32_t dstLen, const void* src, uint32_t srcLen)
{
    return MemCopyChecked(dst, dstLen, src, srcLen) == CL_OK;
}

int MemCopyW(wchar_t* dst, uint32_t dstLen, const wchar_t* src, uint32_t srcLen)
{
    // Doubling must stay within 32 bits: 0x7FFFFFFF characters give 0xFFFFFFFE bytes, while
    // 0x80000000 would wrap to 0. A refusal here leaves dst as it was, without the clearing
    // MemCopyChecked does.
    if (dstLen > 0x7FFFFFFFu || srcLen > 0x7FFFFFFFu)
        return 0;
    return MemCopy(dst, dstLen * 2, src, srcLen * 2);
}

int MemCopyIfFits(void* dst, uint32_t dstLen, const void* src, uint32_t srcLen)
{
    if (srcLen == 0)
        return 1;
    if (!dst || !src || dstLen < srcLen)
        return 0;
    memmove(dst, src, srcLen);
    return 1;
}

int MemCopyIfFitsW(wchar_t* dst, uint32_t dstLen, const wchar_t* src, uint32_t srcLen)
{
    if (dstLen > 0x7FFFFFFFu || srcLen > 0x7FFFFFFFu)
        return 0;
    return MemCopyIfFits(dst, dstLen * 2, src, srcLen * 2);
}

ClErrorCode StrCopyOut(const char* text, uint32_t length, char* out, uint32_t* outLen)
{
    // The largest length is refused because adding the NUL would wrap the size to 0.
    if (!outLen || length == 0xFFFFFFFFu || (length && !text))
        return CL_ERR_INVALID_PARAM;
    uint32_t needed = length + 1;
    // Read before the needed size overwrites it. With length 5 and a capacity of 5, *outLen
    // becomes 6 and the copy is refused.
    uint32_t have = *outLen;
    *outLen = needed;
    if (!out)
        return CL_OK;
    if (have < needed)
        return CL_ERR_BUFFER_TOO_SMALL;
    memmove(out, text, length);
    out[length] = 0;
    return CL_OK;
}

ClErrorCode MemCopyOut(const void* data, uint32_t length, void* out, uint32_t* outLen)
{
    if (!outLen || (length && !data))
        return CL_ERR_INVALID_PARAM;
    uint32_t have = *outLen;
    *outLen = length;
    if (!out)
        return CL_OK;
    if (have < length)
        return CL_ERR_BUFFER_TOO_SMALL;
    memmove(out, data, length);
    return CL_OK;
}

ClErrorCode MemCopyOutElements(const void* data, uint32_t count, void* out,
                               uint32_t* outCount, uint32_t elementSize)
{
    if (!outCount || elementSize == 0 || (count && !data))
        return CL_ERR_INVALID_PARAM;
    // Multiplied in 64 bits: 0x40000000 elements of 4 bytes make 0x100000000, which 32 bits would
    // cut to 0. Such a request is refused with *outCount unchanged.
    uint64_t bytes = static_cast<uint64_t>(count) * elementSize;
    if (bytes > 0xFFFFFFFFu)
        return CL_ERR_INVALID_PARAM;
    uint32_t have = *outCount;
    *outCount = count;
    if (!out)
        return CL_OK;
    if (have < count)
        return CL_ERR_BUFFER_TOO_SMALL;
    memmove(out, data, static_cast<size_t>(bytes));
    return CL_OK;
}

int MemFill(void* buf, uint8_t value, uint32_t length)
{
    if (!buf || length == 0)
        return 0;
    memset(buf, value, length);
    /* The compiler must assume the filled bytes are read afterwards, so the
     * fill of a buffer about to die (a wipe) is never dropped. A plain memset
     * keeps wipes cheap enough for every block of a cipher or hash. */
    __asm__ __volatile__("" : : "r"(buf) : "memory");
    return 0;
}

void MemWipe(void* buf, uint32_t length)
{
    MemFill(buf, 0, length);
}

void MemReverse(void* buf, uint32_t length)
{
    // Length 0 has to leave here, or length - 1 would wrap and index far outside the buffer.
    if (!buf || length < 2)
        return;
    uint8_t* p = static_cast<uint8_t*>(buf);
    for (uint32_t i = 0, j = length - 1; i < j; ++i, --j) {
        uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

uint32_t MemReverseCopy(const void* src, void* dst, uint32_t length)
{
    if (!src || !dst)
        return 0;
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    // Only identical pointers are handled in place. Ranges that overlap in part must not be
    // passed, since the loop below could read bytes it has already replaced.
    if (s == d) {
        MemReverse(d, length);
        return length;
    }
    for (uint32_t i = 0; i < length; ++i)
        d[i] = s[length - 1 - i];
    return length;
}

void MemReverseUnits(void* buf, uint32_t unitSize, uint32_t length)
{
    uint32_t unit = unitSize & 0xFFFFu;
    if (!buf || unit == 0 || length == 0 || length % unit != 0 || unit == 1)
        return;
    uint8_t* p = static_cast<uint8_t*>(buf);
    // As length is a multiple of unit, off lands exactly on length. With unit 4 and length 8,
    // bytes 0 1 2 3 4 5 6 7 become 3 2 1 0 7 6 5 4.
    for (uint32_t off = 0; off < length; off += unit)
        MemReverse(p + off, unit);
}

void MemXor(const void* src, void* dst, uint32_t length)
{
    if (!src || !dst)
        return;
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    for (uint32_t i = 0; i < length; ++i)
        d[i] ^= s[i];
}

void MemNot(void* buf, uint32_t length)
{
    if (!buf)
        return;
    uint8_t* p = static_cast<uint8_t*>(buf);
    for (uint32_t i = 0; i < length; ++i)
        p[i] = static_cast<uint8_t>(~p[i]);
}

// Length 0 counts as filled for a non-null buffer, while null gives -1 at any length.
int MemIsFilled(const void* buf, uint8_t value, uint32_t length)
{
    if (!buf)
        return -1;
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    for (uint32_t i = 0; i < length; ++i)
        if (p[i] != value)
            return -1;
    return 0;
}

ClErrorCode RandFill(void* buf, uint32_t length)
{
    if (!buf || length == 0)
        return CL_ERR_INVALID_PARAM;
    return RandBytesSeeded(buf, length);
}

// Fills the buffer in one draw, then redraws only the bytes that came out zero, one at a time. A
// null buf makes RandFill fail, so p is not read.
ClErrorCode RandFillNonZero(void* buf, uint32_t length)
{
    ClErrorCode rc = RandFill(buf, length);
    uint8_t* p = static_cast<uint8_t*>(buf);
    /* A failed draw stops the loop: a pool that cannot be made writes
     * zeros, and retrying would never end. */
    for (uint32_t i = 0; rc == CL_OK && i < length; ++i)
        while (rc == CL_OK && p[i] == 0)
            rc = RandBytes(&p[i], 1);
    return rc;
}

ClErrorCode RandPermutation(uint8_t* buf, uint32_t length)
{
    // Masking keeps i + 1 within a byte. A length of 300 gives n = 44, and 256 gives 0, which is
    // refused.
    uint32_t n = length & 0xFFu;
    if (!buf || n == 0)
        return CL_ERR_INVALID_PARAM;
    for (uint32_t i = 0; i < n; ++i)
        buf[i] = static_cast<uint8_t>(i + 1);
    /* Fresh pool output stirred back in; it is the pool's own, so it earns
     * no entropy credit. */
    uint8_t seed[16];
    ClErrorCode rc = RandBytesSeeded(seed, sizeof seed);
    if (rc == CL_OK)
        RandMix(seed, sizeof seed);
    MemWipe(seed, sizeof seed);
    // Shuffles from the end: position i swaps with some k from 0 to i and is then final. For n =
    // 4, i = 3 and r = 10, k is 2, so 1 2 3 4 becomes 1 2 4 3. The signed index lets the loop end
    // below 0.
    for (int32_t i = static_cast<int32_t>(n) - 1; rc == CL_OK && i >= 0; --i) {
        uint8_t r = 0;
        rc = RandBytes(&r, 1);
        uint32_t k = r % static_cast<uint32_t>(i + 1);
        if (rc == CL_OK && k != static_cast<uint32_t>(i)) {
            uint8_t t = buf[i];
            buf[i] = buf[k];
            buf[k] = t;
        }
    }
    return rc;
}
