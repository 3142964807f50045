/* Hex helpers of the earlier library's crypto tests and the reading of
 * their request, answer and vector files. Header only. */
#ifndef TESTS_EARLIER_COMMON_CRYPTO_EARLIER_CRYPTO_SUPPORT_H
#define TESTS_EARLIER_COMMON_CRYPTO_EARLIER_CRYPTO_SUPPORT_H

#include <stdint.h>
#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>
#include "tests/file_bytes.h"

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

/* A file of the build tree (T:\ under Wine), relative with backslashes;
 * empty when it cannot be read. */
inline Bytes ReadBuildFile(const std::string& relative) { return test_files::ReadBytes("T:\\" + relative); }

inline bool WriteBuildFile(const std::string& relative, const Bytes& data)
{
    FILE* f = fopen(("T:\\" + relative).c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

/* The rest of an open file, which is closed. */
inline std::string ReadAll(FILE* f)
{
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, got);
    fclose(f);
    return text;
}

/* A line's words, "-" standing for an empty value. */
inline std::vector<std::string> RequestWords(const std::string& line)
{
    std::istringstream words(line);
    std::vector<std::string> w;
    std::string s;
    while (words >> s)
        w.push_back(s == "-" ? "" : s);
    return w;
}

}  // namespace earlier_test

#endif
