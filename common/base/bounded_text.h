/* The bounded copy, append and format steps behind the string helpers of
 * bounded_strings.h, for char and wide text alike (internal to the
 * library's string modules). */
#ifndef COMMON_BASE_BOUNDED_TEXT_H
#define COMMON_BASE_BOUNDED_TEXT_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

namespace bounded {

template <typename C>
int Copy(C* dst, uint32_t size, const C* src)
{
    if (!dst || size == 0 || !src)
        return 0;
    uint32_t i = 0;
    for (; i + 1 < size && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return src[i] == 0;
}

template <typename C>
uint32_t Length(const C* s, uint32_t count)
{
    if (!s)
        return 0;
    uint32_t n = 0;
    while (n < count && s[n])
        ++n;
    return n;
}

template <typename C>
int Append(C* dst, uint32_t size, const C* text)
{
    if (!dst || size == 0 || !text)
        return 0;
    if (!text[0])
        return 1;
    // Measured within the buffer: a destination without a terminator in its
    // size must not be read, let alone written, beyond it.
    uint32_t n = Length(dst, size);
    if (n >= size)
        return 0;
    return Copy(dst + n, size - n, text);
}

// The formatter writes no terminator on an exact fit and answers -1 when the
// output was longer than the limit; both end with one written at size - 1.
template <typename C>
int Printf(C* dst, uint32_t size, const C* format, va_list args,
           int (*formatter)(C*, size_t, const C*, va_list))
{
    if (!dst || size == 0 || size > 0x7FFFFFFFu || !format)
        return 0;
    int written = formatter(dst, size - 1, format, args);
    dst[size - 1] = 0;
    return written >= 0 && static_cast<uint32_t>(written) <= size - 1;
}

template <typename C>
C AsciiLower(C c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<C>(c + ('a' - 'A')) : c;
}

template <typename C>
C AsciiUpper(C c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<C>(c - ('a' - 'A')) : c;
}

template <typename C>
C* ChangeCase(C* s, uint32_t count, C (*change)(C))
{
    if (!s)
        return nullptr;
    for (uint32_t i = 0; i < count && s[i]; ++i)
        s[i] = change(s[i]);
    return s;
}

} // namespace bounded

#endif
