/* Helpers of the cipher tests: hex, seeded random bytes, OpenSSL's EVP in the
 * same process as the reference, and one cross-check that runs a cipher of
 * the library against a reference over random keys, IVs and lengths, in
 * both modes and directions, in place and apart. Header only. */
#ifndef TESTS_COMMON_CRYPTO_CIPHER_CHECK_H
#define TESTS_COMMON_CRYPTO_CIPHER_CHECK_H

#include <gtest/gtest.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/rc2.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <random>
#include <string.h>
#include <string>
#include <vector>

#include "common/base/error_codes.h"
#include "common/crypto/cipher.h"
#include "evp_stanza.h"

namespace cipher_check {

using Bytes = std::vector<uint8_t>;

inline Bytes Hex(const std::string& s)
{
    Bytes b;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return b;
}

inline std::string ToHex(const Bytes& b)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

inline Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes RandomBytes(std::mt19937& rng, size_t n)
{
    Bytes b(n);
    for (auto& c : b)
        c = static_cast<uint8_t>(rng());
    return b;
}

/* One EVP run without padding; an empty result when OpenSSL fails. */
inline Bytes Evp(const EVP_CIPHER* cipher, bool encrypt, const Bytes& key, const Bytes& iv,
                 const Bytes& in)
{
    Bytes out(in.size() + 32);
    int n = 0, m = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    bool ok = ctx && cipher &&
              EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                                encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
              EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())) == 1 &&
              EVP_CipherFinal_ex(ctx, out.data() + n, &m) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return Bytes();
    out.resize(static_cast<size_t>(n + m));
    return out;
}

/* The library's side: (mode, direction, key, iv, in, length, out, outLength). */
using LibCrypt = std::function<ClErrorCode(uint32_t, uint32_t, const uint8_t*, const uint8_t*,
                                           const uint8_t*, uint32_t, uint8_t*, uint32_t*)>;
/* The reference: (mode, direction, key, iv, in) -> out (iv has one block). */
using RefCrypt = std::function<Bytes(uint32_t, uint32_t, const Bytes&, const Bytes&, const Bytes&)>;

/* rounds random cases of 1 to 64 blocks (the first 1, the second 64), each in
 * ECB and CBC, encrypting and decrypting, apart (guard bytes after the output
 * stay) and in place; in CBC the caller's IV stays as it was and a null IV
 * gives the result of a zero IV. */
inline void CrossCheck(const LibCrypt& lib, const RefCrypt& ref, size_t keySize, size_t block,
                       uint32_t seed, int rounds)
{
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const Bytes zeroIv(block, 0);
    for (int r = 0; r < rounds; ++r) {
        size_t blocks = r == 0 ? 1 : r == 1 ? 64 : 1 + rng() % 64;
        Bytes key = RandomBytes(rng, keySize);
        Bytes iv = RandomBytes(rng, block);
        Bytes in = RandomBytes(rng, blocks * block);
        for (uint32_t mode : {CIPHER_MODE_ECB, CIPHER_MODE_CBC}) {
            for (uint32_t dir : {CIPHER_ENCRYPT, CIPHER_DECRYPT}) {
                SCOPED_TRACE("round " + std::to_string(r) + " mode " + std::to_string(mode) + " direction " +
                             std::to_string(dir) + " blocks " + std::to_string(blocks));
                const Bytes expect = ref(mode, dir, key, iv, in);
                ASSERT_EQ(expect.size(), in.size()) << "reference failed";

                const Bytes ivCopy = iv;
                Bytes out(in.size() + 8, 0xA5);
                uint32_t outLen = static_cast<uint32_t>(in.size());
                ASSERT_EQ(lib(mode, dir, key.data(), iv.data(), in.data(), static_cast<uint32_t>(in.size()),
                              out.data(), &outLen), CL_OK);
                EXPECT_EQ(outLen, in.size());
                EXPECT_EQ(Bytes(out.begin(), out.begin() + in.size()), expect);
                EXPECT_EQ(Bytes(out.begin() + in.size(), out.end()), Bytes(8, 0xA5)) << "guard bytes";
                EXPECT_EQ(iv, ivCopy) << "the caller's IV changed";

                Bytes buf = in;
                outLen = static_cast<uint32_t>(buf.size());
                ASSERT_EQ(lib(mode, dir, key.data(), iv.data(), buf.data(), static_cast<uint32_t>(buf.size()),
                              buf.data(), &outLen), CL_OK);
                EXPECT_EQ(buf, expect) << "in place";

                if (mode == CIPHER_MODE_CBC) {
                    Bytes a(in.size()), b(in.size());
                    uint32_t la = static_cast<uint32_t>(a.size()), lb = la;
                    ASSERT_EQ(lib(mode, dir, key.data(), nullptr, in.data(), la, a.data(), &la), CL_OK);
                    ASSERT_EQ(lib(mode, dir, key.data(), zeroIv.data(), in.data(), lb, b.data(), &lb), CL_OK);
                    EXPECT_EQ(a, b) << "null IV against zero IV";
                    EXPECT_EQ(a, ref(mode, dir, key, zeroIv, in));
                }
            }
        }
    }
}

/* A cipher function of the library with an id: (id, mode, direction, key,
 * iv, in, length, out, outLength). */
using IdCrypt = std::function<ClErrorCode(CipherId, uint32_t, uint32_t, const uint8_t*, const uint8_t*,
                                          const uint8_t*, uint32_t, uint8_t*, uint32_t*)>;

/* One call that must be refused: which pointers are given, and the length. */
struct Refusal {
    const char* name;
    CipherId id;
    uint32_t mode, direction;
    bool key, input, output, length;
    uint32_t len;
};

/* Each case answers rc with the output (32 bytes) and *outLength untouched. */
inline void CheckRefusals(const IdCrypt& fn, const std::vector<Refusal>& cases, ClErrorCode rc)
{
    const Bytes key(32, 0x5A), in(32, 0x11);
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(32, 0xA5);
        uint32_t n = 77;
        EXPECT_EQ(fn(c.id, c.mode, c.direction, c.key ? key.data() : nullptr, nullptr, c.input ? in.data() : nullptr,
                     c.len, c.output ? out.data() : nullptr, c.length ? &n : nullptr),
                  rc);
        EXPECT_EQ(out, Bytes(32, 0xA5));
        EXPECT_EQ(n, 77u);
    }
}

/* An EVP reference choosing the ECB or CBC form by mode. */
inline RefCrypt EvpRef(const EVP_CIPHER* ecb, const EVP_CIPHER* cbc)
{
    return [ecb, cbc](uint32_t mode, uint32_t dir, const Bytes& key, const Bytes& iv, const Bytes& in) {
        return mode == CIPHER_MODE_CBC ? Evp(cbc, dir == CIPHER_ENCRYPT, key, iv, in)
                                       : Evp(ecb, dir == CIPHER_ENCRYPT, key, Bytes(), in);
    };
}

/* Single DES through OpenSSL's low-level calls (the static OpenSSL has no
 * legacy provider). */
inline Bytes DesRef(uint32_t mode, uint32_t dir, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    DES_cblock k;
    DES_key_schedule ks;
    memcpy(k, key.data(), 8);
    DES_set_key_unchecked(&k, &ks);
    Bytes out(in.size());
    const int enc = dir == CIPHER_ENCRYPT ? DES_ENCRYPT : DES_DECRYPT;
    if (mode == CIPHER_MODE_ECB) {
        Bytes buf = in;
        for (size_t off = 0; off < in.size(); off += 8)
            DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(buf.data() + off),
                            reinterpret_cast<DES_cblock*>(out.data() + off), &ks, enc);
    } else {
        DES_cblock ivec;
        memcpy(ivec, iv.data(), 8);
        DES_ncbc_encrypt(in.data(), out.data(), static_cast<long>(in.size()), &ks, &ivec, enc);
    }
    return out;
}

/* RC2 through OpenSSL's low-level calls with 8 x key length effective bits. */
inline Bytes Rc2Ref(uint32_t mode, uint32_t dir, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    RC2_KEY ks;
    RC2_set_key(&ks, static_cast<int>(key.size()), key.data(), static_cast<int>(8 * key.size()));
    Bytes out(in.size());
    const int enc = dir == CIPHER_ENCRYPT ? RC2_ENCRYPT : RC2_DECRYPT;
    if (mode == CIPHER_MODE_ECB) {
        for (size_t off = 0; off < in.size(); off += 8)
            RC2_ecb_encrypt(in.data() + off, out.data() + off, &ks, enc);
    } else {
        Bytes ivec = iv;
        RC2_cbc_encrypt(in.data(), out.data(), static_cast<long>(in.size()), &ks, ivec.data(), enc);
    }
    return out;
}

/* A block cipher of the dispatcher with its sizes and OpenSSL reference. */
struct Reference {
    CipherId id;
    size_t key, block;
    RefCrypt ref;
};

/* Every block cipher id: EVP where the static OpenSSL has it, the low-level
 * calls for single DES and RC2. */
inline std::vector<Reference> BlockReferences()
{
    return {
        {CIPHER_DES, 8, 8, DesRef},
        {CIPHER_3DES_2KEY, 16, 8, EvpRef(EVP_des_ede_ecb(), EVP_des_ede_cbc())},
        {CIPHER_3DES_3KEY, 24, 8, EvpRef(EVP_des_ede3_ecb(), EVP_des_ede3_cbc())},
        {CIPHER_AES_128, 16, 16, EvpRef(EVP_aes_128_ecb(), EVP_aes_128_cbc())},
        {CIPHER_AES_192, 24, 16, EvpRef(EVP_aes_192_ecb(), EVP_aes_192_cbc())},
        {CIPHER_AES_256, 32, 16, EvpRef(EVP_aes_256_ecb(), EVP_aes_256_cbc())},
        {CIPHER_SM4, 16, 16, EvpRef(EVP_sm4_ecb(), EVP_sm4_cbc())},
        {CIPHER_RC2_128, 16, 8, Rc2Ref},
        {CIPHER_RC2_64, 8, 8, Rc2Ref},
        {CIPHER_RC2_40, 5, 8, Rc2Ref},
    };
}

/* A cipher of the library as an evp stanza file names it ("SM4-CBC"). */
struct VectorCipher {
    std::string name;  // upper case
    uint32_t mode;
    size_t keySize;
    LibCrypt lib;
};

/* Runs every stanza of an evp file whose Cipher (any case) is one of ciphers,
 * whose key has that cipher's size and that has no KeyBits and no Result:
 * Plaintext encrypts to Ciphertext and Ciphertext decrypts to Plaintext (only
 * the direction its Operation line names, when it has one). The number run
 * must be expectRun, so that a filter that lets nothing through fails. */
inline void RunVectors(const std::string& file, const std::vector<VectorCipher>& ciphers, int expectRun)
{
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open(file)) << r.Error();
    evp::Stanza s;
    while (r.Next(&s)) {
        std::string alg = s.Algorithm();
        std::transform(alg.begin(), alg.end(), alg.begin(), [](char c) { return static_cast<char>(toupper(c)); });
        auto c = std::find_if(ciphers.begin(), ciphers.end(), [&](const VectorCipher& v) { return v.name == alg; });
        Bytes key, iv, plain, cipher;
        if (s.Kind() != "Cipher" || c == ciphers.end() || s.Has("KeyBits") || s.Has("Result") ||
            !s.Bytes("Key", &key) || key.size() != c->keySize) {
            r.Skip(s);
            continue;
        }
        SCOPED_TRACE(s.Where());
        ASSERT_TRUE(s.Bytes("Plaintext", &plain) && s.Bytes("Ciphertext", &cipher));
        ASSERT_EQ(plain.size(), cipher.size());
        if (s.Has("IV")) {
            ASSERT_TRUE(s.Bytes("IV", &iv));
        }
        const std::string op = s.Get("Operation");
        for (uint32_t dir : {CIPHER_ENCRYPT, CIPHER_DECRYPT}) {
            if ((op == "ENCRYPT" && dir != CIPHER_ENCRYPT) || (op == "DECRYPT" && dir != CIPHER_DECRYPT))
                continue;
            const Bytes& in = dir == CIPHER_ENCRYPT ? plain : cipher;
            const Bytes& expect = dir == CIPHER_ENCRYPT ? cipher : plain;
            Bytes out(in.size(), 0xA5);
            uint32_t n = static_cast<uint32_t>(out.size());
            ASSERT_EQ(c->lib(c->mode, dir, key.data(), iv.empty() ? nullptr : iv.data(), in.data(),
                             static_cast<uint32_t>(in.size()), out.data(), &n), CL_OK) << "direction " << dir;
            EXPECT_EQ(ToHex(out), ToHex(expect)) << "direction " << dir;
        }
        r.Ran();
    }
    ASSERT_TRUE(r.Error().empty()) << r.Error();
    EXPECT_EQ(r.RanCount(), expectRun) << r.Summary();
}

}  // namespace cipher_check

#endif
