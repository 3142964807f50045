/* Helpers of the elliptic-curve tests: hex both ways, padding, a key that
 * frees itself. Header only. */
#ifndef TESTS_COMMON_CRYPTO_ECC_SUPPORT_H
#define TESTS_COMMON_CRYPTO_ECC_SUPPORT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "common/crypto/ecc_key.h"

namespace ecc_test {

using Bytes = std::vector<uint8_t>;

/* Hex text to bytes; an odd digit count reads as if led by a zero (the
 * vectors drop leading zeros). */
inline Bytes Hex(std::string s)
{
    if (s.size() % 2)
        s.insert(s.begin(), '0');
    Bytes b;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return b;
}

inline std::string ToHex(const Bytes& b)
{
    static const char d[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes PadLeft(Bytes b, size_t len)
{
    if (b.size() < len)
        b.insert(b.begin(), len - b.size(), 0);
    return b;
}

/* Frees its key at the end of a scope. */
struct Key {
    EccKey* k = nullptr;
    explicit Key(EccKey* p = nullptr) : k(p) {}
    ~Key() { EccKeyFree(&k); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    EccKey* operator->() const { return k; }
    operator EccKey*() const { return k; }
};

} // namespace ecc_test

#endif
