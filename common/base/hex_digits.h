/* Writing hex digits, for the hex modules of either build (internal). */
#ifndef COMMON_BASE_HEX_DIGITS_H
#define COMMON_BASE_HEX_DIGITS_H

#include <stdint.h>

namespace hex_digits {

inline const char kDigits[] = "0123456789ABCDEF";

template <typename C>
void Write(const uint8_t* p, uint32_t length, C* out)
{
    for (uint32_t i = 0; i < length; ++i) {
        out[2 * i] = static_cast<C>(kDigits[p[i] >> 4]);
        out[2 * i + 1] = static_cast<C>(kDigits[p[i] & 15]);
    }
    out[2 * length] = 0;
}

} // namespace hex_digits

#endif
