// Reads the fixtures that make_der_key_fixtures.sh makes at build time
// (T:\tests\earlier\common\crypto\der_keys\ under Wine). Header only.
#ifndef TESTS_EARLIER_COMMON_CRYPTO_DER_KEY_FIXTURE_H
#define TESTS_EARLIER_COMMON_CRYPTO_DER_KEY_FIXTURE_H

#include <string>

#include "earlier_crypto_support.h"
#include "tests/file_bytes.h"

namespace earlier_test {

inline std::string FixturePath(const char* name)
{
    return test_files::BuildRoot() + "tests\\earlier\\common\\crypto\\der_keys\\" + name;
}

inline Bytes Fixture(const char* name) { return test_files::ReadBytes(FixturePath(name)); }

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
