/*
 * Builds OpenSSL RSA keys from byte fields, from two primes or by generation, and runs unpadded
 * operations with them. A raw operation checks its arguments, has a builder make a key for that
 * one call and hands it to RunRaw, which frees it whatever happens. The builders allocate BIGNUMs,
 * let Assemble move them into the RSA and then free every pointer still set, so success and
 * failure share one exit. Finished keys leave through RsaToRecord as big-endian fields of fixed
 * width. RsaVerifyTail adds padding removal and an exact comparison to the public operation.
 */
#include "common/crypto/rsa.h"

#include <string.h>

#include <initializer_list>

#include <openssl/crypto.h>

#include "common/base/bytes.h"
#include "common/base/padding.h"
#include "common/crypto/big_number.h"
#include "common/crypto/des.h"
#include "common/crypto/hash.h"

namespace {

bool AnyLength(uint32_t m) { return m >= 1 && m <= RSA_MAX_MODULUS_BYTES; }
// The interface entry points accept just these three sizes, 1024, 2048 and 4096 bits; the
// functions beneath them take the wider range of AnyLength.
bool EntryLength(uint32_t m) { return m == 128 || m == 256 || m == 512; }

// Reads every byte and does not stop at the first non-zero one, so the time taken does not depend
// on the contents of a secret prime. Length 0 counts as zero.
bool IsZero(const uint8_t* b, uint32_t length)
{
    uint8_t acc = 0;
    for (uint32_t i = 0; i < length; ++i)
        acc |= b[i];
    return acc == 0;
}

/* A BIGNUM for an exponent word; null when it cannot be made. */
BIGNUM* WordNumber(uint32_t word)
{
    BIGNUM* e = BN_new();
    if (e && BN_set_word(e, word) != 1) {
        BN_free(e);
        e = nullptr;
    }
    return e;
}

/* Writes number into exactly length bytes; false when it does not fit. */
bool PutNumber(const BIGNUM* number, uint8_t* out, uint32_t length)
{
    if ((uint32_t)BN_num_bytes(number) > length)
        return false;
    // The number is padded with zeros on the left: 65537 in 4 bytes becomes 00 01 00 01. Record
    // fields therefore have the width their readers expect, even when a value happens to be short.
    return BN_bn2binpad(number, out, (int)length) == (int)length;
}

/* n = p q, d = e^-1 mod (p - 1)(q - 1), with the totient marked secret.
 * The results are new numbers owned by the caller (null on failure). */
bool ModulusAndD(const BIGNUM* p, const BIGNUM* q, const BIGNUM* e, BN_CTX* ctx, BIGNUM** nOut,
                 BIGNUM** dOut, BIGNUM** p1Out, BIGNUM** q1Out)
{
    // Only n is public. The others come from BN_secure_new, which uses OpenSSL's secure heap where
    // one has been set up and ordinary memory otherwise.
    BIGNUM* n = BN_new();
    BIGNUM* d = BN_secure_new();
    BIGNUM* p1 = BN_secure_new();
    BIGNUM* q1 = BN_secure_new();
    BIGNUM* phi = BN_secure_new();
    BIGNUM* phiCt = BN_new();
    // The chain stops at the first failure, so no null number reaches the arithmetic. With p = 11,
    // q = 13 and e = 7 it gives n = 143 and phi = 10 x 12 = 120, and the inverse below gives d =
    // 103, since 7 x 103 = 721 = 6 x 120 + 1.
    bool ok = n && d && p1 && q1 && phi && phiCt && BN_mul(n, p, q, ctx) == 1 &&
              BN_sub(p1, p, BN_value_one()) == 1 && BN_sub(q1, q, BN_value_one()) == 1 &&
              BN_mul(phi, p1, q1, ctx) == 1;
    if (ok) {
        BN_with_flags(phiCt, phi, BN_FLG_CONSTTIME);
        // There is no inverse when e shares a factor with phi, and the whole key is then refused:
        // p = 7 and q = 11 give phi = 60, which rules out e = 3.
        ok = BN_mod_inverse(d, e, phiCt, ctx) != nullptr;
    }
    BN_free(phiCt); /* shares phi's words */
    BN_clear_free(phi);
    if (!ok) {
        BN_free(n);
        BN_clear_free(d);
        BN_clear_free(p1);
        BN_clear_free(q1);
        return false;
    }
    *nOut = n;
    *dOut = d;
    // RsaFromPrimes asks for p - 1 and q - 1 to reduce d by them; RsaNewFromCrt already has its
    // exponents and passes null, so they are cleared here.
    if (p1Out)
        *p1Out = p1;
    else
        BN_clear_free(p1);
    if (q1Out)
        *q1Out = q1;
    else
        BN_clear_free(q1);
    return true;
}

/* Hands the numbers to a new RSA (which then owns them, and the pointers
 * are cleared); null when OpenSSL refuses them (the numbers stay the
 * caller's). Factors and CRT values are optional as a group. */
RSA* Assemble(BIGNUM** n, BIGNUM** e, BIGNUM** d, BIGNUM** p, BIGNUM** q, BIGNUM** dP, BIGNUM** dQ,
              BIGNUM** qInv)
{
    RSA* rsa = RSA_new();
    if (!rsa)
        return nullptr;
    // OpenSSL takes ownership only when a set0 call succeeds, so the pointers are cleared after
    // the call and never before it. A null d makes a public key.
    if (RSA_set0_key(rsa, *n, *e, d ? *d : nullptr) != 1) {
        RSA_free(rsa);
        return nullptr;
    }
    *n = *e = nullptr;
    if (d)
        *d = nullptr;
    if (p) {
        // From here on a failure is split: n, e and d already belong to rsa and go with it, while
        // the numbers not yet accepted remain with the caller. The cleared pointers keep the
        // caller's FreeAll from freeing anything twice.
        if (RSA_set0_factors(rsa, *p, *q) != 1) {
            RSA_free(rsa);
            return nullptr;
        }
        *p = *q = nullptr;
        if (RSA_set0_crt_params(rsa, *dP, *dQ, *qInv) != 1) {
            RSA_free(rsa);
            return nullptr;
        }
        *dP = *dQ = *qInv = nullptr;
    }
    return rsa;
}

// The list copies the pointer values at the moment of the call, so it has to be built after
// Assemble has cleared what it moved. Null entries are allowed.
void FreeAll(std::initializer_list<BIGNUM*> numbers)
{
    for (BIGNUM* b : numbers)
        BN_clear_free(b);
}

enum class Op { PublicEncrypt, PublicDecrypt, PrivateEncrypt, PrivateDecrypt };

/* Runs one operation without padding on a key made for this call, and frees
 * the key. A private result is checked with the key's own public
 * exponent before it is written out. */
ClErrorCode RunRaw(RSA* rsa, Op op, uint32_t m, const uint8_t* in, uint8_t* out)
{
    // The builders answer null for refused values and for lack of memory alike, so both reach the
    // caller as CL_ERR_INVALID_PARAM.
    if (!rsa)
        return CL_ERR_INVALID_PARAM;
    uint8_t result[RSA_MAX_MODULUS_BYTES];
    uint8_t back[RSA_MAX_MODULUS_BYTES];
    int len = (int)m, r = -1;
    switch (op) {
    case Op::PublicEncrypt: r = RSA_public_encrypt(len, in, result, rsa, RSA_NO_PADDING); break;
    case Op::PublicDecrypt: r = RSA_public_decrypt(len, in, result, rsa, RSA_NO_PADDING); break;
    case Op::PrivateEncrypt: r = RSA_private_encrypt(len, in, result, rsa, RSA_NO_PADDING); break;
    case Op::PrivateDecrypt: r = RSA_private_decrypt(len, in, result, rsa, RSA_NO_PADDING); break;
    }
    // Without padding the input must have the modulus's own length and a value below n. An input
    // not below n, or a modulus whose first byte is zero, makes OpenSSL answer -1, which becomes
    // CL_ERR_BAD_DATA here.
    ClErrorCode rc = (r == len) ? CL_OK : CL_ERR_BAD_DATA;
    if (rc == CL_OK && (op == Op::PrivateEncrypt || op == Op::PrivateDecrypt)) {
        /* A wrong e (blinding uses it) or a damaged key gives wrong bytes
         * without any error from OpenSSL: result^e must give the input. */
        if (RSA_public_encrypt(len, result, back, rsa, RSA_NO_PADDING) != len ||
            CRYPTO_memcmp(back, in, m) != 0)
            rc = CL_ERR_BAD_DATA;
    }
    // The result stays in a local buffer until all checks have passed, so in and out may be the
    // same buffer, the comparison above still sees the original input, and a failure leaves out as
    // it was.
    if (rc == CL_OK)
        memcpy(out, result, m);
    MemWipe(result, sizeof result);
    MemWipe(back, sizeof back);
    RSA_free(rsa);
    return rc;
}

/* data is a DigestInfo prefix of the hash interface announcing length
 * digest bytes, followed by them. */
bool IsDigestInfoOf(const uint8_t* data, uint32_t dataLength, const uint8_t* digest,
                    uint32_t length)
{
    // The caller does not say which hash made the digest, and the length alone cannot tell:
    // SHA-256, SM3 and SHA3-256 all give 32 bytes. So every prefix is tried.
    static const HashId ids[] = {HASH_ALG_MD5,      HASH_ALG_SHA1,     HASH_ALG_SHA256,
                                 HASH_ALG_SHA384,   HASH_ALG_SHA512,   HASH_ALG_SM3,
                                 HASH_ALG_SHA3_224, HASH_ALG_SHA3_256, HASH_ALG_SHA3_384,
                                 HASH_ALG_SHA3_512};
    uint8_t prefix[64];
    for (HashId id : ids) {
        // The first call asks only for the length, so a prefix that would not fit the 64-byte
        // buffer is skipped before anything is written to it.
        uint32_t l = DigestInfoPrefix(id, nullptr);
        if (l == 0 || l > sizeof prefix || DigestInfoPrefix(id, prefix) != l)
            continue;
        // The last prefix byte is the digest length. With the standard 19-byte SHA-256 prefix that
        // byte is 32 and data must be exactly 51 bytes, which leaves no room for extra bytes at
        // either end.
        if (prefix[l - 1] == length && dataLength == l + length && memcmp(data, prefix, l) == 0 &&
            memcmp(data + l, digest, length) == 0)
            return true;
    }
    return false;
}

/* True when the key's CRT exponents belong to its e: e dP = 1 mod (p - 1)
 * and e dQ = 1 mod (q - 1). A key built from CRT parts with e taken as
 * 65537 gets its d from that e, and OpenSSL, finding the CRT result wrong,
 * quietly recomputes with that d: the result then passes the check against
 * e and is still not the given key's. */
bool CrtAgreesWithE(const RSA* rsa)
{
    const BIGNUM *e = nullptr, *p = nullptr, *q = nullptr, *dP = nullptr, *dQ = nullptr,
                 *qInv = nullptr;
    // The get0 calls lend pointers into rsa; they must not be freed here.
    RSA_get0_key(rsa, nullptr, &e, nullptr);
    RSA_get0_factors(rsa, &p, &q);
    RSA_get0_crt_params(rsa, &dP, &dQ, &qInv);
    BN_CTX* ctx = BN_CTX_secure_new();
    BIGNUM* m1 = BN_secure_new();
    BIGNUM* t = BN_secure_new();
    // A missing key value or a failed allocation also ends as false, so the caller refuses the key
    // and does not go on with an unchecked one.
    bool ok = ctx && m1 && t && e && p && q && dP && dQ;
    const BIGNUM* primes[2] = {p, q};
    const BIGNUM* exps[2] = {dP, dQ};
    // With p = 11, e = 7 and dP = 3 the product 21 leaves 1 modulo 10, so the pair agrees; dP = 7
    // would leave 9 and end the loop with false.
    for (int i = 0; ok && i < 2; i++)
        ok = BN_sub(m1, primes[i], BN_value_one()) == 1 &&
             BN_mod_mul(t, e, exps[i], m1, ctx) == 1 && BN_is_one(t);
    BN_clear_free(m1);
    BN_clear_free(t);
    BN_CTX_free(ctx);
    return ok;
}


bool RawArgs(uint32_t m, const void* a, const void* b, const void* in, const void* out)
{
    // There is room for two key pointers; callers with a single one pass it twice.
    return AnyLength(m) && a && b && in && out;
}

/* A private operation with the key of CRT parts, refused (CL_ERR_BAD_DATA)
 * when the parts belong to another e than 65537. */
ClErrorCode CrtRaw(Op op, uint32_t m, const uint8_t* p, const uint8_t* q, const uint8_t* dP,
                   const uint8_t* dQ, const uint8_t* qInv, const uint8_t* in, uint8_t* out)
{
    if (!RawArgs(m, p, q, in, out) || !dP || !dQ || !qInv)
        return CL_ERR_INVALID_PARAM;
    RSA* rsa = RsaNewFromCrt(m, p, q, dP, dQ, qInv);
    // A null key is left to RunRaw, which reports it as a parameter error. A key that fails the
    // test never gets to RunRaw, so it has to be freed here.
    if (rsa && !CrtAgreesWithE(rsa)) {
        RSA_free(rsa);
        return CL_ERR_BAD_DATA;
    }
    return RunRaw(rsa, op, m, in, out);
}

} // namespace

/* ---- Key generation and construction ---- */

RSA* RsaGenerateOpenssl(uint32_t bits, const BIGNUM* e)
{
    if (!e || bits == 0 || bits > 8 * RSA_MAX_MODULUS_BYTES)
        return nullptr;
    RSA* rsa = RSA_new();
    // RSA_generate_key_ex takes a non-const exponent, so it gets a copy. The key keeps its own
    // exponent, and the copy is freed on both paths.
    BIGNUM* exponent = BN_dup(e);
    if (!rsa || !exponent || RSA_generate_key_ex(rsa, (int)bits, exponent, nullptr) != 1) {
        RSA_free(rsa);
        rsa = nullptr;
    }
    BN_free(exponent);
    return rsa;
}

int RsaToRecord(const RSA* rsa, uint32_t exponentLength, KeyBlobRsa* out)
{
    if (!rsa || !out)
        return 0;
    const BIGNUM *n = nullptr, *e = nullptr, *d = nullptr, *p = nullptr, *q = nullptr;
    const BIGNUM *dP = nullptr, *dQ = nullptr, *qInv = nullptr;
    RSA_get0_key(rsa, &n, &e, &d);
    RSA_get0_factors(rsa, &p, &q);
    RSA_get0_crt_params(rsa, &dP, &dQ, &qInv);
    MemWipe(out, sizeof *out);
    // A key without private parts or CRT values, such as one from RsaNewPublic, is refused; out
    // has already been cleared by then.
    if (!n || !e || !d || !p || !q || !dP || !dQ || !qInv)
        return 0;
    uint32_t nBytes = (uint32_t)BN_num_bytes(n);
    uint32_t eBytes = (uint32_t)BN_num_bytes(e);
    // The wanted width is a minimum, so e is never cut. 65537 needs 3 bytes: a request for 4 gives
    // 4, a request for 2 gives 3, and RSA_EXPONENT_LENGTH_EXACT gives 3.
    uint32_t eLen = exponentLength == RSA_EXPONENT_LENGTH_EXACT
                        ? eBytes
                        : (exponentLength < eBytes ? eBytes : exponentLength);
    // Bytes for each prime and CRT value. A 2048-bit modulus gives 2055 / 16 = 128, and one of
    // 2047 bits still gives 128.
    uint32_t half = ((uint32_t)BN_num_bits(n) + 7) / 16;
    // The size limits stand before the writes because PutNumber knows only the width it is given,
    // not the size of the record's arrays.
    bool ok = nBytes >= 1 && nBytes <= KEY_BLOB_RSA_MAX && eLen >= 1 && eLen <= KEY_BLOB_RSA_MAX &&
              half <= KEY_BLOB_RSA_HALF_MAX && PutNumber(e, out->e, eLen) &&
              PutNumber(n, out->n, nBytes) && PutNumber(d, out->d, nBytes) &&
              PutNumber(p, out->p, half) && PutNumber(q, out->q, half) &&
              PutNumber(dP, out->dP, half) && PutNumber(dQ, out->dQ, half) &&
              PutNumber(qInv, out->qInv, half);
    // Some private fields may already be written when a later one does not fit, so the whole
    // record is cleared again.
    if (!ok) {
        MemWipe(out, sizeof *out);
        return 0;
    }
    out->exponentLength = eLen;
    return 1;
}

ClErrorCode RsaGenerateRaw(uint32_t modulusBytes, uint32_t exponent, KeyBlobRsa* out)
{
    if (!out || !AnyLength(modulusBytes))
        return CL_ERR_INVALID_PARAM;
    BIGNUM* e = WordNumber(exponent);
    if (!e)
        return CL_ERR_NO_MEMORY;
    ClErrorCode rc = CL_OK;
    RSA* rsa = RsaGenerateOpenssl(modulusBytes * 8, e);
    // A failed generation gives CL_ERR_FAILED, while a key that was made but does not fit the
    // record gives CL_ERR_BAD_DATA.
    if (!rsa)
        rc = CL_ERR_FAILED;
    else if (RsaToRecord(rsa, 4, out) != 1)
        rc = CL_ERR_BAD_DATA;
    RSA_free(rsa);
    BN_free(e);
    return rc;
}

ClErrorCode RsaKeyGen(uint32_t bits, uint8_t* n, uint8_t* e, uint8_t* d, uint8_t* p, uint8_t* q,
                      uint8_t* dP, uint8_t* dQ, uint8_t* qInv)
{
    if ((bits != 1024 && bits != 2048 && bits != 4096) || !n || !e || !d || !p || !q || !dP ||
        !dQ || !qInv)
        return CL_ERR_INVALID_PARAM;
    KeyBlobRsa rec;
    ClErrorCode rc = RsaGenerateRaw(bits / 8, RSA_EXPONENT_F4, &rec);
    if (rc == CL_OK) {
        // For 2048 bits, n and d take 256 bytes and each prime and CRT value 128. The 4 bytes
        // copied for e match the width RsaGenerateRaw asks of RsaToRecord. On failure the caller's
        // buffers are not written.
        uint32_t full = bits / 8, half = bits / 16;
        memcpy(n, rec.n, full);
        memcpy(d, rec.d, full);
        memcpy(e, rec.e, 4);
        memcpy(p, rec.p, half);
        memcpy(q, rec.q, half);
        memcpy(dP, rec.dP, half);
        memcpy(dQ, rec.dQ, half);
        memcpy(qInv, rec.qInv, half);
    }
    MemWipe(&rec, sizeof rec);
    return rc;
}

RSA* RsaFromPrimes(const BIGNUM* p, const BIGNUM* q, const BIGNUM* e, uint32_t modulusBits)
{
    if (!p || !q || !e || modulusBits < 4 || modulusBits % 2 != 0 ||
        modulusBits > 8 * RSA_MAX_MODULUS_BYTES)
        return nullptr;
    uint32_t half = modulusBits / 2;
    // Since (p - 1)(q - 1) is even, an even e could have no inverse, and e = 1 would leave every
    // message unchanged. Both primes must have exactly half the bits, though their product may
    // still come out one bit short of modulusBits.
    if (BN_is_negative(e) || !BN_is_odd(e) || BN_is_one(e) || (uint32_t)BN_num_bits(p) != half ||
        (uint32_t)BN_num_bits(q) != half)
        return nullptr;

    RSA* rsa = nullptr;
    BIGNUM *n = nullptr, *d = nullptr, *p1 = nullptr, *q1 = nullptr;
    BIGNUM* eCopy = BN_dup(e);
    // Assemble gives its numbers away to the RSA, so it gets copies and the caller keeps p and q.
    BIGNUM* pCopy = BN_secure_new();
    BIGNUM* qCopy = BN_secure_new();
    BIGNUM* dP = BN_secure_new();
    BIGNUM* dQ = BN_secure_new();
    BIGNUM* qInv = BN_secure_new();
    BIGNUM* dCt = BN_new();
    BIGNUM* pCt = BN_new();
    BN_CTX* ctx = BN_CTX_secure_new();
    // The primality test answers -1 on an error, so only 1 is taken as prime. ModulusAndD comes
    // last and leaves its four outputs null when it fails, which FreeAll accepts.
    bool ok = eCopy && pCopy && qCopy && dP && dQ && qInv && dCt && pCt && ctx &&
              BN_copy(pCopy, p) && BN_copy(qCopy, q) &&
              BN_is_prime_ex(p, BN_prime_checks, ctx, nullptr) == 1 &&
              BN_is_prime_ex(q, BN_prime_checks, ctx, nullptr) == 1 &&
              ModulusAndD(p, q, e, ctx, &n, &d, &p1, &q1);
    if (ok) {
        BN_with_flags(dCt, d, BN_FLG_CONSTTIME);
        BN_with_flags(pCt, pCopy, BN_FLG_CONSTTIME);
        // For p = 11, q = 13 and d = 103 this gives dP = 103 mod 10 = 3, dQ = 103 mod 12 = 7 and
        // qInv = 6, since 13 x 6 = 78 leaves 1 modulo 11. Equal primes fail here, because q then
        // has no inverse modulo p.
        ok = BN_mod(dP, dCt, p1, ctx) == 1 && BN_mod(dQ, dCt, q1, ctx) == 1 &&
             BN_mod_inverse(qInv, q, pCt, ctx) != nullptr;
    }
    BN_free(dCt); /* these two share the words of d and p */
    BN_free(pCt);
    if (ok)
        rsa = Assemble(&n, &eCopy, &d, &pCopy, &qCopy, &dP, &dQ, &qInv);
    // After a success only p1 and q1 are still set, as the RSA never takes them; after a failure
    // this frees whatever had been made.
    FreeAll({n, eCopy, d, pCopy, qCopy, dP, dQ, qInv, p1, q1});
    BN_CTX_free(ctx);
    return rsa;
}

ClErrorCode RsaFromPrimesRaw(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q,
                             uint32_t exponent, KeyBlobRsa* out)
{
    if (!p || !q || !out || modulusBytes < 2 || modulusBytes % 2 != 0 ||
        modulusBytes > RSA_MAX_MODULUS_BYTES)
        return CL_ERR_INVALID_PARAM;
    uint32_t half = modulusBytes / 2;
    ClErrorCode rc = CL_OK;
    BIGNUM* bp = BnFromBytes(p, half, nullptr);
    BIGNUM* bq = BnFromBytes(q, half, nullptr);
    BIGNUM* be = WordNumber(exponent);
    RSA* rsa = nullptr;
    // RsaFromPrimes gives no reason for a null, so unsuitable primes, an unsuitable exponent and a
    // failure inside it all become CL_ERR_BAD_DATA.
    if (!bp || !bq || !be)
        rc = CL_ERR_NO_MEMORY;
    else if (!(rsa = RsaFromPrimes(bp, bq, be, modulusBytes * 8)))
        rc = CL_ERR_BAD_DATA;
    else if (RsaToRecord(rsa, 4, out) != 1)
        rc = CL_ERR_BAD_DATA;
    RSA_free(rsa);
    FreeAll({bp, bq, be});
    return rc;
}

ClErrorCode RsaKeyBlobFromPrimes(uint32_t exponent, const uint8_t* p, const uint8_t* q,
                                 uint32_t modulusBytes, KeyBlob* out)
{
    if (!EntryLength(modulusBytes) || !p || !q || !out)
        return CL_ERR_INVALID_PARAM;
    // Cleared first so that fields not set below are zero. The type and length are filled in only
    // after the key has been built, so a failed call leaves no blob that looks like an RSA key.
    MemWipe(out, sizeof *out);
    ClErrorCode rc = RsaFromPrimesRaw(modulusBytes, p, q, exponent, &out->rsa);
    if (rc == CL_OK) {
        out->keyType = KEY_TYPE_RSA;
        out->keyLength = modulusBytes;
    } else {
        MemWipe(out, sizeof *out);
    }
    return rc;
}

/* ---- Key builders ---- */

RSA* RsaNewPublic(uint32_t modulusBytes, const uint8_t* n, uint32_t exponent)
{
    if (!AnyLength(modulusBytes) || !n || exponent == 0)
        return nullptr;
    BIGNUM* bn = BnFromBytes(n, modulusBytes, nullptr);
    BIGNUM* be = WordNumber(exponent);
    RSA* rsa = (bn && be) ? Assemble(&bn, &be, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
                          : nullptr;
    FreeAll({bn, be});
    return rsa;
}

RSA* RsaNewPrivate(uint32_t modulusBytes, const uint8_t* n, uint32_t exponent, const uint8_t* d)
{
    if (!AnyLength(modulusBytes) || !n || !d || exponent == 0)
        return nullptr;
    BIGNUM* bn = BnFromBytes(n, modulusBytes, nullptr);
    BIGNUM* be = WordNumber(exponent);
    BIGNUM* bd = BN_secure_new();
    RSA* rsa = nullptr;
    // Without factors OpenSSL cannot use the CRT and raises to d directly, so this key needs
    // nothing beyond n, e and d.
    if (bn && be && bd && BN_bin2bn(d, (int)modulusBytes, bd))
        rsa = Assemble(&bn, &be, &bd, nullptr, nullptr, nullptr, nullptr, nullptr);
    FreeAll({bn, be, bd});
    return rsa;
}

RSA* RsaNewFromCrt(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q, const uint8_t* dP,
                   const uint8_t* dQ, const uint8_t* qInv)
{
    if (!AnyLength(modulusBytes) || modulusBytes < 2 || !p || !q || !dP || !dQ || !qInv)
        return nullptr;
    int half = (int)(modulusBytes / 2);
    RSA* rsa = nullptr;
    BIGNUM *n = nullptr, *d = nullptr;
    // CRT parts carry no public exponent, so 65537 is assumed, and ModulusAndD derives d from it.
    // CrtRaw must therefore test the finished key with CrtAgreesWithE before using it.
    BIGNUM* e = WordNumber(RSA_EXPONENT_F4);
    BIGNUM* bp = BN_secure_new();
    BIGNUM* bq = BN_secure_new();
    BIGNUM* bdP = BN_secure_new();
    BIGNUM* bdQ = BN_secure_new();
    BIGNUM* bqInv = BN_secure_new();
    BN_CTX* ctx = BN_CTX_secure_new();
    // n is computed from the primes and not supplied by the caller. A zero prime would make it
    // zero, so that is refused before ModulusAndD runs.
    if (e && bp && bq && bdP && bdQ && bqInv && ctx && BN_bin2bn(p, half, bp) &&
        BN_bin2bn(q, half, bq) && BN_bin2bn(dP, half, bdP) && BN_bin2bn(dQ, half, bdQ) &&
        BN_bin2bn(qInv, half, bqInv) && !BN_is_zero(bp) && !BN_is_zero(bq) &&
        ModulusAndD(bp, bq, e, ctx, &n, &d, nullptr, nullptr))
        rsa = Assemble(&n, &e, &d, &bp, &bq, &bdP, &bdQ, &bqInv);
    FreeAll({n, e, d, bp, bq, bdP, bdQ, bqInv});
    BN_CTX_free(ctx);
    return rsa;
}

RSA* RsaNewFromRecord(uint32_t modulusBytes, const KeyBlobRsa* rec)
{
    // The exponent has to fit a 32-bit word, hence at most 4 bytes. A record written with a wider
    // e field is refused even if its leading bytes are zero.
    if (!AnyLength(modulusBytes) || !rec || rec->exponentLength == 0 || rec->exponentLength > 4)
        return nullptr;
    uint32_t exponent = BytesToUint32(rec->e, rec->exponentLength);
    if (exponent == 0)
        return nullptr;
    int full = (int)modulusBytes, half = (int)(modulusBytes / 2);
    /* A view that holds only what n and d need is used without CRT values:
     * OpenSSL would otherwise reduce modulo zero primes. */
    bool crt = half > 0 && !IsZero(rec->p, (uint32_t)half) && !IsZero(rec->q, (uint32_t)half);
    RSA* rsa = nullptr;
    BIGNUM* n = BN_new();
    BIGNUM* e = WordNumber(exponent);
    BIGNUM* d = BN_secure_new();
    BIGNUM *p = nullptr, *q = nullptr, *dP = nullptr, *dQ = nullptr, *qInv = nullptr;
    bool ok = n && e && d && BN_bin2bn(rec->n, full, n) && BN_bin2bn(rec->d, full, d);
    // Without usable primes the five CRT pointers stay null, and the record's dP, dQ and qInv are
    // not looked at.
    if (ok && crt) {
        p = BN_secure_new();
        q = BN_secure_new();
        dP = BN_secure_new();
        dQ = BN_secure_new();
        qInv = BN_secure_new();
        ok = p && q && dP && dQ && qInv && BN_bin2bn(rec->p, half, p) && BN_bin2bn(rec->q, half, q) &&
             BN_bin2bn(rec->dP, half, dP) && BN_bin2bn(rec->dQ, half, dQ) &&
             BN_bin2bn(rec->qInv, half, qInv);
    }
    // Here d is the record's own and not derived from an assumed exponent, unlike in
    // RsaNewFromCrt.
    if (ok)
        rsa = crt ? Assemble(&n, &e, &d, &p, &q, &dP, &dQ, &qInv)
                  : Assemble(&n, &e, &d, nullptr, nullptr, nullptr, nullptr, nullptr);
    FreeAll({n, e, d, p, q, dP, dQ, qInv});
    return rsa;
}

/* ---- Raw operations ---- */

ClErrorCode RsaPublicEncryptNe(uint32_t modulusBytes, const uint8_t* n, uint32_t exponent,
                               const uint8_t* in, uint8_t* out)
{
    if (!RawArgs(modulusBytes, n, n, in, out))
        return CL_ERR_INVALID_PARAM;
    return RunRaw(RsaNewPublic(modulusBytes, n, exponent), Op::PublicEncrypt, modulusBytes, in, out);
}

ClErrorCode RsaPublicDecryptNe(uint32_t modulusBytes, const uint8_t* n, uint32_t exponent,
                               const uint8_t* in, uint8_t* out)
{
    if (!RawArgs(modulusBytes, n, n, in, out))
        return CL_ERR_INVALID_PARAM;
    // Without padding this computes in^e mod n, the same value as RsaPublicEncryptNe; the two
    // differ only in which OpenSSL function they go through.
    return RunRaw(RsaNewPublic(modulusBytes, n, exponent), Op::PublicDecrypt, modulusBytes, in, out);
}

ClErrorCode RsaPrivateEncryptNed(uint32_t modulusBytes, const uint8_t* d, const uint8_t* n,
                                 uint32_t exponent, const uint8_t* in, uint8_t* out)
{
    if (!RawArgs(modulusBytes, d, n, in, out))
        return CL_ERR_INVALID_PARAM;
    // A private operation needs the public exponent too: OpenSSL blinds with it, and RunRaw checks
    // the result with it.
    return RunRaw(RsaNewPrivate(modulusBytes, n, exponent, d), Op::PrivateEncrypt, modulusBytes, in,
                  out);
}

ClErrorCode RsaPrivateDecryptNed(uint32_t modulusBytes, const uint8_t* d, const uint8_t* n,
                                 uint32_t exponent, const uint8_t* in, uint8_t* out)
{
    if (!RawArgs(modulusBytes, d, n, in, out))
        return CL_ERR_INVALID_PARAM;
    return RunRaw(RsaNewPrivate(modulusBytes, n, exponent, d), Op::PrivateDecrypt, modulusBytes, in,
                  out);
}

ClErrorCode RsaPrivateEncryptCrt(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q,
                                 const uint8_t* dP, const uint8_t* dQ, const uint8_t* qInv,
                                 const uint8_t* in, uint8_t* out)
{
    return CrtRaw(Op::PrivateEncrypt, modulusBytes, p, q, dP, dQ, qInv, in, out);
}

ClErrorCode RsaPrivateDecryptCrt(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q,
                                 const uint8_t* dP, const uint8_t* dQ, const uint8_t* qInv,
                                 const uint8_t* in, uint8_t* out)
{
    return CrtRaw(Op::PrivateDecrypt, modulusBytes, p, q, dP, dQ, qInv, in, out);
}

ClErrorCode RsaPrivateEncryptRecord(uint32_t modulusBytes, const KeyBlobRsa* rec, const uint8_t* in,
                                    uint8_t* out)
{
    if (!RawArgs(modulusBytes, rec, rec, in, out))
        return CL_ERR_INVALID_PARAM;
    return RunRaw(RsaNewFromRecord(modulusBytes, rec), Op::PrivateEncrypt, modulusBytes, in, out);
}

ClErrorCode RsaPrivateDecryptRecord(uint32_t modulusBytes, const KeyBlobRsa* rec, const uint8_t* in,
                                    uint8_t* out)
{
    if (!RawArgs(modulusBytes, rec, rec, in, out))
        return CL_ERR_INVALID_PARAM;
    return RunRaw(RsaNewFromRecord(modulusBytes, rec), Op::PrivateDecrypt, modulusBytes, in, out);
}

/* ---- Interface entry points ---- */

ClErrorCode RsaPublicRaw(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                         uint32_t exponentLength, const uint8_t* in, uint8_t* out)
{
    if (!EntryLength(modulusBytes) || !n || !exponent || !in || !out)
        return CL_ERR_INVALID_PARAM;
    uint32_t e = BytesToUint32(exponent, exponentLength);
    // Any number to the power 0 is 1, so a zero exponent could not carry a message.
    if (e == 0)
        return CL_ERR_INVALID_PARAM;
    return RsaPublicEncryptNe(modulusBytes, n, e, in, out);
}

ClErrorCode RsaPublicRawCall(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                             uint32_t exponentLength, const uint8_t* in, uint8_t* out)
{
    return RsaPublicRaw(modulusBytes, n, exponent, exponentLength, in, out);
}

ClErrorCode RsaPrivateRawNd(uint32_t modulusBytes, const uint8_t* n, const uint8_t* d,
                            const uint8_t* in, uint8_t* out)
{
    if (!EntryLength(modulusBytes) || !n || !d || !in || !out)
        return CL_ERR_INVALID_PARAM;
    // This interface takes no exponent, so 65537 is assumed. With a key made for another e,
    // RunRaw's check normally fails and the caller gets CL_ERR_BAD_DATA, not a wrong result.
    return RsaPrivateDecryptNed(modulusBytes, d, n, RSA_EXPONENT_F4, in, out);
}

ClErrorCode RsaPrivateRawCrt(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q,
                             const uint8_t* dP, const uint8_t* dQ, const uint8_t* qInv,
                             const uint8_t* in, uint8_t* out)
{
    if (!EntryLength(modulusBytes) || !p || !q || !dP || !dQ || !qInv || !in || !out)
        return CL_ERR_INVALID_PARAM;
    // The same exponent is assumed here, but CrtRaw tests it against dP and dQ before the
    // operation starts.
    return RsaPrivateDecryptCrt(modulusBytes, p, q, dP, dQ, qInv, in, out);
}

ClErrorCode RsaVerifyTail(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                          uint32_t exponentLength, const uint8_t* expected, uint32_t expectedLength,
                          const uint8_t* signature, uint32_t signatureLength)
{
    if (!EntryLength(modulusBytes) || !n || !exponent || !expected || !signature ||
        expectedLength == 0 || signatureLength != modulusBytes || expectedLength > signatureLength)
        return CL_ERR_INVALID_PARAM;
    uint32_t e = BytesToUint32(exponent, exponentLength);
    if (e == 0)
        return CL_ERR_INVALID_PARAM;
    uint8_t block[RSA_MAX_MODULUS_BYTES];
    uint8_t data[RSA_MAX_MODULUS_BYTES];
    // Holds the room in data when PadRemove is called and the length of the recovered contents
    // afterwards.
    uint32_t dataLength = sizeof data;
    // A signature value not below n already fails here with CL_ERR_BAD_DATA, and a padding error
    // keeps PadRemove's own code. A well-padded block with other contents gives
    // CL_ERR_VERIFY_FAILED. The contents may be the expected bytes alone or a DigestInfo around
    // them.
    ClErrorCode rc = RsaPublicDecryptNe(modulusBytes, n, e, signature, block);
    if (rc == CL_OK)
        rc = PadRemove(block, modulusBytes, PAD_PKCS1_TYPE1, modulusBytes, data, &dataLength);
    /* Only the exact expected value: with a small e, a check that accepted
     * anything before the expected bytes could be met by a forged block. */
    if (rc == CL_OK &&
        !((dataLength == expectedLength && memcmp(data, expected, expectedLength) == 0) ||
          IsDigestInfoOf(data, dataLength, expected, expectedLength)))
        rc = CL_ERR_VERIFY_FAILED;
    MemWipe(block, sizeof block);
    MemWipe(data, sizeof data);
    return rc;
}
