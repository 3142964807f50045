// test-prefixes: win64
// Robustness of the elliptic-curve inputs: explicit curve records (every
// text read within its field), and public points with a raw signature, on
// every built-in curve.
#include "tests/robustness/runner.h"

#include <string.h>

#include <openssl/err.h>

#include "common/crypto/ecc_key.h"
#include "common/crypto/ecc_signature.h"

namespace {

using robust::Bytes;

Bytes RecordOf(const EccCurveParams& p)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&p);
    return Bytes(b, b + sizeof(p));
}

// A record from the input: its bytes, the rest filled with hex digits, so a
// cut input leaves fields without a terminator.
int ParseParams(const uint8_t* data, size_t size)
{
    EccCurveParams params;
    memset(&params, 'F', sizeof(params));
    memcpy(&params, data, size < sizeof(params) ? size : sizeof(params));
    EccKey* key = nullptr;
    int accepted = 0;
    if (EccKeyCreateFromParams(&params, &key) == CL_OK) {
        // What was built exports and keeps its shape.
        EccCurveParams back;
        EccCurveId id = 0;
        ClErrorCode rc = EccGetParams(key, &id, &back);
        EXPECT_TRUE(rc == CL_OK || rc == CL_ERR_BAD_LENGTH) << rc; /* a value too long for its field */
        if (rc == CL_OK) {
            EXPECT_EQ(back.bytes, EccKeyGetBytes(key));
        }
        accepted = 1;
    } else {
        EXPECT_EQ(nullptr, key) << "a refused record left a key";
    }
    EccKeyFree(&key);
    ERR_clear_error();
    return accepted;
}

// Curve index, then X || Y, then r || s over a fixed digest: the point
// check and a verification with the point.
const uint8_t kDigest[66] = {0x5A, 0x5A, 0x5A, 0x5A};
int ParsePoint(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    EccKey* key = EccNewKey(EccCurveAt(data[0] % ECC_CURVE_COUNT)->id);
    const uint32_t kb = EccKeyGetBytes(key);
    const uint32_t rest = static_cast<uint32_t>(size - 1);
    int accepted = 0;
    if (EccValidatePoint(key, data + 1, rest > 2 * kb ? 2 * kb : rest) == CL_OK) {
        accepted = 1;
        if (rest >= 4 * kb) {
            ClErrorCode rc = EccVerifyDigestXY(key, data + 1, kDigest, data + 1 + 2 * kb);
            EXPECT_TRUE(rc == CL_OK || rc == CL_ERR_VERIFY_FAILED) << rc;
        }
    }
    EccKeyFree(&key);
    ERR_clear_error();
    return accepted;
}

TEST(Robustness, EccCurveParams)
{
    std::vector<Bytes> valid;
    for (uint32_t i = 0; i < ECC_CURVE_COUNT; ++i) {
        EccKey* key = EccNewKey(EccCurveAt(i)->id);
        EccCurveParams p;
        ASSERT_EQ(CL_OK, EccGetParams(key, nullptr, &p));
        valid.push_back(RecordOf(p));
        EccKeyFree(&key);
    }
    for (const Bytes& v : valid)
        ParseParams(v.data(), v.size()); // OpenSSL's lazy set-up before counting
    robust::Runner runner("ecc-params", ParseParams);
    robust::TargetOptions options;
    options.randomScale = 1;
    runner.Run(valid, options);
}

TEST(Robustness, EccPoints)
{
    std::vector<Bytes> valid;
    for (uint32_t i = 0; i < ECC_CURVE_COUNT; ++i) {
        EccKey* key = EccNewKey(EccCurveAt(i)->id);
        const uint32_t kb = EccKeyGetBytes(key);
        Bytes in(1 + 4 * kb), d(kb);
        in[0] = static_cast<uint8_t>(i);
        ASSERT_EQ(CL_OK, EccGenerate(key, d.data(), in.data() + 1));
        ASSERT_EQ(CL_OK, EccSignDigest(key, kDigest, in.data() + 1 + 2 * kb));
        valid.push_back(in);
        EccKeyFree(&key);
    }
    for (const Bytes& v : valid)
        ParsePoint(v.data(), v.size());
    robust::Runner runner("ecc-point", ParsePoint);
    robust::TargetOptions options;
    runner.Run(valid, options);
}

}  // namespace
