/* RSA keys for the RSA tests: the keys the host openssl tool made at build
 * time (tests/common/crypto/data/make_rsa_fixtures.sh, T:\tests\data\rsa\)
 * and the PEM keys of OpenSSL's evp test files, with their numbers as
 * big-endian bytes of the library's lengths and as OpenSSL keys. Header
 * only. */
#ifndef TESTS_COMMON_CRYPTO_RSA_KEYS_H
#define TESTS_COMMON_CRYPTO_RSA_KEYS_H

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "common/base/lifecycle.h"
#include "common/crypto/key_blob.h"
#include "evp_stanza.h"

namespace rsakeys {

using Bytes = std::vector<uint8_t>;

struct RsaFree {
    void operator()(RSA* r) const { RSA_free(r); }
};
using RsaPtr = std::unique_ptr<RSA, RsaFree>;

/* The folder of the build-time fixtures, relative to the evp data folder
 * the stanza reader opens files in. */
inline std::string FixturePath(const std::string& file) { return "../../tests/data/rsa/" + file; }

inline Bytes Strip(const Bytes& b)
{
    size_t i = 0;
    while (i + 1 < b.size() && b[i] == 0)
        i++;
    return Bytes(b.begin() + i, b.end());
}

/* The big-endian value in exactly length bytes (left-padded). */
inline Bytes Pad(const Bytes& b, size_t length)
{
    Bytes s = Strip(b);
    if (s.size() > length)
        return s;
    Bytes out(length - s.size(), 0);
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

inline Bytes BnBytes(const BIGNUM* n, size_t length)
{
    Bytes b(length);
    if (!n || BN_bn2binpad(n, b.data(), (int)length) != (int)length)
        return Bytes();
    return b;
}

struct Key {
    std::string name;
    uint32_t bits = 0;
    uint32_t bytes = 0;      // modulus length
    uint32_t exponent = 0;   // e as a word
    Bytes n, e, d, p, q, dP, dQ, qInv;  // n, d: bytes long; p..qInv: bytes / 2; e stripped
    RsaPtr rsa;              // the same key as OpenSSL's

    /* The RSA view with e of its own length. */
    KeyBlobRsa View() const
    {
        KeyBlobRsa v;
        memset(&v, 0, sizeof v);
        v.exponentLength = (uint32_t)e.size();
        memcpy(v.e, e.data(), e.size());
        memcpy(v.n, n.data(), n.size());
        memcpy(v.d, d.data(), d.size());
        memcpy(v.p, p.data(), p.size());
        memcpy(v.q, q.data(), q.size());
        memcpy(v.dP, dP.data(), dP.size());
        memcpy(v.dQ, dQ.data(), dQ.size());
        memcpy(v.qInv, qInv.data(), qInv.size());
        return v;
    }
};

inline std::shared_ptr<Key> FromRsa(const std::string& name, RSA* rsa)
{
    auto k = std::make_shared<Key>();
    k->name = name;
    k->rsa.reset(rsa);
    const BIGNUM *n, *e, *d, *p, *q, *dP, *dQ, *qInv;
    RSA_get0_key(rsa, &n, &e, &d);
    RSA_get0_factors(rsa, &p, &q);
    RSA_get0_crt_params(rsa, &dP, &dQ, &qInv);
    k->bits = (uint32_t)BN_num_bits(n);
    k->bytes = (uint32_t)BN_num_bytes(n);
    k->exponent = (uint32_t)BN_get_word(e);
    k->n = BnBytes(n, k->bytes);
    k->e = BnBytes(e, (size_t)BN_num_bytes(e));
    k->d = BnBytes(d, k->bytes);
    k->p = BnBytes(p, k->bytes / 2);
    k->q = BnBytes(q, k->bytes / 2);
    k->dP = BnBytes(dP, k->bytes / 2);
    k->dQ = BnBytes(dQ, k->bytes / 2);
    k->qInv = BnBytes(qInv, k->bytes / 2);
    return k;
}

inline BIGNUM* Bn(const Bytes& b) { return BN_bin2bn(b.data(), (int)b.size(), nullptr); }

/* The keys of keys.txt by name ("rsa1017", "rsa2048e3", ...); empty when
 * the file cannot be read (error says why). */
inline std::map<std::string, std::shared_ptr<Key>> ToolKeys(std::string* error)
{
    std::map<std::string, std::shared_ptr<Key>> keys;
    evp::StanzaReader r;
    if (!r.Open(FixturePath("keys.txt"))) {
        *error = r.Error();
        return keys;
    }
    evp::Stanza s;
    while (r.Next(&s)) {
        Bytes v[8];
        const char* names[8] = {"n", "e", "d", "p", "q", "dP", "dQ", "qInv"};
        bool ok = s.Kind() == "Key";
        for (int i = 0; ok && i < 8; i++)
            ok = s.Bytes(names[i], &v[i]);
        if (!ok) {
            *error = "bad key stanza at " + s.Where();
            keys.clear();
            return keys;
        }
        RSA* rsa = RSA_new();
        RSA_set0_key(rsa, Bn(v[0]), Bn(v[1]), Bn(v[2]));
        RSA_set0_factors(rsa, Bn(v[3]), Bn(v[4]));
        RSA_set0_crt_params(rsa, Bn(v[5]), Bn(v[6]), Bn(v[7]));
        keys[s.Algorithm()] = FromRsa(s.Algorithm(), rsa);
    }
    if (!r.Error().empty())
        *error = r.Error();
    return keys;
}

/* An RSA key from the PEM text of an evp stanza file's PrivateKey line, or
 * null. */
inline std::shared_ptr<Key> FromPem(const std::string& name, const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), (int)pem.size());
    EVP_PKEY* pkey = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    RSA* rsa = pkey ? EVP_PKEY_get1_RSA(pkey) : nullptr;
    EVP_PKEY_free(pkey);
    return rsa ? FromRsa(name, rsa) : nullptr;
}

/* The private keys of an evp stanza file, by name. */
inline std::map<std::string, std::shared_ptr<Key>> EvpKeys(const std::string& file, std::string* error)
{
    std::map<std::string, std::shared_ptr<Key>> keys;
    evp::StanzaReader r;
    if (!r.Open(file)) {
        *error = r.Error();
        return keys;
    }
    evp::Stanza s;
    while (r.Next(&s)) {
        for (const evp::Pair& p : s.pairs) {
            if (p.key != "PrivateKey" || p.pem.empty())
                continue;
            auto k = FromPem(p.value, p.pem);
            if (k)
                keys[p.value] = k;
        }
    }
    if (!r.Error().empty())
        *error = r.Error();
    return keys;
}

/* A random number below n of the modulus length (its first byte cleared). */
inline Bytes BelowModulus(const Key& k, std::mt19937& gen)
{
    Bytes x(k.bytes);
    for (auto& b : x)
        b = (uint8_t)gen();
    x[0] = 0;
    return x;
}

/* OpenSSL's own raw operation (RSA_NO_PADDING) on the key. */
inline Bytes OpensslRaw(const Key& k, bool priv, const Bytes& in)
{
    Bytes out(k.bytes);
    int r = priv ? RSA_private_encrypt((int)in.size(), in.data(), out.data(), k.rsa.get(), RSA_NO_PADDING)
                 : RSA_public_encrypt((int)in.size(), in.data(), out.data(), k.rsa.get(), RSA_NO_PADDING);
    if (r != (int)k.bytes)
        return Bytes();
    return out;
}

using KeyMap = std::map<std::string, std::shared_ptr<Key>>;

/* A test suite with the library started and both key sets loaded once. */
class KeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(LibInit(), CL_OK);
        std::string error;
        Tools() = ToolKeys(&error);
        ASSERT_TRUE(error.empty()) << error;
        Evps() = EvpKeys("evppkey_rsa_common.txt", &error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_EQ(Tools().size(), 8u);
        ASSERT_TRUE(Evps().count("RSA-2048") && Evps().count("RSA-1024"));
    }
    static void TearDownTestSuite()
    {
        Tools().clear();
        Evps().clear();
        LibCleanup();
    }
    static KeyMap& Tools()
    {
        static KeyMap keys;
        return keys;
    }
    static KeyMap& Evps()
    {
        static KeyMap keys;
        return keys;
    }
    static const Key& Tool(const std::string& name) { return *Tools().at(name); }
    static const Key& Evp(const std::string& name) { return *Evps().at(name); }
};

}  // namespace rsakeys

#endif
