// test-locales: zh_CN.UTF-8
// test-depends: pkcs12kdf_vectors
// Password-based derivations: RFC 6070's PBKDF2 vectors, PBKDF2, PBKDF1 and
// the PKCS#12 derivation against OpenSSL in this process over several
// hashes, lengths and passwords and against the host openssl tool's kdf
// command, the BMPString password in the ANSI code page, the iteration
// bound and the argument rules.
#include <gtest/gtest.h>
#include <windows.h>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>

#include <sstream>

#include "common/base/memory.h"
#include "common/crypto/pbkdf.h"
#include "tests/common/crypto/hash_support.h"

using namespace hashtest;

namespace {

// Checks password-based key derivation by running the same inputs through the library and through
// an independent source, then comparing the bytes as hex. The independent source is a published
// vector, OpenSSL called in this process, or a file of recorded results. Md and HashByName
// translate between library hash ids, OpenSSL digests and digest names, and Bmp exposes the
// password encoding the PKCS#12 derivation starts from. The refusal tests pin which error code
// belongs to which kind of bad argument. Random salts come from generators with fixed seeds, so a
// failing combination can be repeated.
const EVP_MD* Md(HashId id)
{
    switch (id) {
    case HASH_ALG_MD5: return EVP_md5();
    case HASH_ALG_SHA1: return EVP_sha1();
    case HASH_ALG_SHA256: return EVP_sha256();
    case HASH_ALG_SHA384: return EVP_sha384();
    case HASH_ALG_SHA512: return EVP_sha512();
    default: return nullptr;
    }
}

// The hashes looped over by the OpenSSL comparisons. An entry added here also needs a case in Md,
// which otherwise hands OpenSSL a null digest.
const HashId kHashes[] = { HASH_ALG_MD5, HASH_ALG_SHA1, HASH_ALG_SHA256, HASH_ALG_SHA384, HASH_ALG_SHA512 };

TEST(Pbkdf2, Rfc6070)
{
    // Lengths are stored beside the strings because the last vector has NUL bytes inside both
    // password and salt, where strlen would stop early. The output length comes from the hex: the
    // fourth vector asks for 25 bytes, so SHA-1 needs two blocks and keeps 5 bytes of the second.
    static const struct { const char* p; uint32_t pl; const char* s; uint32_t sl; uint32_t c; const char* dk; } v[] = {
        { "password", 8, "salt", 4, 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6" },
        { "password", 8, "salt", 4, 2, "ea600e44311f192490414fa62d3027f05da0c066" },
        { "password", 8, "salt", 4, 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633" },
        { "passwordPASSWORDpassword", 24, "saltSALTsaltSALTsaltSALTsaltSALTsalt", 36, 4096,
          "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038" },
        { "pass\0word", 9, "sa\0lt", 5, 4096, "56fa6aa75548099dcc37d7f03425e0c3" },
    };
    for (const auto& t : v) {
        Bytes want = FromHex(t.dk);
        Bytes out(want.size());
        ASSERT_EQ(CL_OK, Pbkdf2Key((const uint8_t*)t.p, t.pl, (const uint8_t*)t.s, t.sl, t.c, HASH_ALG_SHA1,
                                   (uint32_t)out.size(), out.data()));
        EXPECT_EQ(Hex(want), Hex(out)) << t.p << " " << t.c;
        // Pbkdf2 takes a NUL-terminated password, so it is compared where the text holds no inner
        // NUL. For "pass\0word" strlen gives 4 against a stored length of 9, and the vector is
        // left to Pbkdf2Key.
        if (strlen(t.p) == t.pl) {
            Bytes text(want.size());
            ASSERT_EQ(CL_OK, Pbkdf2(t.p, (const uint8_t*)t.s, t.sl, t.c, HASH_ALG_SHA1, (uint32_t)text.size(),
                                    text.data()));
            EXPECT_EQ(out, text);
        }
    }
}

TEST(Pbkdf2, MatchesOpenSsl)
{
    std::mt19937 rng(7);
    // The lengths sit on and just past digest sizes, so whole, cut and multiple blocks occur. The
    // long password exceeds the 64-byte block of MD5, SHA-1 and SHA-256, where HMAC hashes the key
    // first.
    for (HashId h : kHashes)
        for (uint32_t len : { 1u, 16u, 20u, 32u, 33u, 64u, 65u, 129u })
            for (const char* pw : { "", "secret", "a password longer than the block of the hash, 0123456789abcdefghijk"
                                                  "lmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz" }) {
                // Lengths 33 and 129 are divisible by 3 and get an empty salt, passed to the
                // library as null with size 0. The others get 8 to 20 bytes, for example 8 + 64 %
                // 13 = 20.
                Bytes salt = RandomBytes(rng, len % 3 == 0 ? 0 : 8 + len % 13);
                uint32_t iter = 1 + len % 5;
                Bytes ours(len), theirs(len);
                ASSERT_EQ(CL_OK, Pbkdf2(pw, salt.empty() ? nullptr : salt.data(), (uint32_t)salt.size(), iter, h,
                                        len, ours.data()));
                ASSERT_EQ(1, PKCS5_PBKDF2_HMAC(pw, (int)strlen(pw), salt.data(), (int)salt.size(), (int)iter, Md(h),
                                               (int)len, theirs.data()));
                EXPECT_EQ(Hex(theirs), Hex(ours)) << h << " " << len << " " << pw;
            }
    uint8_t one = 0x55;
    // With a zero output length, a null password, salt and output pointer are accepted together.
    EXPECT_EQ(CL_OK, Pbkdf2(nullptr, nullptr, 0, 1, HASH_ALG_SHA256, 0, nullptr));
    Bytes a(32), b(32);
    // Two equivalences in one comparison: a null password equals the empty one, and an iteration
    // count of 0 equals 1.
    ASSERT_EQ(CL_OK, Pbkdf2(nullptr, &one, 1, 0, HASH_ALG_SHA256, 32, a.data()));  // 0 and 1 both U1
    ASSERT_EQ(CL_OK, Pbkdf2("", &one, 1, 1, HASH_ALG_SHA256, 32, b.data()));
    EXPECT_EQ(a, b);
}

TEST(Pbkdf2, Refusals)
{
    uint8_t out[20] = { 1 };
    const uint8_t salt[4] = { 1, 2, 3, 4 };
    // One past the bound is refused as unsupported rather than as a bad argument, so a caller can
    // tell an excessive count from a misuse.
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, Pbkdf2("p", salt, 4, PBE_MAX_ITERATIONS + 1, HASH_ALG_SHA1, 20, out));
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, Pbkdf2("p", salt, 4, 0x7FFFFFFFu, HASH_ALG_SHA1, 20, out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pbkdf2("p", salt, 4, 1, HASH_ALG_MD5_SHA1, 20, out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pbkdf2("p", salt, 4, 1, HASH_ALG_NONE, 20, out));
    // A null salt is an error here because its length is 4; with length 0 it is accepted.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pbkdf2("p", nullptr, 4, 1, HASH_ALG_SHA1, 20, out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pbkdf2("p", salt, 4, 1, HASH_ALG_SHA1, 20, nullptr));
}

TEST(Pbkdf1, MatchesOpenSsl)
{
    const uint8_t salt[8] = { 0x78, 0x57, 0x8E, 0x5A, 0x5D, 0x63, 0xCB, 0x06 };
    for (HashId h : { HASH_ALG_MD5, HASH_ALG_SHA1 })
        for (uint32_t iter : { 1u, 2u, 1000u }) {
            uint8_t ours[16], key[8], iv[8];
            ASSERT_EQ(CL_OK, Pbkdf1("password", salt, 8, iter, h, 16, ours));
            // EVP_BytesToKey equals PBKDF1 while key and IV fit in one digest. DES-CBC takes 8 + 8
            // = 16 bytes, which fits MD5's 16 and SHA-1's 20. The return value is the key length,
            // 8.
            ASSERT_EQ(8, EVP_BytesToKey(EVP_des_cbc(), Md(h), salt, (const uint8_t*)"password", 8, (int)iter, key, iv));
            EXPECT_EQ(Hex(key, 8) + Hex(iv, 8), Hex(ours, 16)) << h << " " << iter;
        }
    uint8_t out[21];
    // PBKDF1 cannot give more than one digest, so 21 bytes from SHA-1's 20 are refused. An empty
    // salt is refused too, unlike in PBKDF2.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pbkdf1("p", salt, 8, 1, HASH_ALG_SHA1, 21, out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pbkdf1("p", salt, 0, 1, HASH_ALG_SHA1, 16, out));
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, Pbkdf1("p", salt, 8, 0x7FFFFFFFu, HASH_ALG_SHA1, 16, out));
}

// Converts a NUL-terminated password, with 0xFFFFFFFF standing for "measure it", and copies the
// result before releasing the library's block. Failure gives an empty vector, which differs from
// the empty password's two-byte terminator.
Bytes Bmp(const char* pw)
{
    uint8_t* p = nullptr;
    uint32_t n = 0;
    if (Pkcs12PasswordToBmp(pw, 0xFFFFFFFFu, &p, &n) != CL_OK)
        return {};
    Bytes b(p, p + n);
    MemFree(&p);
    return b;
}

TEST(Pkcs12Kdf, MatchesOpenSsl)
{
    const char* forty = "0123456789012345678901234567890123456789";
    std::mt19937 rng(12);
    // The ids 1, 2 and 3 are the PKCS#12 purposes: encryption key, IV and MAC key. Null and "" are
    // separate cases because null contributes no password bytes while "" contributes its two-byte
    // terminator.
    for (HashId h : kHashes)
        for (uint32_t id : { 1u, 2u, 3u })
            for (const char* pw : { (const char*)nullptr, "", "pass", forty })
                for (uint32_t len : { 5u, 20u, 24u, 65u, 130u }) {
                    Bytes salt = RandomBytes(rng, len % 2 ? 8 : 20);
                    // Length 24 runs with one iteration and the other lengths with 100, so both
                    // the plain digest and the repeated hashing are compared.
                    uint32_t iter = len % 3 ? 100 : 1;
                    Bytes ours(len), theirs(len);
                    ASSERT_EQ(CL_OK, Pkcs12Kdf(pw, 0xFFFFFFFFu, salt.data(), (uint32_t)salt.size(), id, iter, h,
                                               ours.data(), len));
                    Bytes bmp = pw ? Bmp(pw) : Bytes();
                    ASSERT_EQ(1, PKCS12_key_gen_uni(bmp.empty() ? nullptr : bmp.data(), (int)bmp.size(), salt.data(),
                                                    (int)salt.size(), (int)id, (int)iter, (int)len, theirs.data(),
                                                    Md(h)));
                    EXPECT_EQ(Hex(theirs), Hex(ours)) << h << " " << id << " " << (pw ? pw : "(null)") << " " << len;
                    if (pw) {  // the same through OpenSSL's own ASCII form
                        Bytes asc(len);
                        ASSERT_EQ(1, PKCS12_key_gen_asc(pw, (int)strlen(pw), salt.data(), (int)salt.size(), (int)id,
                                                        (int)iter, (int)len, asc.data(), Md(h)));
                        EXPECT_EQ(asc, ours);
                    }
                }
    // 40 characters: P of 82 bytes, filled to 128.
    EXPECT_EQ(82u, Bmp(forty).size());
    // The encoding is big-endian, two bytes a character, with a two-byte terminator: 40 characters
    // give 40 * 2 + 2 = 82 bytes, and the empty password gives the terminator alone.
    EXPECT_EQ(FromHex("0000"), Bmp(""));
    EXPECT_EQ(FromHex("00610062007E0000"), Bmp("ab~"));
}

HashId HashByName(const std::string& name)
{
    static const struct {
        const char* name;
        HashId id;
    } names[] = { { "MD5", HASH_ALG_MD5 },       { "SHA1", HASH_ALG_SHA1 },     { "SHA256", HASH_ALG_SHA256 },
                  { "SHA384", HASH_ALG_SHA384 }, { "SHA512", HASH_ALG_SHA512 } };
    for (const auto& n : names)
        if (name == n.name)
            return n.id;
    return HASH_ALG_NONE;
}

TEST(Pkcs12Kdf, MatchesTheOpenSslKdfCommand)
{
    Bytes file = ReadBuildFile("tests\\data\\pbkdf\\pkcs12kdf.txt");
    std::istringstream lines(std::string(file.begin(), file.end()));
    std::string digest, password, bmp, salt, want;
    uint32_t id = 0, iter = 0, len = 0, count = 0, ansiChecked = 0;
    // Nine fields separated by white space make a record. An absent value is written "-", since
    // the extraction operator would skip an empty field and shift the rest.
    while (lines >> digest >> id >> iter >> len >> password >> bmp >> salt >> want) {
        SCOPED_TRACE(digest + " " + std::to_string(id) + " " + std::to_string(iter) + " " + password);
        ++count;
        HashId h = HashByName(digest);
        ASSERT_NE(HASH_ALG_NONE, h);
        Bytes s = salt == "-" ? Bytes() : FromHex(salt), p = bmp == "-" ? Bytes() : FromHex(bmp);
        Bytes ours(len);
        // The recorded BMPString goes in directly first, so this comparison does not depend on the
        // machine's code page.
        ASSERT_EQ(CL_OK, Pkcs12KdfBmp(p.empty() ? nullptr : p.data(), (uint32_t)p.size(), s.empty() ? nullptr : s.data(),
                                      (uint32_t)s.size(), id, iter, h, ours.data(), len));
        EXPECT_EQ(Hex(FromHex(want)), Hex(ours));
        // The ANSI text itself: ASCII anywhere, the GBK text in code page 936.
        Bytes text = password == "-" ? Bytes() : FromHex(password);
        bool ascii = true;
        for (uint8_t c : text)
            ascii = ascii && c < 0x80;
        if (!ascii && GetACP() != 936)
            continue;
        const char* pw = password == "-" ? nullptr : (const char*)text.data();
        // Clears the first result, so the second comparison cannot pass on bytes left from it.
        std::fill(ours.begin(), ours.end(), 0);
        ASSERT_EQ(CL_OK, Pkcs12Kdf(pw, 0xFFFFFFFFu, s.empty() ? nullptr : s.data(), (uint32_t)s.size(), id, iter, h,
                                   ours.data(), len));
        EXPECT_EQ(Hex(FromHex(want)), Hex(ours));
        ansiChecked += !ascii;
    }
    // Without the count, a missing or cut file would end the loop early and the test would still
    // pass. The 15 below is five digests times three ids.
    EXPECT_EQ(90u, count);
    if (GetACP() == 936) {
        EXPECT_EQ(15u, ansiChecked);  // the GBK password under each digest and id
    }
}

TEST(Pkcs12Kdf, AnsiPasswordInCodePage)
{
    // U+4F60 U+597D in the GBK code page; elsewhere the bytes map as that
    // code page says, never byte by byte.
    const char gbk[] = "\xC4\xE3\xBA\xC3";
    Bytes bmp = Bmp(gbk);
    if (GetACP() == 936) {
        // Two lead and trail byte pairs become two characters, so 4 + 2 = 6 bytes; code page 1252
        // reads four characters and gives 10.
        EXPECT_EQ(FromHex("4F60597D0000"), bmp);
    } else if (GetACP() == 1252) {
        EXPECT_EQ(FromHex("00C400E300BA00C30000"), bmp);
    }
    wchar_t wide[8] = {};
    int n = MultiByteToWideChar(CP_ACP, 0, gbk, -1, wide, 8);
    ASSERT_GT(n, 0);
    // The count n includes the terminator because the input length was -1. The size must match
    // before the loop below indexes the bytes in pairs.
    ASSERT_EQ((size_t)n * 2, bmp.size());
    for (int i = 0; i < n; ++i)
        EXPECT_EQ((unsigned)wide[i], (unsigned)(bmp[2 * i] << 8 | bmp[2 * i + 1]));
}

TEST(Pkcs12Kdf, Refusals)
{
    uint8_t out[24];
    const uint8_t salt[8] = {};
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, Pkcs12Kdf("p", 1, salt, 8, 1, 0x7FFFFFFFu, HASH_ALG_SHA1, out, 24));
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, Pkcs12Kdf("p", 1, salt, 8, 1, 1, HASH_ALG_SHA3_224, out, 24));  // v 144
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, Pkcs12Kdf("p", 1, salt, 8, 1, 1, HASH_ALG_MD5_SHA1, out, 24));
    // Ids 0 and 4 lie just outside the accepted range of 1 to 3.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pkcs12Kdf("p", 1, salt, 8, 0, 1, HASH_ALG_SHA1, out, 24));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pkcs12Kdf("p", 1, salt, 8, 4, 1, HASH_ALG_SHA1, out, 24));
    // A zero output length is an error here, while Pbkdf2 accepts it.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pkcs12Kdf("p", 1, salt, 8, 1, 1, HASH_ALG_SHA1, out, 0));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pkcs12Kdf("p", 1, nullptr, 8, 1, 1, HASH_ALG_SHA1, out, 24));
    uint8_t* p = nullptr;
    uint32_t n = 0;
    // The conversion refuses a null password, although Pkcs12Kdf itself takes null to mean no
    // password.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pkcs12PasswordToBmp(nullptr, 0, &p, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pkcs12PasswordToBmp("x", 1, nullptr, &n));
}

}  // namespace
