// The cryptography benchmark: each of the library's entry points against
// OpenSSL called directly in the same process, on the same static libcrypto.
// Results are checked equal (or crosswise: each side verifying or decrypting
// the other's) before anything is timed; a mismatch ends the run. Figures are
// medians of alternating runs; the goals are printed, never asserted.
//
//   crypto_bench.exe [--runs N] [--only TEXT] [--flip PAIR]
//     --runs N     runs per side and row (at least 15)
//     --only TEXT  only the pairs whose name contains TEXT
//     --flip PAIR  flips one byte of the library's result of PAIR before the
//                  equality check (shows that the check stops the run)
//   A pair may be named with '_' for ' ' (SM2_verify).
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <openssl/aes.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/des.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include "common/base/lifecycle.h"
#include "common/crypto/cipher.h"
#include "common/crypto/ecc_key.h"
#include "common/crypto/ecc_signature.h"
#include "common/crypto/hash.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/rsa.h"
#include "common/crypto/sig_encoding.h"
#include "common/crypto/sm2_encryption.h"
#include "tests/common/crypto/evp_sign.h"
#include "tests/common/crypto/sm2_ciphertext_der.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// The default is odd, so the median is a run that really took place; main raises a smaller --runs
// value to 15.
int g_runs = 15;
std::string g_only;
std::string g_flip;
// First every pair's equality check, then every pair's timing.
bool g_timing = false;

// Prints, flushes and ends the process with exit code 2. Callers rely on it not returning: the
// statements after a failed check would otherwise use a null key or an unset result.
[[noreturn]] void Fail(const std::string& pair, const char* what)
{
    fprintf(stdout, "MISMATCH %s: %s; nothing timed after this\n", pair.c_str(), what);
    fflush(stdout);
    exit(2);
}

// Names compare with '_' for ' ', so that a pair can be named without quotes
// through make's variables ("--flip SM2_verify").
std::string Unspaced(std::string s)
{
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

// An exact match once spaces count as underscores. The empty name matches nothing, which is why an
// unset g_flip leaves the results alone.
bool Named(const std::string& pair, const std::string& name) { return !name.empty() && Unspaced(pair) == Unspaced(name); }

bool Selected(const std::string& pair)
{
    // A case-sensitive substring match, so "SM2" selects signing, verifying and encrypting, and
    // "AES-128-CBC" selects the EVP row as well.
    return g_only.empty() || Unspaced(pair).find(Unspaced(g_only)) != std::string::npos;
}

// The library's result as the check sees it: one byte flipped on request.
void MaybeFlip(const std::string& pair, uint8_t* p, size_t n)
{
    // The middle byte changes: index 16 of a 32-byte digest, index 32 of a 64-byte signature,
    // which is the first byte of s. An empty result has no byte to change.
    if (n && Named(pair, g_flip))
        p[n / 2] ^= 0x01;
}

// For a verification the library's result is its verdict: flipped on request.
bool MaybeFlipVerdict(const std::string& pair, bool good)
{
    return Named(pair, g_flip) ? !good : good;
}

// Seconds as a double from the performance counter. The value has no meaning by itself; TimeCalls
// takes the difference of two.
double Now()
{
    // The counter's frequency is fixed while the system runs, so it is read on the first call and
    // kept; zero means not read yet.
    static LARGE_INTEGER freq;
    if (!freq.QuadPart)
        QueryPerformanceFrequency(&freq);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)freq.QuadPart;
}

// Takes its argument by value, since sorting reorders it. It needs at least one element: 15 values
// give v[7], 16 give the mean of v[7] and v[8].
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Both sides go through std::function, so the indirect call costs each of them about the same.
// That cost weighs most on the smallest inputs.
double TimeCalls(const std::function<void()>& f, long calls)
{
    double t0 = Now();
    for (long i = 0; i < calls; ++i)
        f();
    return Now() - t0;
}

// Calls per run: enough for about 30 ms of the slower side.
long Calibrate(const std::function<void()>& a, const std::function<void()>& b)
{
    long calls = 1;
    for (;;) {
        // The slower side decides, so the faster one may run for less than 30 ms with the same
        // number of calls.
        double t = std::max(TimeCalls(a, calls), TimeCalls(b, calls));
        if (t >= 0.03 || calls >= (1L << 26))
            return calls;
        // Below 1 ms the measurement is too coarse to scale from, so the count grows 16-fold.
        // Above that it is scaled towards 35 ms, a little over the 30 ms limit so that the next
        // try usually ends the loop: 256 calls in 7 ms lead to about 1281 calls.
        long next = t < 0.001 ? calls * 16 : (long)(calls * 0.035 / t) + 1;
        // The count grows by at least one each time round, so the loop cannot stall on the same
        // number.
        calls = std::max(next, calls + 1);
    }
}

// The ratio of library to OpenSSL that a row is held to: 1.00 for kGoalOwn, 0.95 for kGoalWrapped,
// nothing for kGoalNone. Verdict does the comparison.
enum Goal { kGoalOwn, kGoalWrapped, kGoalNone };

struct Row {
    std::string pair;
    std::string size;
    // Follows the byte count given to Measure and not the size label: the RSA row is labelled 256
    // B but passes 0 bytes and so counts operations.
    bool bytesPerSecond;  // MB/s, else operations per second
    double lib, ossl;     // medians, in the row's unit
    Goal goal;
};
// Measure appends in the order of measuring, and main prints the closing table from it in that
// order.
std::vector<Row> g_rows;

// Times one row: calibration, then g_runs runs alternating the two sides.
void Measure(const std::string& pair, const std::string& size, size_t bytes, Goal goal,
             const std::function<void()>& lib, const std::function<void()>& ossl)
{
    // One call count serves both sides, so their times can be compared directly.
    long calls = Calibrate(lib, ossl);
    std::vector<double> a, b;
    // Alternating the sides spreads slow changes, such as clock speed or background load, over
    // both instead of charging them to one.
    for (int r = 0; r < g_runs; ++r) {
        a.push_back(TimeCalls(lib, calls));
        b.push_back(TimeCalls(ossl, calls));
    }
    double ta = Median(a), tb = Median(b);
    Row row;
    row.pair = pair;
    row.size = size;
    row.bytesPerSecond = bytes != 0;
    // Megabytes are decimal here. With 16384 bytes and 2000 calls a run handles 32.768 MB; a
    // median of 0.032 s then gives 1024 MB/s.
    double units = bytes ? (double)bytes * calls / 1e6 : (double)calls;
    row.lib = units / ta;
    row.ossl = units / tb;
    row.goal = goal;
    g_rows.push_back(row);
    printf("  %-22s %7s  %10.1f %10.1f %s  %5.2f\n", pair.c_str(), size.c_str(), row.lib, row.ossl,
           bytes ? "MB/s " : "op/s ", row.lib / row.ossl);
    fflush(stdout);
}

// Each size is a multiple of 16, so the ciphers need no padding for 8-byte or 16-byte blocks. The
// loops count to 5 and index kSizeNames in parallel, so a new size means changing both arrays and
// those loops. The largest must not exceed the data buffer that main makes.
const size_t kSizes[] = {16, 64, 1024, 16384, 1048576};
const char* const kSizeNames[] = {"16 B", "64 B", "1 KiB", "16 KiB", "1 MiB"};

// Repeatable filler bytes. Since 131 is odd, i * 131 runs through all 256 byte values before
// repeating, and i >> 8 shifts each following block by one: with seed 0x5A, b[0] is 0x5A, b[1] is
// 0xDD and b[256] is 0x5B.
Bytes Pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (uint8_t)(seed + i * 131 + (i >> 8));
    return b;
}

// The library's bytes come by value, so a requested flip changes this copy and not the caller's
// buffer. The vector comparison covers the length too.
void Same(const std::string& pair, Bytes lib, const Bytes& ossl)
{
    MaybeFlip(pair, lib.data(), lib.size());
    if (lib != ossl)
        Fail(pair, "the library's bytes differ from OpenSSL's");
}

// --- hashes -------------------------------------------------------------------

void Hashes(const Bytes& data)
{
    // The algorithm is fetched once per phase, outside the timed calls, so the cost of looking it
    // up by name stays out of the figures.
    EVP_MD* sm3 = EVP_MD_fetch(nullptr, "SM3", nullptr);
    EVP_MD_CTX* mctx = EVP_MD_CTX_new();
    if (!sm3 || !mctx)
        Fail("SM3", "OpenSSL's SM3 cannot be fetched");
    uint8_t dl[64], dr[64];
    // The phase is part of the loop condition: this loop runs in the checking phase, the two below
    // in the timing phase. Those are separate so that the rows of one algorithm stay together.
    for (int i = 0; i < 5 && !g_timing; ++i) {
        const uint32_t n = (uint32_t)kSizes[i];
        auto osslSm3 = [&] {
            unsigned int len = 0;
            EVP_DigestInit_ex(mctx, sm3, nullptr);
            EVP_DigestUpdate(mctx, data.data(), n);
            EVP_DigestFinal_ex(mctx, dr, &len);
        };
        auto osslSha = [&] { SHA256(data.data(), n, dr); };
        if (Selected("SM3")) {
            // HashData's result is compared with the digest length, 32 for both algorithms, so any
            // other value ends the run before the bytes are compared.
            if (HashData(HASH_ALG_SM3, data.data(), n, dl) != 32)
                Fail("SM3", "HashData failed");
            osslSm3();
            Same("SM3", Bytes(dl, dl + 32), Bytes(dr, dr + 32));
        }
        if (Selected("SHA-256")) {
            if (HashData(HASH_ALG_SHA256, data.data(), n, dl) != 32)
                Fail("SHA-256", "HashData failed");
            osslSha();
            Same("SHA-256", Bytes(dl, dl + 32), Bytes(dr, dr + 32));
        }
    }
    for (int i = 0; i < 5 && g_timing; ++i) {
        const uint32_t n = (uint32_t)kSizes[i];
        if (Selected("SM3"))
            Measure("SM3", kSizeNames[i], n, kGoalOwn,
                    [&] { HashData(HASH_ALG_SM3, data.data(), n, dl); },
                    [&] {
                        unsigned int len = 0;
                        EVP_DigestInit_ex(mctx, sm3, nullptr);
                        EVP_DigestUpdate(mctx, data.data(), n);
                        EVP_DigestFinal_ex(mctx, dr, &len);
                    });
    }
    for (int i = 0; i < 5 && g_timing; ++i) {
        const uint32_t n = (uint32_t)kSizes[i];
        if (Selected("SHA-256"))
            Measure("SHA-256", kSizeNames[i], n, kGoalWrapped,
                    [&] { HashData(HASH_ALG_SHA256, data.data(), n, dl); },
                    [&] { SHA256(data.data(), n, dr); });
    }
    EVP_MD_CTX_free(mctx);
    EVP_MD_free(sm3);
}

// --- block ciphers ------------------------------------------------------------

struct CipherPair {
    const char* pair;
    Goal goal;
    CipherId id;
    uint32_t mode;
    // Encrypts n bytes with the key and IV of the enclosing function. The lambdas stored here
    // capture that function's locals by reference and must not outlive it.
    std::function<void(const uint8_t* in, size_t n, uint8_t* out)> ossl;
};

void Ciphers(const Bytes& data)
{
    // 24 bytes are enough for the three DES keys. On the OpenSSL side the 128-bit ciphers read the
    // first 16 and single DES the first 8, and the DES modes take 8 bytes of the IV.
    const Bytes key = Pattern(24, 0x31), iv = Pattern(16, 0x77);
    EVP_CIPHER* sm4ecb = EVP_CIPHER_fetch(nullptr, "SM4-ECB", nullptr);
    EVP_CIPHER* sm4cbc = EVP_CIPHER_fetch(nullptr, "SM4-CBC", nullptr);
    EVP_CIPHER* aescbc = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    EVP_CIPHER_CTX* cctx = EVP_CIPHER_CTX_new();
    if (!sm4ecb || !sm4cbc || !aescbc || !cctx)
        Fail("SM4", "OpenSSL's ciphers cannot be fetched");
    // The library schedules its key in every call: so does each OpenSSL side.
    auto evp = [&](EVP_CIPHER* c, const uint8_t* in, size_t n, uint8_t* out) {
        int len = 0;
        // The same call serves ECB, which ignores the IV.
        EVP_EncryptInit_ex(cctx, c, nullptr, key.data(), iv.data());
        // With padding off and whole blocks as input, the update call below writes all n bytes, so
        // no final call is needed.
        EVP_CIPHER_CTX_set_padding(cctx, 0);
        EVP_EncryptUpdate(cctx, out, &len, in, (int)n);
    };
    std::vector<CipherPair> pairs = {
        {"SM4-ECB", kGoalOwn, CIPHER_SM4, CIPHER_MODE_ECB,
         [&](const uint8_t* in, size_t n, uint8_t* out) { evp(sm4ecb, in, n, out); }},
        {"SM4-CBC", kGoalOwn, CIPHER_SM4, CIPHER_MODE_CBC,
         [&](const uint8_t* in, size_t n, uint8_t* out) { evp(sm4cbc, in, n, out); }},
        {"DES-CBC", kGoalNone, CIPHER_DES, CIPHER_MODE_CBC,
         [&](const uint8_t* in, size_t n, uint8_t* out) {
             DES_key_schedule ks;
             DES_cblock ivec;
             // The unchecked form is needed because the pattern is no proper DES key: its second
             // byte, 0xB4, has even parity, which the checked form refuses.
             DES_set_key_unchecked((const_DES_cblock*)key.data(), &ks);
             // DES_ncbc_encrypt writes the last cipher block back into its IV. A new copy in each
             // call keeps the shared iv intact and the result the same from call to call.
             memcpy(ivec, iv.data(), 8);
             DES_ncbc_encrypt(in, out, (long)n, &ks, &ivec, DES_ENCRYPT);
         }},
        {"3DES-CBC", kGoalNone, CIPHER_3DES_3KEY, CIPHER_MODE_CBC,
         [&](const uint8_t* in, size_t n, uint8_t* out) {
             DES_key_schedule k1, k2, k3;
             DES_cblock ivec;
             // Three independent keys from bytes 0 to 7, 8 to 15 and 16 to 23. All three schedules
             // are computed in each call and so count towards the time.
             DES_set_key_unchecked((const_DES_cblock*)key.data(), &k1);
             DES_set_key_unchecked((const_DES_cblock*)(key.data() + 8), &k2);
             DES_set_key_unchecked((const_DES_cblock*)(key.data() + 16), &k3);
             memcpy(ivec, iv.data(), 8);
             DES_ede3_cbc_encrypt(in, out, (long)n, &k1, &k2, &k3, &ivec, DES_ENCRYPT);
         }},
        {"AES-128-CBC", kGoalWrapped, CIPHER_AES_128, CIPHER_MODE_CBC,
         [&](const uint8_t* in, size_t n, uint8_t* out) {
             AES_KEY ks;
             uint8_t ivec[16];
             AES_set_encrypt_key(key.data(), 128, &ks);
             // AES_cbc_encrypt updates its IV as well, hence the copy.
             memcpy(ivec, iv.data(), 16);
             AES_cbc_encrypt(in, out, n, &ks, ivec, AES_ENCRYPT);
         }},
        {"AES-128-CBC (EVP)", kGoalNone, CIPHER_AES_128, CIPHER_MODE_CBC,
         [&](const uint8_t* in, size_t n, uint8_t* out) { evp(aescbc, in, n, out); }},
    };
    // Sized for the largest input and allocated once, so no allocation falls into the timed calls.
    Bytes outL(data.size()), outR(data.size());
    for (const CipherPair& c : pairs) {
        if (!Selected(c.pair) || g_timing)
            continue;
        for (int i = 0; i < 5; ++i) {
            const uint32_t n = (uint32_t)kSizes[i];
            // The length must come back as n, which shows that no padding block was added.
            uint32_t outLen = n;
            if (CipherCrypt(c.id, c.mode, CIPHER_ENCRYPT, key.data(), iv.data(), data.data(), n,
                            outL.data(), &outLen) != CL_OK || outLen != n)
                Fail(c.pair, "CipherCrypt failed");
            c.ossl(data.data(), n, outR.data());
            Same(c.pair, Bytes(outL.begin(), outL.begin() + n), Bytes(outR.begin(), outR.begin() + n));
        }
    }
    for (const CipherPair& c : pairs) {
        if (!Selected(c.pair) || !g_timing)
            continue;
        for (int i = 0; i < 5; ++i) {
            const uint32_t n = (uint32_t)kSizes[i];
            Measure(c.pair, kSizeNames[i], n, c.goal,
                    [&] {
                        uint32_t outLen = n;
                        CipherCrypt(c.id, c.mode, CIPHER_ENCRYPT, key.data(), iv.data(), data.data(), n,
                                    outL.data(), &outLen);
                    },
                    [&] { c.ossl(data.data(), n, outR.data()); });
        }
    }
    EVP_CIPHER_CTX_free(cctx);
    EVP_CIPHER_free(sm4ecb);
    EVP_CIPHER_free(sm4cbc);
    EVP_CIPHER_free(aescbc);
}

// --- RSA ------------------------------------------------------------------------

// The key is made once and kept for both phases.
RSA* g_rsa;
// The same key in the library's form. It holds the private key, so it is wiped once the timing is
// done.
KeyBlob g_rsaBlob;

// Called once per phase: the first call makes the key, checks and returns early; the second finds
// the key, times it and releases it. Raw RSA has one result for each input, so the outputs can be
// compared byte for byte.
void Rsa()
{
    const char* pair = "RSA-2048 private";
    if (!Selected(pair))
        return;
    if (!g_rsa) {
        BIGNUM* e = BN_new();
        BN_set_word(e, RSA_F4);
        g_rsa = RSA_new();
        if (!g_rsa || RSA_generate_key_ex(g_rsa, 2048, e, nullptr) != 1 || !RsaToRecord(g_rsa, 4, &g_rsaBlob.rsa))
            Fail(pair, "no key could be made");
        // The RSA key keeps its own copy of the exponent, so this one can go.
        BN_free(e);
        g_rsaBlob.keyType = KEY_TYPE_RSA;
        g_rsaBlob.keyLength = 256;
    }
    RSA* rsa = g_rsa;
    const KeyBlobRsa* rec = &g_rsaBlob.rsa;
    Bytes in = Pattern(256, 0x42);
    // Raw RSA takes only values below the modulus. A 2048-bit modulus is at least 2^2047, and with
    // a zero top byte the input is below 2^2040.
    in[0] = 0x00;  // below n
    uint8_t outL[256], outR[256];
    if (!g_timing) {
        if (RsaPrivateDecryptRecord(256, rec, in.data(), outL) != CL_OK)
            Fail(pair, "RsaPrivateDecryptRecord failed");
        // Without padding the input must be exactly as long as the modulus, and the result has
        // that length too, hence 256 on both ends.
        if (RSA_private_decrypt(256, in.data(), outR, rsa, RSA_NO_PADDING) != 256)
            Fail(pair, "RSA_private_decrypt failed");
        Same(pair, Bytes(outL, outL + 256), Bytes(outR, outR + 256));
        return;
    }
    Measure(pair, "256 B", 0, kGoalWrapped, [&] { RsaPrivateDecryptRecord(256, rec, in.data(), outL); },
            [&] { RSA_private_decrypt(256, in.data(), outR, rsa, RSA_NO_PADDING); });
    // Done after the timing only, since the checking phase returns above and leaves the key for
    // the second call.
    RSA_free(g_rsa);
    g_rsa = nullptr;
    OPENSSL_cleanse(&g_rsaBlob, sizeof g_rsaBlob);
}

// --- elliptic curves --------------------------------------------------------------

// OpenSSL's SM2 with SM3 and the default id: signatures through the test
// suite's EVP helpers, encryption on a new context per call.
struct Sm2Evp {
    // Plain pointers without a destructor: Sm2 sets them in the first phase and frees them after
    // the timing.
    EVP_PKEY* pkey;
    EVP_MD* sm3;
    bool Sign(const Bytes& msg, Bytes* der) const { return ecc_test::EvpSign(pkey, sm3, msg, true, der); }
    int Verify(const Bytes& msg, const Bytes& der) const { return ecc_test::EvpVerify(pkey, sm3, msg, true, der); }
    // On entry outLen holds the room in out, on return the number of bytes written. False covers a
    // context that could not be made, a failed set-up and a failed operation alike.
    bool Crypt(bool encrypt, const uint8_t* in, size_t n, uint8_t* out, size_t* outLen) const
    {
        EVP_PKEY_CTX* c = EVP_PKEY_CTX_new(pkey, nullptr);
        bool ok = c && (encrypt ? EVP_PKEY_encrypt_init(c) : EVP_PKEY_decrypt_init(c)) == 1 &&
                  (encrypt ? EVP_PKEY_encrypt(c, out, outLen, in, n) : EVP_PKEY_decrypt(c, out, outLen, in, n)) == 1;
        EVP_PKEY_CTX_free(c);
        // Empties OpenSSL's error queue, so a refused cipher text leaves nothing behind for later
        // calls.
        ERR_clear_error();
        return ok;
    }
};

Bytes RawToDer(const std::string& pair, const uint8_t* raw, uint32_t n)
{
    // Ample room: two 32-byte integers take at most 72 bytes in DER, 2 for the sequence header and
    // 35 for each integer with its header and a possible leading zero.
    uint8_t der[160];
    uint32_t len = sizeof der;
    if (SigRawToDer(raw, n, der, &len) != CL_OK)
        Fail(pair, "SigRawToDer failed");
    return Bytes(der, der + len);
}

// DER drops leading zeros, so r or s may be shorter than 32 bytes there. The raw form needs both
// at full width, and the check insists on 64 bytes in total.
Bytes DerToRaw(const std::string& pair, const uint8_t* der, size_t n)
{
    uint8_t raw[64];
    uint32_t len = sizeof raw;
    if (SigDerToRawFixed(der, (uint32_t)n, 32, raw, &len) != CL_OK || len != 64)
        Fail(pair, "SigDerToRawFixed failed");
    return Bytes(raw, raw + 64);
}

// OpenSSL's signatures use a fresh random number each time, so equal bytes cannot be expected.
// Each side verifies the other's signature instead, with the same key pair on both.
void Ecdsa(const Bytes& msg)
{
    const std::string sign = "ECDSA P-256 sign", verify = "ECDSA P-256 verify";
    if (!Selected(sign) && !Selected(verify))
        return;
    // Static, so that the key made in the checking phase is still there for the timing phase.
    static EccKey* key;
    static EC_KEY* ek;
    if (!key) {
        uint8_t d[32], xy[64];
        key = EccNewKey(KEY_TYPE_ECC_P256);
        if (!key || EccKeyPairGen(key, d, xy) != CL_OK || EccSetPrivate(key, d, 1) != CL_OK)
            Fail(sign, "no library key could be made");
        ek = EC_KEY_new_by_curve_name(NID_X9_62_prime256v1);
        BIGNUM* bd = BN_bin2bn(d, 32, nullptr);
        BIGNUM* bx = BN_bin2bn(xy, 32, nullptr);
        BIGNUM* by = BN_bin2bn(xy + 32, 32, nullptr);
        // The private key goes in first: setting the public coordinates checks the key, and with
        // the private part present that includes whether the two belong together. xy holds x in
        // its first 32 bytes and y in the rest.
        if (!ek || EC_KEY_set_private_key(ek, bd) != 1 ||
            EC_KEY_set_public_key_affine_coordinates(ek, bx, by) != 1)
            Fail(sign, "no OpenSSL key could be made");
        BN_clear_free(bd);
        BN_free(bx);
        BN_free(by);
        OPENSSL_cleanse(d, sizeof d);
    }
    // The 32-byte message is the digest both sides sign.
    const uint8_t* e = msg.data();
    uint8_t sig[64];
    // Two rounds, each with newly made signatures from both sides.
    for (int round = 0; round < 2 && !g_timing; ++round) {
        if (EccSignDigest(key, e, sig) != CL_OK)
            Fail(sign, "EccSignDigest failed");
        MaybeFlip(sign, sig, sizeof sig);
        Bytes der = RawToDer(sign, sig, sizeof sig);
        // Compared with 1 because OpenSSL reports an error as -1, which a plain truth test would
        // take for success.
        if (ECDSA_verify(0, e, 32, der.data(), (int)der.size(), ek) != 1)
            Fail(sign, "OpenSSL does not verify the library's signature");
        ECDSA_SIG* os = ECDSA_do_sign(e, 32, ek);
        // With a null pointer i2d_ECDSA_SIG allocates the buffer itself, so it is released with
        // OPENSSL_free below.
        unsigned char* p = nullptr;
        int n = os ? i2d_ECDSA_SIG(os, &p) : 0;
        if (n <= 0)
            Fail(verify, "ECDSA_do_sign failed");
        Bytes raw = DerToRaw(verify, p, (size_t)n);
        OPENSSL_free(p);
        ECDSA_SIG_free(os);
        if (!MaybeFlipVerdict(verify, EccVerify(key, e, raw.data()) == CL_OK))
            Fail(verify, "the library does not verify OpenSSL's signature");
        // Changes one bit of r. A verification that accepted everything would pass the check above
        // but not this one.
        raw[10] ^= 0x40;
        if (EccVerify(key, e, raw.data()) == CL_OK)
            Fail(verify, "the library verifies a bent signature");
    }
    ERR_clear_error();
    if (!g_timing)
        return;
    if (Selected(sign))
        Measure(sign, "", 0, kGoalWrapped, [&] { EccSignDigest(key, e, sig); },
                [&] { ECDSA_SIG_free(ECDSA_do_sign(e, 32, ek)); });
    // Both signatures are made here, outside the timed calls, because the signing row may not have
    // been selected and verification needs valid input.
    ECDSA_SIG* os = ECDSA_do_sign(e, 32, ek);
    EccSignDigest(key, e, sig);
    if (Selected(verify))
        Measure(verify, "", 0, kGoalWrapped, [&] { EccVerify(key, e, sig); },
                [&] { ECDSA_do_verify(e, 32, os, ek); });
    ECDSA_SIG_free(os);
    EC_KEY_free(ek);
    EccKeyFree(&key);
}

// Follows the same two phases as Ecdsa but passes whole messages, so hashing is part of the
// signing and verifying times on both sides. Signatures and cipher texts contain random parts and
// are checked crosswise.
void Sm2(const Bytes& msg)
{
    const std::string sign = "SM2 sign", verify = "SM2 verify", enc = "SM2 encrypt";
    if (!Selected(sign) && !Selected(verify) && !Selected(enc))
        return;
    static EccKey* key;
    static Sm2Evp o;
    if (!key) {
        uint8_t d[32], xy[64];
        key = EccNewKey(KEY_TYPE_SM2);
        if (!key || EccKeyPairGen(key, d, xy) != CL_OK || EccSetPrivate(key, d, 1) != CL_OK)
            Fail(sign, "no library key could be made");
        o.pkey = ecc_test::EvpKey(NID_sm2, Bytes(d, d + 32), Bytes(xy, xy + 64), 32);
        o.sm3 = EVP_MD_fetch(nullptr, "SM3", nullptr);
        if (!o.pkey || !o.sm3)
            Fail(sign, "no OpenSSL key could be made");
        OPENSSL_cleanse(d, sizeof d);
    }
    const uint32_t n = (uint32_t)msg.size();
    uint8_t sig[64];
    Bytes der;
    // EccVerify takes a digest, so the message is hashed first. Doing that within the lambda
    // matches OpenSSL's side, which also starts from the message.
    auto libVerify = [&](const uint8_t* s) {
        uint8_t e[32];
        return EccDigest(key, nullptr, 1, HASH_ALG_SM3, msg.data(), n, e) == CL_OK && EccVerify(key, e, s) == CL_OK;
    };
    // The library's cipher text is 96 bytes longer than the message: 128 bytes for the 32-byte
    // message. OpenSSL's DER form adds headers, hence the larger allowance for oder.
    Bytes ct(n + 96), back(n + 96), oder(n + 200);
    if (!g_timing) {
    // Signatures, crosswise.
    if (EccSign(key, HASH_ALG_SM3, msg.data(), n, sig) != CL_OK)
        Fail(sign, "EccSign failed");
    MaybeFlip(sign, sig, sizeof sig);
    Bytes ld = RawToDer(sign, sig, sizeof sig);
    if (o.Verify(msg, ld) != 1)
        Fail(sign, "OpenSSL does not verify the library's signature");
    if (!o.Sign(msg, &der))
        Fail(verify, "OpenSSL's SM2 signature failed");
    Bytes raw = DerToRaw(verify, der.data(), der.size());
    if (!MaybeFlipVerdict(verify, libVerify(raw.data())))
        Fail(verify, "the library does not verify OpenSSL's signature");
    // Byte 40 lies in s, whose bytes are 32 to 63; the ECDSA check bends r instead.
    raw[40] ^= 0x02;
    if (libVerify(raw.data()))
        Fail(verify, "the library verifies a bent signature");
    // Cipher texts, crosswise.
    uint32_t cap = (uint32_t)ct.size();
    if (Sm2EncryptOneShot(key->key, msg.data(), n, ct.data(), &cap) != 1)
        Fail(enc, "Sm2EncryptOneShot failed");
    // The encrypted message starts at offset 96, so a flip lands at byte 112 for 32 bytes, and
    // OpenSSL's decryption must then fail or give another message.
    MaybeFlip(enc, ct.data() + 96, n);
    // OpenSSL reads SM2 cipher texts as DER, while the library writes the bare fields, so each
    // direction needs a conversion.
    Bytes cder = sm2der::ToDer(ct);
    size_t backLen = back.size();
    if (!o.Crypt(false, cder.data(), cder.size(), back.data(), &backLen) || backLen != n ||
        memcmp(back.data(), msg.data(), n) != 0)
        Fail(enc, "OpenSSL does not decrypt the library's cipher text to the message");
    size_t oLen = oder.size();
    if (!o.Crypt(true, msg.data(), n, oder.data(), &oLen))
        Fail(enc, "OpenSSL's SM2 encryption failed");
    Bytes oct = sm2der::FromDer(Bytes(oder.begin(), oder.begin() + oLen));
    cap = (uint32_t)back.size();
    // The length is checked before decrypting; afterwards both the returned length and the bytes
    // must match the message.
    if (oct.size() != n + 96 || Sm2DecryptOneShot(key->key, oct.data(), (uint32_t)oct.size(), back.data(), &cap) != 1 ||
        cap != n || memcmp(back.data(), msg.data(), n) != 0)
        Fail(enc, "the library does not decrypt OpenSSL's cipher text to the message");
    return;
    }
    if (Selected(sign))
        Measure(sign, "", 0, kGoalNone, [&] { EccSign(key, HASH_ALG_SM3, msg.data(), n, sig); },
                [&] { o.Sign(msg, &der); });
    // Made again so that verification has valid signatures when the signing row was left out by
    // --only.
    EccSign(key, HASH_ALG_SM3, msg.data(), n, sig);
    o.Sign(msg, &der);
    if (Selected(verify))
        Measure(verify, "", 0, kGoalNone, [&] { libVerify(sig); },
                [&] { o.Verify(msg, der); });
    if (Selected(enc))
        Measure(enc, "", 0, kGoalNone,
                [&] {
                    uint32_t c = (uint32_t)ct.size();
                    Sm2EncryptOneShot(key->key, msg.data(), n, ct.data(), &c);
                },
                [&] {
                    // OpenSSL overwrites the length with the bytes written, so it starts from the
                    // full room in each call.
                    size_t l = oder.size();
                    o.Crypt(true, msg.data(), n, oder.data(), &l);
                });
    EVP_PKEY_free(o.pkey);
    EVP_MD_free(o.sm3);
    EccKeyFree(&key);
}

// The ratio is library over OpenSSL, so above 1 the library is faster. A ratio of 0.97 meets the
// goal of a wrapped algorithm but misses that of an own one.
const char* Verdict(const Row& r)
{
    double ratio = r.lib / r.ossl;
    switch (r.goal) {
    case kGoalOwn: return ratio >= 1.00 ? "met (>= 1.00)" : "MISSED (>= 1.00)";
    case kGoalWrapped: return ratio >= 0.95 ? "met (>= 0.95)" : "MISSED (>= 0.95)";
    default: return "no goal";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A switch given last without its value falls through to the usage text. Text that is not
        // a number becomes 0 and so 15 runs.
        if (a == "--runs" && i + 1 < argc)
            g_runs = std::max(15, atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc)
            g_only = argv[++i];
        else if (a == "--flip" && i + 1 < argc)
            g_flip = argv[++i];
        else {
            fprintf(stderr, "usage: crypto_bench [--runs N] [--only TEXT] [--flip PAIR]\n");
            return 1;
        }
    }
    // The raised priority keeps other programs from interrupting the timed runs as often.
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    // Comes before the first use of the library; LibCleanup closes the run after the table.
    if (LibInit() != CL_OK) {
        fprintf(stderr, "crypto_bench: LibInit failed\n");
        return 1;
    }
    printf("OpenSSL %s; %d runs per side, library and OpenSSL alternating\n",
           OpenSSL_version(OPENSSL_VERSION_STRING), g_runs);
    // As long as the largest entry of kSizes; the shorter inputs are its leading bytes.
    const Bytes data = Pattern(1048576, 0x5A);
    // Exactly 32 bytes, because Ecdsa uses it directly as a digest. Sm2 takes it as an ordinary
    // message.
    const Bytes msg = Pattern(32, 0x13);

    for (int phase = 0; phase < 2; ++phase) {
        g_timing = phase == 1;
        Hashes(data);
        Ciphers(data);
        Rsa();
        Ecdsa(msg);
        Sm2(msg);
        // A flip that took effect has already ended the run in Fail with exit code 2. Getting here
        // means the name matched nothing, or --only left that pair out.
        if (!g_timing && !g_flip.empty()) {
            // A flip that reached no check would make the switch look broken.
            fprintf(stderr, "crypto_bench: no pair named \"%s\" was checked\n", g_flip.c_str());
            return 1;
        }
        if (!g_timing) {
            printf("equality checks passed\n  %-22s %7s  %10s %10s %5s  %5s\n", "pair", "size", "library",
                   "OpenSSL", "unit", "ratio");
            fflush(stdout);
        }
    }

    printf("\n| pair | size | library | OpenSSL | unit | ratio | goal |\n|---|---|---:|---:|---|---:|---|\n");
    // Rows with an empty size are the signature and SM2 encryption ones, which work on the 32-byte
    // message.
    for (const Row& r : g_rows)
        printf("| %s | %s | %.1f | %.1f | %s | %.2f | %s |\n", r.pair.c_str(), r.size.empty() ? "32 B" : r.size.c_str(),
               r.lib, r.ossl, r.bytesPerSecond ? "MB/s" : "op/s", r.lib / r.ossl, Verdict(r));
    printf("equality checks passed; goals are reported, not asserted\n");
    LibCleanup();
    return 0;
}
