// The earlier library's PFX import through the system: files the host
// openssl tool wrote, their keys compared with the same keys as CryptoAPI
// blobs, and the key containers the import makes.
// test-depends: earlier_rsa_fixtures
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>
#include <wincrypt.h>

#include <set>
#include <string>

#include "common/base/lifecycle.h"
#include "common/crypto/capi_key_blob.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/pfx_import.h"
#include "earlier_crypto_support.h"
#include "tests/common/crypto/key_containers.h"

using namespace earlier_test;

namespace {

const char kDir[] = "T:\\tests\\data\\earlier_rsa\\";

std::string Path(const char* name) { return kDir + std::string(name); }
Bytes Fixture(const std::string& name) { return ReadBuildFile("tests\\data\\earlier_rsa\\" + name); }

KeyBlob BlobKey(const char* name)
{
    Bytes b = Fixture(name);
    KeyBlob k;
    EXPECT_EQ(KeyBlobFromCapiBlob(b.data(), (uint32_t)b.size(), &k), CL_OK) << name;
    return k;
}

class EarlierPfx : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LibInit(), 0u); }
    static void TearDownTestSuite() { LibCleanup(); }
};

TEST_F(EarlierPfx, ImportsKeyAndCertificateAndLeavesNoContainer)
{
    const std::set<std::string> before = KeyContainers();
    const KeyBlob want = BlobKey("k1024.priv.blob");
    const Bytes cert = Fixture("k1024.cert.der");
    ASSERT_FALSE(cert.empty());

    KeyBlob k;
    memset(&k, 0xEE, sizeof k);
    uint8_t out[4096];
    uint32_t size = 0;
    // Size query first: the key comes with it.
    ASSERT_EQ(PfxImportFile(Path("k1024.pfx").c_str(), "pfx pass", &k, nullptr, &size), CL_OK);
    EXPECT_EQ(size, cert.size());
    EXPECT_EQ(memcmp(&k, &want, sizeof k), 0);
    memset(&k, 0xEE, sizeof k);
    size = sizeof out;
    ASSERT_EQ(PfxImportFile(Path("k1024.pfx").c_str(), "pfx pass", &k, out, &size), CL_OK);
    EXPECT_EQ(Bytes(out, out + size), cert);
    EXPECT_EQ(memcmp(&k, &want, sizeof k), 0);
    // A short buffer: its size, no key.
    memset(&k, 0xEE, sizeof k);
    size = (uint32_t)cert.size() - 1;
    EXPECT_EQ(PfxImportFile(Path("k1024.pfx").c_str(), "pfx pass", &k, out, &size), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, cert.size());
    EXPECT_EQ(k.keyType, 0xEEEEEEEEu);
    EXPECT_EQ(KeyContainers(), before);
}

TEST_F(EarlierPfx, RefusalsAreFailures)
{
    const std::set<std::string> before = KeyContainers();
    KeyBlob k;
    memset(&k, 0xEE, sizeof k);
    uint8_t out[4096];
    uint32_t size = sizeof out;
    // A wrong password: never success, whatever the system reports (Wine
    // gives no error code for it).
    ClErrorCode rc = PfxImportFile(Path("k1024.pfx").c_str(), "wrong pass", &k, out, &size);
    EXPECT_NE(rc, CL_OK);
    EXPECT_EQ(k.keyType, 0xEEEEEEEEu);
    EXPECT_EQ(PfxImportFile(Path("k1024.pfx").c_str(), "", &k, out, &size) == CL_OK, false);
    // Not a PFX at all, and no file.
    EXPECT_NE(PfxImportFile(Path("k1024.cert.der").c_str(), "pfx pass", &k, out, &size), CL_OK);
    EXPECT_NE(PfxImportFile(Path("missing.pfx").c_str(), "pfx pass", &k, out, &size), CL_OK);
    EXPECT_EQ(PfxImportFile(nullptr, "pfx pass", &k, out, &size), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(PfxImportFile(Path("k1024.pfx").c_str(), nullptr, &k, out, &size), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(PfxImportFile(Path("k1024.pfx").c_str(), "pfx pass", &k, out, nullptr), CL_ERR_INVALID_PARAM);
    std::string longPassword(300, 'x');
    EXPECT_NE(PfxImportFile(Path("k1024.pfx").c_str(), longPassword.c_str(), &k, out, &size), CL_OK);
    EXPECT_EQ(k.keyType, 0xEEEEEEEEu);
    EXPECT_EQ(KeyContainers(), before);
}

// A key whose d or a CRT part is shorter than its field: the system must
// either give it right or the import fails; a wrong key is never handed out.
TEST_F(EarlierPfx, ShortPartsKeyIsRightOrRefused)
{
    const std::set<std::string> before = KeyContainers();
    const KeyBlob want = BlobKey("short.priv.blob");
    KeyBlob k;
    memset(&k, 0xEE, sizeof k);
    uint8_t out[4096];
    uint32_t size = sizeof out;
    ClErrorCode rc = PfxImportFile(Path("short.pfx").c_str(), "pfx pass", &k, out, &size);
    if (rc == CL_OK) {
        EXPECT_EQ(memcmp(&k, &want, sizeof k), 0);
        EXPECT_EQ(Bytes(out, out + size), Fixture("short.cert.der"));
    } else {
        EXPECT_EQ(rc, CL_ERR_BAD_DATA);
        EXPECT_EQ(k.keyType, 0xEEEEEEEEu);
        fprintf(stderr, "[ note ] the system exported the short-part key wrongly; refused\n");
    }
    EXPECT_EQ(KeyContainers(), before);
}

}  // namespace
