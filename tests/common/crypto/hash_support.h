/* Helpers of the hash tests: the digest ids with their sizes and their
 * names in OpenSSL, OpenSSL's own digests and HMAC in the same process, the
 * message of an evp Digest or MAC stanza, hex and seeded random bytes.
 * Header only. */
#ifndef TESTS_COMMON_CRYPTO_HASH_SUPPORT_H
#define TESTS_COMMON_CRYPTO_HASH_SUPPORT_H

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/crypto/hash.h"
#include "tests/common/crypto/evp_stanza.h"
#include "tests/file_bytes.h"

namespace hashtest {

using Bytes = std::vector<uint8_t>;

struct Alg {
    HashId id;
    const char* name;  // OpenSSL's name; null for Keccak (OpenSSL 3.0 has none)
    uint32_t block, state, digest;
};

/* Every id that computes, with the sizes it must report. */
inline const std::vector<Alg>& DigestAlgs()
{
    static const std::vector<Alg> algs = {
        {HASH_ALG_MD5, "MD5", 64, 16, 16},
        {HASH_ALG_SHA1, "SHA1", 64, 20, 20},
        {HASH_ALG_SHA256, "SHA256", 64, 32, 32},
        {HASH_ALG_SHA384, "SHA384", 128, 64, 48},
        {HASH_ALG_SHA512, "SHA512", 128, 64, 64},
        {HASH_ALG_SM3, "SM3", 64, 32, 32},
        {HASH_ALG_RIPEMD160, "RIPEMD160", 64, 20, 20},
        {HASH_ALG_SHA3_224, "SHA3-224", 144, 200, 28},
        {HASH_ALG_SHA3_256, "SHA3-256", 136, 200, 32},
        {HASH_ALG_SHA3_384, "SHA3-384", 104, 200, 48},
        {HASH_ALG_SHA3_512, "SHA3-512", 72, 200, 64},
        {HASH_ALG_KECCAK_224, nullptr, 144, 200, 28},
        {HASH_ALG_KECCAK_256, nullptr, 136, 200, 32},
        {HASH_ALG_KECCAK_384, nullptr, 104, 200, 48},
        {HASH_ALG_KECCAK_512, nullptr, 72, 200, 64},
    };
    return algs;
}

/* The alg of an OpenSSL digest name in any case; null when not served. */
inline const Alg* FindByName(const std::string& name)
{
    for (const Alg& a : DigestAlgs())
        if (a.name && _stricmp(a.name, name.c_str()) == 0)
            return &a;
    return nullptr;
}

inline const Alg* FindById(HashId id)
{
    for (const Alg& a : DigestAlgs())
        if (a.id == id)
            return &a;
    return nullptr;
}

/* A file of the build tree (QV_BUILD_DIR, T:\\ under Wine); empty when missing. */
inline Bytes ReadBuildFile(const std::string& relative)
{
    return test_files::ReadBytes(test_files::BuildRoot() + relative);
}

inline std::string Hex(const uint8_t* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}
inline std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }

inline Bytes FromHex(const std::string& h)
{
    Bytes b;
    evp::ParseBytes(h, &b);
    return b;
}

inline Bytes Text(const char* s) { return Bytes(s, s + strlen(s)); }

/* Reproducible bytes: the seed is printed by the tests on failure. */
inline Bytes RandomBytes(std::mt19937& rng, size_t n)
{
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

/* OpenSSL's digest of the message, in this process. */
inline Bytes OsslDigest(const char* name, const Bytes& m)
{
    Bytes md(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    EVP_MD* md_alg = EVP_MD_fetch(nullptr, name, nullptr);
    if (!md_alg || EVP_Digest(m.data(), m.size(), md.data(), &n, md_alg, nullptr) != 1)
        n = 0;
    EVP_MD_free(md_alg);
    md.resize(n);
    return md;
}

/* OpenSSL's HMAC of the message, in this process. */
inline Bytes OsslHmac(const char* name, const Bytes& key, const Bytes& m)
{
    Bytes mac(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    EVP_MD* md_alg = EVP_MD_fetch(nullptr, name, nullptr);
    static const uint8_t none = 0;
    if (!md_alg || !HMAC(md_alg, key.empty() ? &none : key.data(), (int)key.size(), m.data(), m.size(),
                         mac.data(), &n))
        n = 0;
    EVP_MD_free(md_alg);
    mac.resize(n);
    return mac;
}

/* The message of a stanza as OpenSSL's driver builds it: each Input, with
 * its Ncopy (the bytes repeated) and Count (the result fed that often). */
inline bool StanzaMessage(const evp::Stanza& s, Bytes* out)
{
    out->clear();
    Bytes cur;
    bool have = false;
    auto flush = [&](long long ncopy, long long count) {
        Bytes once;
        for (long long i = 0; i < ncopy; i++)
            once.insert(once.end(), cur.begin(), cur.end());
        for (long long i = 0; i < count; i++)
            out->insert(out->end(), once.begin(), once.end());
    };
    long long ncopy = 1, count = 1;
    for (const evp::Pair& p : s.pairs) {
        if (p.key == "Input") {
            if (have)
                flush(ncopy, count);
            if (!evp::ParseBytes(p.value, &cur))
                return false;
            have = true;
            ncopy = count = 1;
        } else if (p.key == "Ncopy" || p.key == "Count") {
            char* end = nullptr;
            long long v = strtoll(p.value.c_str(), &end, 10);
            if (!have || *end || v < 1)
                return false;
            (p.key == "Ncopy" ? ncopy : count) = v;
        }
    }
    if (have)
        flush(ncopy, count);
    return have;
}

/* Chunk patterns for feeding a message in pieces, repeated to its end. */
inline const std::vector<std::vector<uint32_t>>& Pieces()
{
    static const std::vector<std::vector<uint32_t>> p = {{1}, {63, 1}, {64, 64, 5}};
    return p;
}

template <class Feed>
inline void FeedInPieces(const Bytes& m, const std::vector<uint32_t>& pattern, Feed feed)
{
    size_t at = 0;
    for (size_t i = 0; at < m.size(); i++) {
        size_t n = pattern[i % pattern.size()];
        if (n > m.size() - at)
            n = m.size() - at;
        feed(m.data() + at, static_cast<uint32_t>(n));
        at += n;
    }
}

}  // namespace hashtest

#endif
