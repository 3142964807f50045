// test-depends: pkcs7_fixtures
// PKCS#7: data ContentInfo bytes; SignedData built for RSA-2048, P-256 and
// SM2 signers (signatures made by OpenSSL in process) and verified by
// OpenSSL's CMS reader, embedded and detached, then read back; messages of
// the host openssl tool (cms -sign -noattr, crl2pkcs7 -nocrl) read whole;
// wrapped keys opened with OpenSSL's RSA and 3DES; the SM2 envelope;
// OpenSSL's EncryptedData (PKCS#12 and PBES2 schemes) decrypted from DER.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "common/base/lifecycle.h"
#include "common/base/memory.h"
#include "common/crypto/der_node.h"
#include "common/crypto/pkcs7.h"
#include "common/crypto/sig_encoding.h"

namespace {

// Exercises the PKCS#7 builders and readers by crossing them with OpenSSL: what the library builds
// OpenSSL verifies or opens, and what OpenSSL or its tool produced the library reads. Small
// helpers load fixtures, move library-allocated blocks into vectors and convert curve signatures
// between the DER pair and the fixed-width raw form the library uses. Several tests edit single
// bytes or lengths of valid messages to pin the error codes. Output variables are often preset to
// odd values, so that a result of zero or null proves the callee wrote it. The library must be
// initialised before any of these calls, which the fixture class does.
typedef std::vector<uint8_t> Bytes;

// A missing file is not reported here: it reads as an empty vector, which the callers then meet as
// a failed assertion, parse or comparison.
Bytes Read(const std::string& name)
{
    std::ifstream f(("T:\\tests\\data\\pkcs7\\" + name).c_str(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Takes over a block the library allocated: copies it, then releases it with MemFree. The pointer
// arrives by value, so the caller's own variable still holds the released address and must not be
// used or taken again.
Bytes Take(uint8_t* block, uint32_t size)
{
    Bytes b(block, block + size);
    MemFree(&block);
    return b;
}

// An empty needle counts as found in any non-empty buffer, so pass a needle known to hold bytes.
bool Contains(const Bytes& hay, const Bytes& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Returns null when the file is missing or is no private key. The caller owns the key and frees it
// with EVP_PKEY_free.
EVP_PKEY* Key(const std::string& name)
{
    Bytes p8 = Read(name + ".p8");
    const unsigned char* p = p8.data();
    return d2i_AutoPrivateKey(nullptr, &p, (long)p8.size());
}

// OpenSSL's signature of data (DER { r, s } for curves); SM2 with the
// default id over SM3.
Bytes OpensslSign(EVP_PKEY* key, const EVP_MD* md, const Bytes& data, bool sm2)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    // Room to spare for an RSA-2048 signature of 256 bytes or a DER pair of about 72; n goes in as
    // the capacity and comes back as the length used.
    Bytes sig(1024);
    size_t n = sig.size();
    // The order matters: the init call creates pctx, and the SM2 identity must be set before the
    // data, because SM2 hashes the identity and the public key ahead of the message. pctx belongs
    // to ctx and is not freed separately.
    bool ok = EVP_DigestSignInit(ctx, &pctx, md, nullptr, key) == 1 &&
              (!sm2 || EVP_PKEY_CTX_set1_id(pctx, "1234567812345678", 16) == 1) &&
              EVP_DigestSign(ctx, sig.data(), &n, data.data(), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    // Any failed step gives an empty signature, which callers can test for.
    sig.resize(ok ? n : 0);
    return sig;
}

// Mirrors OpensslSign, with the same SM2 identity on both sides. False covers a failed setup as
// well as a signature that does not match.
bool OpensslVerify(EVP_PKEY* key, const EVP_MD* md, const Bytes& data, const Bytes& sig, bool sm2)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    bool ok = EVP_DigestVerifyInit(ctx, &pctx, md, nullptr, key) == 1 &&
              (!sm2 || EVP_PKEY_CTX_set1_id(pctx, "1234567812345678", 16) == 1) &&
              EVP_DigestVerify(ctx, sig.data(), sig.size(), data.data(), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

// Turns a DER { r, s } into r and s of half bytes each, 64 bytes for a 32-byte curve. DER integers
// vary in length, dropping leading zeros and adding a sign byte, so the two forms cannot be
// compared directly.
Bytes Raw(const Bytes& der, uint32_t half)
{
    Bytes raw(2 * half);
    uint32_t n = (uint32_t)raw.size();
    EXPECT_EQ(SigDerToRawFixed(der.data(), (uint32_t)der.size(), half, raw.data(), &n), 0u);
    return raw;
}

// The reverse of Raw. The size goes in as the capacity of 600 and comes back as the DER length, to
// which the vector is cut.
Bytes ToDer(const Bytes& raw)
{
    Bytes der(600);
    uint32_t n = (uint32_t)der.size();
    EXPECT_EQ(SigRawToDer(raw.data(), (uint32_t)raw.size(), der.data(), &n), 0u);
    der.resize(n);
    return der;
}

// OpenSSL's CMS reader: cms -verify -noverify -binary -inform DER
// [-content].
bool CmsVerifies(const Bytes& message, const Bytes* detached, Bytes* content)
{
    // A memory BIO over existing bytes does not copy them, so message and the detached content
    // must stay alive until the verification is done.
    BIO* in = BIO_new_mem_buf(message.data(), (int)message.size());
    CMS_ContentInfo* cms = d2i_CMS_bio(in, nullptr);
    BIO* dcont = detached ? BIO_new_mem_buf(detached->data(), (int)detached->size()) : nullptr;
    BIO* out = BIO_new(BIO_s_mem());
    // The signers' certificates are not checked against a store, since no store is given.
    // CMS_BINARY keeps OpenSSL from translating line ends, which would change the digest of the
    // content.
    bool ok = cms && CMS_verify(cms, nullptr, nullptr, dcont, out, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) == 1;
    if (ok && content) {
        char* p = nullptr;
        // The pointer leads into the BIO's own memory, so the bytes are copied out before the BIO
        // is freed.
        long n = BIO_get_mem_data(out, &p);
        content->assign(p, p + n);
    }
    CMS_ContentInfo_free(cms);
    BIO_free(in);
    BIO_free(dcont);
    BIO_free(out);
    return ok;
}

// The 99 in keyType and hashId is a marker for "not written". A message without a signer must turn
// both into 0.
struct Parsed {
    ClErrorCode r = 0;
    Bytes content, certs, signature;
    uint32_t certCount = 0;
    KeyType keyType = 99;
    HashId hashId = 99;
};

// Reads a SignedData in two passes, the first for the sizes and the second for the contents. If
// the first pass fails, r holds its error and the other fields keep their defaults.
Parsed Parse(const Bytes& der)
{
    Parsed p;
    uint32_t contentSize = 0, certsSize = 0, sigSize = 0;
    p.r = Pkcs7ParseSignedData(der.data(), (uint32_t)der.size(), nullptr, &contentSize, nullptr, &certsSize,
                               nullptr, nullptr, nullptr, nullptr, &sigSize);
    if (p.r != 0)
        return p;
    // The extra byte keeps data() non-null when a part is empty, so the second call gets real
    // buffers instead of another size query. The sizes passed are still the exact ones, and the
    // resizes below drop the extra byte.
    p.content.resize(contentSize + 1);
    p.certs.resize(certsSize + 1);
    p.signature.resize(sigSize + 1);
    p.r = Pkcs7ParseSignedData(der.data(), (uint32_t)der.size(), p.content.data(), &contentSize, p.certs.data(),
                               &certsSize, &p.certCount, &p.keyType, &p.hashId, p.signature.data(), &sigSize);
    p.content.resize(contentSize);
    p.certs.resize(certsSize);
    p.signature.resize(sigSize);
    return p;
}

// Empty vectors are passed as null: no data makes a detached message and no signature makes one
// without a signer. The error code goes to r, and the result is empty on failure.
Bytes Build(KeyType keyType, HashId hash, const Bytes& data, const Bytes& cert, const Bytes& sig, ClErrorCode* r)
{
    uint8_t* out = nullptr;
    uint32_t size = 0;
    *r = Pkcs7BuildSignedData(keyType, hash, data.empty() ? nullptr : data.data(), (uint32_t)data.size(),
                              cert.data(), (uint32_t)cert.size(), sig.empty() ? nullptr : sig.data(),
                              (uint32_t)sig.size(), &out, &size);
    return *r == 0 ? Take(out, size) : Bytes();
}

class Pkcs7 : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; an assertion failure here marks the suite as
    // failed.
    static void SetUpTestSuite() { ASSERT_EQ(LibInit(), 0u); }
};

TEST_F(Pkcs7, DataContentInfo)
{
    const uint8_t abc[] = {0x61, 0x62, 0x63};
    uint8_t* out = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(Pkcs7BuildData(abc, 3, &out, &size), 0u);
    Bytes der = Take(out, size);
    // The outer length 0x12 is 18: the OID takes 2 + 9 bytes and the [0] takes 2 + 5, holding an
    // OCTET STRING of 2 + 3.
    const Bytes expected = {0x30, 0x12, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01,
                            0x07, 0x01, 0xA0, 0x05, 0x04, 0x03, 0x61, 0x62, 0x63};
    EXPECT_EQ(der, expected);
    Pkcs7ContentType type = 0;
    EXPECT_EQ(Pkcs7GetContentType(der.data(), size, &type), 0u);
    EXPECT_EQ(type, PKCS7_DATA);
    // A non-null start value shows that the reader overwrites the pointer and does not try to free
    // what it held.
    out = reinterpret_cast<uint8_t*>(1);
    ASSERT_EQ(Pkcs7ParseData(der.data(), size, &out, &size), 0u);
    EXPECT_EQ(Take(out, size), Bytes(abc, abc + 3));
    // Empty data is refused even with a valid pointer, just as a null pointer with a length is.
    EXPECT_EQ(Pkcs7BuildData(abc, 0, &out, &size), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Pkcs7BuildData(nullptr, 3, &out, &size), CL_ERR_INVALID_PARAM);

    // Another type is BAD_DATA; a [0] without an OCTET STRING INVALID_PARAM.
    Bytes signedType = expected;
    // Byte 12 is the last arc of the content type OID: 1 is data and 2 is signedData. The lengths
    // stay valid, so the type alone causes the refusal.
    signedType[12] = 0x02;
    EXPECT_EQ(Pkcs7ParseData(signedType.data(), (uint32_t)signedType.size(), &out, &size), CL_ERR_BAD_DATA);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Pkcs7GetContentType(signedType.data(), (uint32_t)signedType.size(), &type), 0u);
    EXPECT_EQ(type, PKCS7_SIGNED_DATA);
    Bytes notOctets = expected;
    // Byte 15 is the tag inside the [0]; 0x0C makes it a UTF8String of the same length.
    notOctets[15] = 0x0C;
    EXPECT_EQ(Pkcs7ParseData(notOctets.data(), (uint32_t)notOctets.size(), &out, &size), CL_ERR_INVALID_PARAM);
    Bytes unknown = expected;
    unknown[12] = 0x07;
    EXPECT_EQ(Pkcs7GetContentType(unknown.data(), (uint32_t)unknown.size(), &type), CL_ERR_BAD_DATA);
}

struct Signer {
    const char* name;
    KeyType keyType;     // given to the builder
    KeyType readType;    // what the reader reports
    uint32_t half;       // curve key length (0: RSA)
};

// SM2 is not in this table because its messages carry other OIDs and use SM3; it has a test of its
// own. A half of 0 also tells the loops to leave the signature as it is.
const Signer kSigners[] = {
    {"rsa", KEY_TYPE_RSA, KEY_TYPE_RSA, 0},
    {"p256", KEY_TYPE_ECC_P256, KEY_TYPE_ECC_P256, 32},
};

TEST_F(Pkcs7, SignedDataVerifiesWithOpenssl)
{
    const Bytes content = Read("content.bin");
    ASSERT_FALSE(content.empty());
    for (const Signer& s : kSigners) {
        SCOPED_TRACE(s.name);
        const Bytes cert = Read(std::string(s.name) + ".der");
        EVP_PKEY* key = Key(s.name);
        ASSERT_NE(key, nullptr);
        const Bytes opensslSig = OpensslSign(key, EVP_sha256(), content, false);
        ASSERT_FALSE(opensslSig.empty());
        // The builder takes curve signatures as raw r and s, while OpenSSL gives them as DER. An
        // RSA signature is the same in both worlds.
        const Bytes sig = s.half ? Raw(opensslSig, s.half) : opensslSig;
        // One signature serves both forms: it covers the content bytes directly, with no signed
        // attributes between, so leaving the content out does not change it.
        for (bool detached : {false, true}) {
            SCOPED_TRACE(detached ? "detached" : "embedded");
            ClErrorCode r;
            Bytes der = Build(s.keyType, HASH_ALG_SHA256, detached ? Bytes() : content, cert, sig, &r);
            ASSERT_EQ(r, 0u);
            Bytes verified;
            EXPECT_TRUE(CmsVerifies(der, detached ? &content : nullptr, &verified));
            // OpenSSL writes the content it verified to its output in the detached case too, so
            // the comparison holds for both forms.
            EXPECT_EQ(verified, content);
            Parsed p = Parse(der);
            ASSERT_EQ(p.r, 0u);
            // A detached message reads back with empty content; the caller has to supply the
            // content to verify the signature.
            EXPECT_EQ(p.content, detached ? Bytes() : content);
            EXPECT_EQ(p.certs, cert);
            EXPECT_EQ(p.certCount, 1u);
            EXPECT_EQ(p.keyType, s.readType);
            EXPECT_EQ(p.hashId, HASH_ALG_SHA256);
            // The message stores a curve signature as DER, so equality with the raw input shows
            // that the builder's and the reader's conversions undo each other.
            EXPECT_EQ(p.signature, sig);
        }
        EVP_PKEY_free(key);
    }
}

TEST_F(Pkcs7, Sm3SignedDataCarriesTheChineseOids)
{
    const Bytes content = Read("content.bin");
    const Bytes cert = Read("sm2.der");
    EVP_PKEY* key = Key("sm2");
    ASSERT_NE(key, nullptr);
    const Bytes raw = Raw(OpensslSign(key, EVP_sm3(), content, true), 32);
    ClErrorCode r;
    Bytes der = Build(KEY_TYPE_SM2, HASH_ALG_SM3, content, cert, raw, &r);
    ASSERT_EQ(r, 0u);
    // 1.2.156.10197.6.1.4.2.2, .2.1, the SM3 digest 1.2.156.10197.1.401 and
    // SM2 1.2.156.10197.1.301.1.
    const Bytes signedOid = {0x06, 0x0A, 0x2A, 0x81, 0x1C, 0xCF, 0x55, 0x06, 0x01, 0x04, 0x02, 0x02};
    const Bytes dataOid = {0x06, 0x0A, 0x2A, 0x81, 0x1C, 0xCF, 0x55, 0x06, 0x01, 0x04, 0x02, 0x01};
    const Bytes sm3Oid = {0x06, 0x08, 0x2A, 0x81, 0x1C, 0xCF, 0x55, 0x01, 0x83, 0x11};
    const Bytes sm2Oid = {0x06, 0x09, 0x2A, 0x81, 0x1C, 0xCF, 0x55, 0x01, 0x82, 0x2D, 0x01};
    // The message is longer than 255 bytes and shorter than 65536, so its outer header is 30 82
    // and two length bytes. The content type OID therefore starts at offset 4.
    EXPECT_EQ(Bytes(der.begin() + 4, der.begin() + 4 + signedOid.size()), signedOid);
    EXPECT_TRUE(Contains(der, dataOid));
    EXPECT_TRUE(Contains(der, sm3Oid));
    EXPECT_TRUE(Contains(der, sm2Oid));
    Pkcs7ContentType type = 0;
    // The type query does not know this arc although the SignedData reader accepts it, so the
    // query cannot serve as a gate before parsing SM2 messages.
    EXPECT_EQ(Pkcs7GetContentType(der.data(), (uint32_t)der.size(), &type), CL_ERR_BAD_DATA);
    Parsed p = Parse(der);
    ASSERT_EQ(p.r, 0u);
    EXPECT_EQ(p.keyType, KEY_TYPE_SM2);
    EXPECT_EQ(p.hashId, HASH_ALG_SM3);
    EXPECT_EQ(p.signature, raw);
    EXPECT_EQ(p.content, content);
    // The encryptedDigest as stored is the DER pair, which SM2 with the
    // default id verifies (dgst -sm3 -sigopt distid:... -verify).
    EXPECT_TRUE(Contains(der, ToDer(raw)));
    EXPECT_TRUE(OpensslVerify(key, EVP_sm3(), content, ToDer(p.signature), true));
    EVP_PKEY_free(key);
}

TEST_F(Pkcs7, ToolMessagesReadWhole)
{
    const Bytes content = Read("content.bin");
    for (const Signer& s : kSigners) {
        SCOPED_TRACE(s.name);
        Parsed p = Parse(Read(std::string("cms_") + s.name + ".der"));
        ASSERT_EQ(p.r, 0u);
        EXPECT_EQ(p.content, content);
        EXPECT_EQ(p.certs, Read(std::string(s.name) + ".der"));
        EXPECT_EQ(p.certCount, 1u);
        EXPECT_EQ(p.keyType, s.readType);
        EXPECT_EQ(p.hashId, HASH_ALG_SHA256);
        EVP_PKEY* key = Key(s.name);
        // The reader hands curve signatures out raw, so they go back to DER before OpenSSL sees
        // them.
        EXPECT_TRUE(OpensslVerify(key, EVP_sha256(), content, s.half ? ToDer(p.signature) : p.signature, false));
        EVP_PKEY_free(key);
    }

    // Certificates only: both certificates, no signer; a short certs buffer
    // gets the size and nothing written.
    const Bytes p7b = Read("certs2.p7b");
    const Bytes both = Read("certs2.bin");
    Parsed p = Parse(p7b);
    ASSERT_EQ(p.r, 0u);
    EXPECT_EQ(p.certs, both);
    EXPECT_EQ(p.certCount, 2u);
    // No signer means no algorithm: both fields become 0, replacing the 99 that Parsed starts
    // with.
    EXPECT_EQ(p.keyType, 0u);
    EXPECT_EQ(p.hashId, 0u);
    EXPECT_TRUE(p.content.empty());
    EXPECT_TRUE(p.signature.empty());
    // One byte less than needed, filled with 0xEE so that even a partial write would show.
    Bytes room(both.size() - 1, 0xEE);
    uint32_t size = (uint32_t)room.size(), count = 7, contentSize = 5;
    EXPECT_EQ(Pkcs7ParseSignedData(p7b.data(), (uint32_t)p7b.size(), nullptr, &contentSize, room.data(), &size,
                                   &count, nullptr, nullptr, nullptr, nullptr),
              CL_ERR_BUFFER_TOO_SMALL);
    // On a short buffer the sizes are still updated, with contentSize going from 5 to 0, while the
    // certificate count keeps its 7. A caller can therefore allocate and retry, but must not use
    // the count yet.
    EXPECT_EQ(size, both.size());
    EXPECT_EQ(contentSize, 0u);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(room, Bytes(both.size() - 1, 0xEE));
    // A buffer without a size pointer is a misuse, since its capacity is unknown.
    EXPECT_EQ(Pkcs7ParseSignedData(p7b.data(), (uint32_t)p7b.size(), nullptr, nullptr, room.data(), nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr),
              CL_ERR_INVALID_PARAM);
}

TEST_F(Pkcs7, SignedDataShapes)
{
    const Bytes cert = Read("rsa.der");
    const Bytes content = Read("content.bin");
    ClErrorCode r;
    // Neither data nor signature: a certificates-only message, read back.
    Bytes bare = Build(KEY_TYPE_RSA, HASH_ALG_SHA256, Bytes(), cert, Bytes(), &r);
    ASSERT_EQ(r, 0u);
    Parsed p = Parse(bare);
    ASSERT_EQ(p.r, 0u);
    EXPECT_EQ(p.certs, cert);
    EXPECT_EQ(p.keyType, 0u);
    // OpenSSL treats a message without signers as a failed verification, even though the library
    // reads it as valid.
    EXPECT_TRUE(CmsVerifies(bare, nullptr, nullptr) == false);  // nothing signed
    // Content without a signer is refused.
    Bytes unsignedContent = Build(KEY_TYPE_RSA, HASH_ALG_SHA256, content, cert, Bytes(), &r);
    // The builder accepts content without a signature; it is the reader that refuses the result.
    ASSERT_EQ(r, 0u);
    EXPECT_EQ(Parse(unsignedContent).r, CL_ERR_INVALID_PARAM);

    // The builder's argument checks.
    const Bytes sig(256, 1);
    Bytes notCert = cert;
    // 0x31 makes the outer SEQUENCE of the certificate a SET, with the length unchanged.
    notCert[0] = 0x31;
    Build(KEY_TYPE_RSA, HASH_ALG_SHA256, content, notCert, sig, &r);
    EXPECT_EQ(r, CL_ERR_INVALID_PARAM);
    // The generic curve type is refused even with a valid certificate and signature: the caller
    // has to name the curve.
    Build(KEY_TYPE_ECC_ANY, HASH_ALG_SHA256, content, cert, sig, &r);
    EXPECT_EQ(r, CL_ERR_INVALID_PARAM);
    // The certificate must fill its buffer exactly: one byte missing and one byte too many are
    // both errors.
    Bytes cut(cert.begin(), cert.end() - 1);
    Build(KEY_TYPE_RSA, HASH_ALG_SHA256, content, cut, sig, &r);
    EXPECT_NE(r, 0u);
    Bytes longer = cert;
    longer.push_back(0);
    Build(KEY_TYPE_RSA, HASH_ALG_SHA256, content, longer, sig, &r);
    EXPECT_NE(r, 0u);

    // A bare 1.2.840.10045.4.3 (no hash) is not read.
    Bytes ecdsa = Build(KEY_TYPE_ECC_P256, HASH_ALG_SHA256, content, Read("p256.der"), Bytes(64, 7), &r);
    ASSERT_EQ(r, 0u);
    const Bytes withHash = {0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x02};
    auto at = std::search(ecdsa.begin(), ecdsa.end(), withHash.begin(), withHash.end());
    ASSERT_NE(at, ecdsa.end());
    EXPECT_EQ(Parse(ecdsa).r, 0u);

    // A short signature buffer: every size given, nothing written.
    Bytes der = Build(KEY_TYPE_RSA, HASH_ALG_SHA256, content, cert, sig, &r);
    ASSERT_EQ(r, 0u);
    // The signature is 256 bytes, so 255 is the largest buffer that is still too short.
    Bytes room(255, 0xEE);
    uint32_t sigSize = 255, contentSize = 0;
    EXPECT_EQ(Pkcs7ParseSignedData(der.data(), (uint32_t)der.size(), nullptr, &contentSize, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, room.data(), &sigSize),
              CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(sigSize, 256u);
    // The content size is given although the call failed on the signature buffer, so one failed
    // call is enough to size both.
    EXPECT_EQ(contentSize, content.size());
    EXPECT_EQ(room, Bytes(255, 0xEE));
}

// Type and length go in before AsymKeyGen, which reads them from the blob. The length is in bytes:
// 256 is RSA-2048 and 32 a 256-bit curve. A failed generation is recorded but the blob is still
// returned, and the caller deletes it.
KeyBlob* NewKey(KeyType type, uint32_t length)
{
    KeyBlob* k = new KeyBlob();
    memset(k, 0, sizeof(*k));
    k->keyType = type;
    k->keyLength = length;
    EXPECT_EQ(AsymKeyGen(k), 0u);
    return k;
}

TEST_F(Pkcs7, RsaWrappedKeyOpensWithOpenssl)
{
    KeyBlob* wrap = NewKey(KEY_TYPE_RSA, 256);
    KeyBlob* inner = NewKey(KEY_TYPE_RSA, 128);
    uint8_t* out = nullptr;
    uint32_t size = 0;
    // AES-128 is not a cipher the RSA form can name, so the wrap fails and the output pointer
    // stays null.
    EXPECT_EQ(Pkcs7WrapKey(wrap, CIPHER_AES_128, inner, &out, &size), CL_ERR_BAD_DATA);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(Pkcs7WrapKey(wrap, CIPHER_3DES_3KEY, inner, &out, &size), 0u);
    Bytes der = Take(out, size);

    KeyType type = 0;
    CipherId cipher = 0;
    uint8_t *session = nullptr, *priv = nullptr;
    uint32_t sessionSize = 0, privSize = 0;
    ASSERT_EQ(Pkcs7ParseWrappedKey(der.data(), (uint32_t)der.size(), &type, &cipher, &session, &sessionSize, &priv,
                                   &privSize),
              0u);
    EXPECT_EQ(type, KEY_TYPE_RSA);
    EXPECT_EQ(cipher, CIPHER_3DES_3KEY);
    // Both parts are separate blocks, and both have to be taken.
    Bytes encSession = Take(session, sessionSize), encPriv = Take(priv, privSize);
    // An RSA ciphertext is as long as the modulus, here 256 bytes.
    ASSERT_EQ(encSession.size(), 256u);

    // pkeyutl -decrypt: the session key under PKCS#1 type 2.
    BIGNUM* n = BN_bin2bn(wrap->rsa.n, 256, nullptr);
    BIGNUM* e = BN_bin2bn(wrap->rsa.e, (int)wrap->rsa.exponentLength, nullptr);
    BIGNUM* d = BN_bin2bn(wrap->rsa.d, 256, nullptr);
    RSA* rsa = RSA_new();
    // On success the RSA object owns n, e and d, so RSA_free releases them. Without the primes
    // OpenSSL decrypts by the plain private exponent.
    ASSERT_EQ(RSA_set0_key(rsa, n, e, d), 1);
    uint8_t sessionKey[256];
    int keyLen = RSA_private_decrypt(256, encSession.data(), sessionKey, rsa, RSA_PKCS1_PADDING);
    RSA_free(rsa);
    // Three-key 3DES uses three 8-byte keys, so the session key is 24 bytes.
    ASSERT_EQ(keyLen, 24);
    // enc -des-ede3 -d -K: ECB with PKCS#5 padding.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // OpenSSL asks for room of one block beyond the input when decrypting.
    Bytes plain(encPriv.size() + 8);
    int n1 = 0, n2 = 0;
    ASSERT_EQ(EVP_DecryptInit_ex(ctx, EVP_des_ede3(), nullptr, sessionKey, nullptr), 1);
    ASSERT_EQ(EVP_DecryptUpdate(ctx, plain.data(), &n1, encPriv.data(), (int)encPriv.size()), 1);
    // The final call checks and removes the padding, so a wrong session key would almost surely
    // fail here. It writes after the n1 bytes already produced.
    ASSERT_EQ(EVP_DecryptFinal_ex(ctx, plain.data() + n1, &n2), 1);
    EVP_CIPHER_CTX_free(ctx);
    plain.resize(n1 + n2);
    // rsa -inform DER -check.
    const unsigned char* p = plain.data();
    RSA* opened = d2i_RSAPrivateKey(nullptr, &p, (long)plain.size());
    ASSERT_NE(opened, nullptr);
    // The parser moved p to the end of the key; equality shows that nothing follows it in the
    // plaintext.
    EXPECT_EQ(p, plain.data() + plain.size());
    EXPECT_EQ(RSA_check_key(opened), 1);
    const BIGNUM* on = nullptr;
    RSA_get0_key(opened, &on, nullptr, nullptr);
    Bytes openedN(128);
    // Pads to the full 128 bytes, because BN_bn2bin would drop leading zeros and shift the
    // comparison.
    BN_bn2binpad(on, openedN.data(), 128);
    EXPECT_EQ(openedN, Bytes(inner->rsa.n, inner->rsa.n + 128));
    RSA_free(opened);

    // Refusals.
    KeyBlob none = {};
    // A zeroed blob has no key type, so it cannot act as the wrapping key.
    EXPECT_EQ(Pkcs7WrapKey(&none, CIPHER_3DES_3KEY, inner, &out, &size), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Pkcs7WrapKey(wrap, CIPHER_3DES_3KEY, nullptr, &out, &size), CL_ERR_INVALID_PARAM);
    char text[PKCS7_CIPHER_OID_SIZE] = "unchanged";
    // An unsupported cipher returns 0 and leaves the buffer alone; success returns 1 and writes
    // the dotted OID.
    EXPECT_EQ(Pkcs7WrapCipherOid(CIPHER_AES_256, text), 0);
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(Pkcs7WrapCipherOid(CIPHER_3DES_3KEY, text), 1);
    EXPECT_STREQ(text, "1.3.6.1.4.1.4929.1.7");
    delete wrap;
    delete inner;
}

TEST_F(Pkcs7, Sm2WrappedKeyRoundTrips)
{
    KeyBlob* wrap = NewKey(KEY_TYPE_SM2, 32);
    for (KeyType innerType : {KEY_TYPE_SM2, KEY_TYPE_ECC_P256, KEY_TYPE_ECC_P384}) {
        SCOPED_TRACE(innerType);
        KeyBlob* inner = NewKey(innerType, 32);
        uint8_t* out = nullptr;
        uint32_t size = 0;
        // The cipher is 0 because the SM2 form has no session key: the inner key is encrypted
        // directly under the SM2 key.
        ASSERT_EQ(Pkcs7WrapKey(wrap, 0, inner, &out, &size), 0u);
        Bytes der = Take(out, size);
        KeyType type = 0;
        CipherId cipher = 9;
        // The outputs start as 9 and a non-null pointer, so the zeros and null expected below must
        // come from the reader.
        uint8_t *session = reinterpret_cast<uint8_t*>(1), *priv = nullptr;
        uint32_t sessionSize = 9, privSize = 0;
        ASSERT_EQ(Pkcs7ParseWrappedKey(der.data(), (uint32_t)der.size(), &type, &cipher, &session, &sessionSize,
                                       &priv, &privSize),
                  0u);
        EXPECT_EQ(type, KEY_TYPE_SM2);
        EXPECT_EQ(cipher, 0u);
        EXPECT_EQ(session, nullptr);
        EXPECT_EQ(sessionSize, 0u);
        Bytes enc = Take(priv, privSize);
        const uint32_t L = inner->keyLength;
        // An SM2 ciphertext is longer than its plaintext, so its size is enough room.
        Bytes plain(enc.size());
        uint32_t plainSize = (uint32_t)plain.size();
        ASSERT_EQ(AsymDecrypt(wrap, enc.data(), (uint32_t)enc.size(), plain.data(), &plainSize), 0u);
        plain.resize(plainSize);
        // The wrapped plaintext is x, y and d joined in that order, L bytes each: 3 * 32 = 96
        // bytes for a 32-byte key. No structure or type marks the curve, so the receiver has to
        // know it.
        Bytes expected;
        const uint8_t* x = innerType == KEY_TYPE_SM2 ? inner->sm2.x : inner->ecc.x;
        const uint8_t* y = innerType == KEY_TYPE_SM2 ? inner->sm2.y : inner->ecc.y;
        const uint8_t* dd = innerType == KEY_TYPE_SM2 ? inner->sm2.d : inner->ecc.d;
        expected.insert(expected.end(), x, x + L);
        expected.insert(expected.end(), y, y + L);
        expected.insert(expected.end(), dd, dd + L);
        EXPECT_EQ(plain, expected);
        delete inner;
    }
    KeyBlob* rsa = NewKey(KEY_TYPE_RSA, 128);
    uint8_t* out = nullptr;
    uint32_t size = 0;
    // The SM2 form carries curve keys; an RSA inner key is refused.
    EXPECT_EQ(Pkcs7WrapKey(wrap, 0, rsa, &out, &size), CL_ERR_INVALID_PARAM);
    delete rsa;
    delete wrap;

    // Wrapped-key reader shapes.
    struct Case {
        Bytes der;
        ClErrorCode r;
    };
    // A bare OCTET STRING is the SM2 form and gives its content. A SEQUENCE with a lone INTEGER is
    // well-formed DER of the wrong shape, an invalid parameter, while the last case claims 3 bytes
    // and has 1, which is bad data.
    const Case cases[] = {
        {{0x04, 0x02, 0xAA, 0xBB}, 0},
        {{0x30, 0x03, 0x02, 0x01, 0x01}, CL_ERR_INVALID_PARAM},
        {{0x04, 0x03, 0xAA}, CL_ERR_BAD_DATA},
    };
    for (const Case& c : cases) {
        KeyType type = 0;
        CipherId cipher = 9;
        uint8_t *session = nullptr, *priv = nullptr;
        uint32_t sessionSize = 9, privSize = 0;
        EXPECT_EQ(Pkcs7ParseWrappedKey(c.der.data(), (uint32_t)c.der.size(), &type, &cipher, &session,
                                       &sessionSize, &priv, &privSize),
                  c.r);
        if (c.r == 0) {
            EXPECT_EQ(Take(priv, privSize), Bytes({0xAA, 0xBB}));
            EXPECT_EQ(type, KEY_TYPE_SM2);
            EXPECT_EQ(cipher, 0u);
            EXPECT_EQ(session, nullptr);
        }
    }
}

// An envelope: the SM2 OID, x, y, C3, C2, the public key, the final value.
Bytes Envelope(uint32_t xLen, uint32_t c2Len, uint32_t lastLen, uint32_t keyLen = 66)
{
    // The parts follow one another with no SEQUENCE around them, so the envelope has no overall
    // length to check against.
    Bytes der = {0x06, 0x08, 0x2A, 0x81, 0x1C, 0xCF, 0x55, 0x01, 0x82, 0x2D};
    // Writes one element whose bytes count up from fill, so a byte's value tells which part it
    // came from and at what offset. Lengths from 128 take the 81 form and from 256 the 82 form:
    // 416 becomes 82 01 A0.
    auto tlv = [&der](uint8_t tag, uint32_t len, uint8_t fill) {
        der.push_back(tag);
        if (len >= 256) {
            der.push_back(0x82);
            der.push_back((uint8_t)(len >> 8));
        } else if (len >= 128) {
            der.push_back(0x81);
        }
        der.push_back((uint8_t)len);
        for (uint32_t i = 0; i < len; ++i)
            der.push_back((uint8_t)(fill + i));
    };
    tlv(0x02, xLen, 0x10);
    tlv(0x02, 32, 0x40);
    tlv(0x04, 32, 0x70);
    tlv(0x04, c2Len, 0xA0);
    tlv(0x03, keyLen, 0x00);
    tlv(0x04, lastLen, 0xD0);
    return der;
}

TEST_F(Pkcs7, Sm2Envelope)
{
    // c2Kept is the number of C2 bytes expected in the output, and value says whether the final
    // value is handed out.
    struct Case {
        uint32_t xLen, c2Len, lastLen, keyLen;
        ClErrorCode r;
        uint32_t c2Kept;
        bool value;
    } const cases[] = {
        {32, 100, 32, 66, 0, 100, true},
        {33, 101, 33, 66, 0, 100, true},
        {32, 416, 32, 66, 0, 416, true},
        {32, 417, 32, 66, 0, 416, true},  // odd: its first byte dropped
        {32, 418, 32, 66, CL_ERR_BAD_DATA, 0, false},
        {31, 100, 32, 66, CL_ERR_BAD_DATA, 0, false},
        {34, 100, 32, 66, CL_ERR_BAD_DATA, 0, false},
        {32, 100, 31, 66, 0, 100, false},
        {32, 100, 32, 65, CL_ERR_BAD_DATA, 0, false},
        {32, 0, 32, 66, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xLen << " " << c.c2Len << " " << c.lastLen << " " << c.keyLen);
        Bytes der = Envelope(c.xLen, c.c2Len, c.lastLen, c.keyLen);
        KeyType type = 0;
        uint8_t *env = nullptr, *pub = nullptr, *val = nullptr;
        uint32_t envSize = 0, pubSize = 0, valSize = 0;
        // A final value of 31 bytes does not fail the call: the envelope is still given and the
        // value pointer alone stays null.
        ASSERT_EQ(Pkcs7ParseSm2Envelope(der.data(), (uint32_t)der.size(), &type, &env, &envSize, &pub, &pubSize,
                                        &val, &valSize),
                  c.r);
        if (c.r != 0) {
            EXPECT_EQ(env, nullptr);
            continue;
        }
        EXPECT_EQ(type, KEY_TYPE_SM2);
        // The fixed parts x, y and C3 take 3 * 32 = 96 bytes. With C2 of 417 bytes, 416 are kept
        // and the size is 512.
        EXPECT_EQ(envSize, 96 + c.c2Kept);
        // The block is copied at its full fixed size, not envSize, so that the zero fill after the
        // used part can be checked below.
        Bytes e = Take(env, PKCS7_SM2_ENVELOPE_SIZE);
        const uint8_t skip = c.xLen == 33 ? 1 : 0;
        // A 33-byte x loses its first byte, so the output starts with 0x11 instead of 0x10.
        EXPECT_EQ(e[0], 0x10 + skip);
        EXPECT_EQ(e[32], 0x40);
        if (c.c2Kept) {
            // An odd C2 loses its first byte: 101 bytes starting at 0xA0 become 100 starting at
            // 0xA1.
            EXPECT_EQ(e[64], (uint8_t)(0xA0 + (c.c2Len & 1)));
        }
        // The input holds C3 before C2, but the output puts C3 after C2, so its place moves with
        // the length of C2: offset 164 for 100 bytes.
        EXPECT_EQ(e[64 + c.c2Kept], 0x70);
        EXPECT_EQ(e[64 + c.c2Kept + 31], 0x70 + 31);
        for (size_t i = 96 + c.c2Kept; i < e.size(); ++i)
            ASSERT_EQ(e[i], 0) << i;
        Bytes pk = Take(pub, pubSize);
        ASSERT_EQ(pk.size(), 64u);
        // The BIT STRING counts up from 0. Its unused-bits byte and the point's format byte are
        // dropped, so 66 bytes become 64 and the first one kept is 2.
        EXPECT_EQ(pk[0], 2);
        // The size is 32 even when no value is handed out, so the pointer has to be tested, not
        // the size.
        EXPECT_EQ(valSize, 32u);
        if (c.value) {
            EXPECT_EQ(Take(val, valSize)[0], (uint8_t)(0xD0 + (c.lastLen == 33 ? 1 : 0)));
        } else {
            EXPECT_EQ(val, nullptr);
        }
    }
    // Cut anywhere: refused.
    Bytes der = Envelope(32, 40, 32);
    // Some of these cuts fall exactly between two elements, so their refusal shows that the
    // trailing parts are required.
    for (size_t n = 1; n < der.size(); ++n) {
        KeyType type = 0;
        uint8_t *env = nullptr, *pub = nullptr, *val = nullptr;
        uint32_t envSize = 0, pubSize = 0, valSize = 0;
        EXPECT_NE(Pkcs7ParseSm2Envelope(der.data(), (uint32_t)n, &type, &env, &envSize, &pub, &pubSize, &val,
                                        &valSize),
                  0u)
            << n;
    }
}

// OpenSSL's EncryptedData over one certificate bag, and that bag list's DER.
Bytes OpensslEncryptedData(int pbeNid, const char* password, const Bytes& cert, Bytes* plain)
{
    const unsigned char* p = cert.data();
    X509* x = d2i_X509(nullptr, &p, (long)cert.size());
    STACK_OF(PKCS12_SAFEBAG)* bags = sk_PKCS12_SAFEBAG_new_null();
    // The bag holds its own encoding of the certificate, so x remains ours and is freed at the
    // end.
    sk_PKCS12_SAFEBAG_push(bags, PKCS12_SAFEBAG_create_cert(x));
    // The NID picks the scheme: a PBE NID gives a PKCS#12 scheme, and a cipher NID gives PBES2
    // with that cipher. A null salt with length 8 makes OpenSSL draw a random one, so the output
    // differs from run to run.
    PKCS7* p7 = PKCS12_pack_p7encdata(pbeNid, password, -1, nullptr, 8, 2048, bags);
    Bytes der;
    unsigned char* out = nullptr;
    int n = p7 ? i2d_PKCS7(p7, &out) : 0;
    if (n > 0)
        der.assign(out, out + n);
    OPENSSL_free(out);
    // The pointer has to be null again, or the next encoding would be written into the block just
    // freed instead of a new one.
    out = nullptr;
    // Encodes the same bag list by itself, which is the plaintext the decryption has to return
    // byte for byte.
    n = ASN1_item_i2d((ASN1_VALUE*)bags, &out, ASN1_ITEM_rptr(PKCS12_SAFEBAGS));
    if (n > 0)
        plain->assign(out, out + n);
    OPENSSL_free(out);
    PKCS7_free(p7);
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    X509_free(x);
    return der;
}

TEST_F(Pkcs7, EncryptedDataOfOpenssl)
{
    const Bytes cert = Read("rsa.der");
    struct Scheme {
        int nid;
        const char* name;
    } const schemes[] = {
        {NID_pbe_WithSHA1And3_Key_TripleDES_CBC, "pbeWithSHA1And3-KeyTripleDES-CBC"},
        {NID_pbe_WithSHA1And2_Key_TripleDES_CBC, "pbeWithSHA1And2-KeyTripleDES-CBC"},
        {NID_aes_256_cbc, "PBES2 AES-256-CBC"},
        {NID_aes_128_cbc, "PBES2 AES-128-CBC"},
        {NID_des_ede3_cbc, "PBES2 3DES-CBC"},
    };
    for (const Scheme& s : schemes) {
        SCOPED_TRACE(s.name);
        Bytes plain;
        const Bytes der = OpensslEncryptedData(s.nid, "p7 pass", cert, &plain);
        ASSERT_FALSE(der.empty());
        ASSERT_FALSE(plain.empty());
        Pkcs7ContentType type = 0;
        EXPECT_EQ(Pkcs7GetContentType(der.data(), (uint32_t)der.size(), &type), 0u);
        EXPECT_EQ(type, PKCS7_ENCRYPTED_DATA);
        uint8_t* out = reinterpret_cast<uint8_t*>(1);
        uint32_t size = 0;
        ASSERT_EQ(Pkcs7DecryptData(der.data(), (uint32_t)der.size(), "p7 pass", &out, &size), 0u);
        EXPECT_EQ(Take(out, size), plain);
        // A wrong password fails the padding (or the structure) and hands
        // nothing out.
        out = reinterpret_cast<uint8_t*>(1);
        // The password differs in the case of its last letter alone, so passwords are compared as
        // typed.
        EXPECT_NE(Pkcs7DecryptData(der.data(), (uint32_t)der.size(), "p7 pasS", &out, &size), 0u);
        EXPECT_EQ(out, nullptr);
        // Content cut by one block: the padding no longer checks out or the
        // DER is refused.
        EXPECT_NE(Pkcs7DecryptData(der.data(), (uint32_t)der.size() - 8, "p7 pass", &out, &size), 0u);
    }
    uint8_t* out = nullptr;
    uint32_t size = 0;
    const Bytes data = {0x30, 0x12, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01,
                        0x07, 0x01, 0xA0, 0x05, 0x04, 0x03, 0x61, 0x62, 0x63};
    // A plain data message is refused as an invalid parameter, since it has nothing to decrypt.
    EXPECT_EQ(Pkcs7DecryptData(data.data(), (uint32_t)data.size(), "x", &out, &size), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Pkcs7DecryptData(data.data(), (uint32_t)data.size(), "", &out, &size), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Pkcs7DecryptData(data.data(), 0, "x", &out, &size), CL_ERR_INVALID_PARAM);
}

// Node lengths from the children up, after a content was shortened.
void Relength(DerNode* node)
{
    // Climbs from the given node to the root, because a parent's length depends on lengths already
    // corrected below it. Start at a parent of the changed node: a leaf has no children, so its
    // length would become 0.
    for (; node; node = node->parent) {
        uint32_t sum = 0;
        for (DerNode* c = node->firstChild; c; c = c->next)
            sum += c->headerSize + c->length;
        node->length = sum;
        // Must follow the new length, since the header grows or shrinks with it: falling from 130
        // to 122 saves a byte, which the next parent's sum has to include.
        DerUpdateHeaderSize(node);
    }
}

// An EncryptedData whose PBES2 AES-128-CBC IV is 8 bytes is refused
// before anything is decrypted or unpadded.
TEST_F(Pkcs7, CbcNeedsABlockOfIv)
{
    Bytes plain;
    const Bytes der = OpensslEncryptedData(NID_aes_128_cbc, "p7 pass", Read("rsa.der"), &plain);
    DerNode* tree = nullptr;
    ASSERT_EQ(DerParse(der.data(), (uint32_t)der.size(), &tree), 0u);
    // ContentInfo [0] EncryptedData EncryptedContentInfo algorithm
    DerNode* alg = DerChildAt(DerChildAt(DerChildAt(DerChildAt(tree, 1), 0), 1), 1);
    // Child 1 of the algorithm holds the PBES2 parameters, whose child 0 is the key derivation and
    // child 1 the cipher. The IV is the parameter after the cipher's OID.
    DerNode* scheme = DerChildAt(DerChildAt(alg, 1), 1);
    DerNode* iv = DerChildAt(scheme, 1);
    // Confirms that the path led to a 16-byte OCTET STRING before it is altered, so the refusal
    // below is due to the IV.
    ASSERT_TRUE(iv && iv->tag == 0x04 && iv->length == 16);
    iv->length = 8;
    // Starts at the IV's parent. The IV's own header stays at two bytes, as both 16 and 8 fit the
    // short length form.
    Relength(scheme);
    uint32_t size = 0;
    // The first call gives the size of the changed tree and the second fills the buffer. Encoding
    // comes before DerFree, which ends the use of the tree and the nodes found in it.
    ASSERT_EQ(DerEncode(tree, nullptr, &size), 0u);
    Bytes shortIv(size);
    ASSERT_EQ(DerEncode(tree, shortIv.data(), &size), 0u);
    DerFree(&tree);
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    EXPECT_NE(Pkcs7DecryptData(shortIv.data(), size, "p7 pass", &out, &size), 0u);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
