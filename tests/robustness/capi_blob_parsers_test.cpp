// test-prefixes: win64 win32
// test-depends: robustness_corpus
// Robustness of the CryptoAPI key-blob reader: public and private RSA blobs
// exported by the system's RSA provider, then damaged.
#include "tests/robustness/runner.h"

#include <wincrypt.h>

#include <string.h>

#include "common/crypto/capi_key_blob.h"

namespace {

using robust::Bytes;

// A fresh exportable key of the default provider, exported both ways.
std::vector<Bytes> ExportedBlobs()
{
    std::vector<Bytes> out;
    HCRYPTPROV prov = 0;
    // CRYPT_VERIFYCONTEXT gives a temporary key container, so the generated keys are not stored
    // and need no clean-up beyond their handles.
    if (!CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return out;
    for (DWORD bits : {512u, 1024u}) {
        HCRYPTKEY key = 0;
        // The upper 16 bits of the flags carry the key length, for example 512 << 16 = 0x02000000.
        // Without CRYPT_EXPORTABLE the private blob could not be exported.
        if (!CryptGenKey(prov, AT_KEYEXCHANGE, (bits << 16) | CRYPT_EXPORTABLE, &key))
            continue;
        for (DWORD type : {PUBLICKEYBLOB, PRIVATEKEYBLOB}) {
            DWORD size = 0;
            // The first call, without a buffer, only reports the size; the second fills the blob
            // and may lower that size, hence the resize.
            if (CryptExportKey(key, 0, type, 0, nullptr, &size)) {
                Bytes blob(size);
                if (CryptExportKey(key, 0, type, 0, blob.data(), &size)) {
                    blob.resize(size);
                    out.push_back(blob);
                }
            }
        }
        CryptDestroyKey(key);
    }
    CryptReleaseContext(prov, 0);
    return out;
}

TEST(Robustness, CapiKeyBlobs)
{
    std::vector<Bytes> blobs = ExportedBlobs();
    // Two key lengths times two blob types make 4; a failed step in ExportedBlobs is skipped
    // silently and shows up only here.
    ASSERT_EQ(blobs.size(), 4u) << "the RSA provider exported no keys";
    robust::Runner runner("capi-blob", [](const uint8_t* data, size_t size) {
        static KeyBlob key;
        // The record is static and shared by all inputs, so it is cleared first: any nonzero byte
        // after a refusal then comes from this call.
        memset(&key, 0, sizeof key);
        ClErrorCode r = KeyBlobFromCapiBlob(size ? data : nullptr, static_cast<uint32_t>(size), &key);
        if (r != 0) {
            static const KeyBlob zero = {};
            EXPECT_EQ(memcmp(&key, &zero, sizeof key), 0) << "a refused blob left key material";
            return 0;
        }
        EXPECT_EQ(key.keyType, KEY_TYPE_RSA);
        return 1;
    });
    robust::TargetOptions options;
    options.randomScale = 5;
    options.extra = [](const Bytes& valid, robust::Rng&, const robust::Visit& visit) {
        // Bit lengths and exponents that the header may announce.
        for (uint32_t bits : {0u, 8u, 17u, 4097u, 8192u, 0xFFFFFFF0u}) {
            // The patches touch bytes 12 to 15 (bit length) and 16 to 19 (exponent), so 20 bytes
            // are needed. The first pass returns for shorter blobs, which also protects the
            // exponent patch after the loop.
            if (valid.size() < 20)
                return;
            Bytes m = valid;
            // The bit length follows the 8-byte blob header and the 4-byte magic, hence offset 12.
            memcpy(&m[12], &bits, 4);
            robust::VisitBytes(visit, "bit length", m);
        }
        Bytes zeroExp = valid;
        memset(&zeroExp[16], 0, 4);
        robust::VisitBytes(visit, "exponent 0", zeroExp);
    };
    runner.Run(blobs, options);
}

}  // namespace
