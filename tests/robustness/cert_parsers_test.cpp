// test-prefixes: win64 win32
// test-depends: robustness_corpus cert_fixtures
// Robustness of the certificate parser at each level (no issuer key) and of
// the getters over what it finds.
#include "tests/robustness/runner.h"

#include <string.h>

#include "common/crypto/cert_parse.h"

namespace {

using robust::Bytes;

std::vector<Bytes> Certificates()
{
    std::vector<Bytes> all;
    for (const wchar_t* name : {L"rsa.der", L"p256.der", L"p384.der", L"sm2.der", L"leaf.der", L"uid.der"})
        all.push_back(robust::ReadFile(robust::BuildDir() + L"tests\\data\\cert\\" + name));
    return all;
}

// Returns 1 when at least one level accepts the input. The getters' results are ignored on
// purpose: they only have to cope with whatever fields an accepted parse hands them.
int ParseAll(const uint8_t* data, size_t size)
{
    static CertInfo info;
    int accepted = 0;
    for (CertParseLevel level : {CERT_PARSE_BASIC, CERT_PARSE_EXTENSIONS, CERT_PARSE_SIGNATURE}) {
        // Clearing removes pointers into an earlier input. The level is an input to CertParse kept
        // in the same record, so it must be set after the memset.
        memset(&info, 0, sizeof info);
        info.level = level;
        if (CertParse(size ? data : nullptr, static_cast<uint32_t>(size), nullptr, 1, &info) != 0)
            continue;
        accepted = 1;
        char text[1024];
        uint32_t n = sizeof text;
        CertNameToString(info.issuer, info.issuerSize, text, &n);
        // The size is passed by address and may have been changed by the call before, so it is set
        // to the full capacity again.
        n = sizeof text;
        CertNameToString(info.subject, info.subjectSize, text, &n);
        char before[15], after[15];
        uint32_t b = sizeof before, a = sizeof after;
        CertValidityToString(info.validity, info.validitySize, before, &b, after, &a);
        uint8_t serial[64];
        n = sizeof serial;
        CertGetSerial(info.serial, info.serialSize, serial, &n);
        uint32_t usage = 0;
        // The pointer is still null from the memset when the parse has set no extensions.
        if (info.extensions)
            CertGetKeyUsage(info.extensions, info.extensionsSize, &usage);
    }
    uint8_t field[16];
    uint32_t n = sizeof field;
    // This getter takes the raw input instead of the parsed record, so it also runs on inputs that
    // all three levels refused. Its outcome does not count towards acceptance.
    CertGetField(size ? data : nullptr, static_cast<uint32_t>(size), CERT_FIELD_NOT_AFTER, field, &n);
    return accepted;
}

TEST(Robustness, Certificates)
{
    robust::Runner runner("certificate", ParseAll);
    robust::TargetOptions options;
    options.der = true;
    options.randomScale = 5;
    // The undamaged certificates are the starting points from which the runner derives its damaged
    // inputs.
    runner.Run(Certificates(), options);
}

}  // namespace
