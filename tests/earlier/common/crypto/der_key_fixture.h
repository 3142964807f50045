// Reads the fixtures that make_der_key_fixtures.sh makes at build time
// (T:\tests\earlier\common\crypto\der_keys\ under Wine). Header only.
#ifndef TESTS_EARLIER_COMMON_CRYPTO_DER_KEY_FIXTURE_H
#define TESTS_EARLIER_COMMON_CRYPTO_DER_KEY_FIXTURE_H

#include <windows.h>
#include <stdio.h>

#include <string>

#include "earlier_crypto_support.h"

namespace earlier_test {

inline std::string FixturePath(const char* name)
{
    char root[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA("QV_BUILD_DIR", root, MAX_PATH);
    std::string path = (n && n < MAX_PATH) ? root : "T:\\";
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path + "tests\\earlier\\common\\crypto\\der_keys\\" + name;
}

inline Bytes Fixture(const char* name)
{
    Bytes data;
    FILE* f = fopen(FixturePath(name).c_str(), "rb");
    if (!f)
        return data;
    uint8_t buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + got);
    fclose(f);
    return data;
}

inline std::string FixtureText(const char* name)
{
    Bytes d = Fixture(name);
    std::string s(d.begin(), d.end());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

}  // namespace earlier_test

#endif
