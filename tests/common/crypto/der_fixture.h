// Reads the fixtures that tests/common/crypto/data/make_der_fixtures.sh makes
// at build time (T:\tests\data\der\ under Wine).
#ifndef TESTS_COMMON_CRYPTO_DER_FIXTURE_H
#define TESTS_COMMON_CRYPTO_DER_FIXTURE_H

#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "common/crypto/der_node.h"
#include "tests/file_bytes.h"

// Helpers shared by the DER tests. Fixture files come in as raw bytes, or as text without its
// trailing line ends; spaced hex literals become bytes; and a node tree becomes its encoding, with
// a failed encode reported in the calling test.
inline std::vector<uint8_t> ReadDerFixture(const char* name)
{
    return test_files::ReadBytes(test_files::BuildRoot() + "tests\\data\\der\\" + name);
}

inline std::string ReadDerFixtureText(const char* name)
{
    std::vector<uint8_t> d = ReadDerFixture(name);
    std::string s(d.begin(), d.end());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

inline std::vector<uint8_t> HexBytes(const char* hex)
{
    std::vector<uint8_t> out;
    int hi = -1;
    for (const char* p = hex; *p; p++) {
        int v;
        if (*p >= '0' && *p <= '9') v = *p - '0';
        else if (*p >= 'a' && *p <= 'f') v = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F') v = *p - 'A' + 10;
        else continue;
        // Characters that are not hex digits are skipped even between the two halves of a byte,
        // and an odd last digit is dropped.
        if (hi < 0) hi = v;
        else { out.push_back((uint8_t)(hi << 4 | v)); hi = -1; }
    }
    return out;
}

// The DER of a tree, checked to encode.
inline std::vector<uint8_t> EncodeDer(const DerNode* n)
{
    uint32_t size = 0;
    // With no buffer, the call only sets size; the second call takes that size as the capacity.
    EXPECT_EQ(CL_OK, DerEncode(n, NULL, &size));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(CL_OK, DerEncode(n, out.data(), &size));
    EXPECT_EQ(out.size(), size);
    return out;
}

#endif
