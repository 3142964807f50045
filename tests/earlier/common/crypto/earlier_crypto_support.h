/* Hex helpers of the earlier library's crypto tests. Header only. */
#ifndef TESTS_EARLIER_COMMON_CRYPTO_EARLIER_CRYPTO_SUPPORT_H
#define TESTS_EARLIER_COMMON_CRYPTO_EARLIER_CRYPTO_SUPPORT_H

#include <stdint.h>

#include <string>
#include <vector>

namespace earlier_test {

using Bytes = std::vector<uint8_t>;

inline Bytes Hex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back((uint8_t)std::stoul(hex.substr(i, 2), nullptr, 16));
    return out;
}

inline std::string ToHex(const uint8_t* p, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

inline std::string ToHex(const Bytes& b)
{
    return ToHex(b.data(), b.size());
}

inline Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

}  // namespace earlier_test

#endif
