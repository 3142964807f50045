/* RSA signature encodings: the PKCS#1 v1.5 signature block and EMSA-PSS
 * (PKCS#1 v2.1) with MGF1 over the same hash. The blocks are signed and
 * checked with the raw operations of rsa.h; the hashes and DigestInfo
 * prefixes are the hash interface's (hash.h, hash_object.h).
 *
 * Modulus lengths of the entry points: 128, 256 and 512 bytes
 * (CL_ERR_INVALID_PARAM otherwise). The PSS selector names MGF1 over the
 * signature's hash and must be RSA_PSS_MGF1_SAME_HASH.
 *
 * PSS salt lengths: a number of bytes, RSA_PSS_SALT_DIGEST (-1: the digest
 * length) or RSA_PSS_SALT_MAX (-2: the largest that fits,
 * emLen - hLen - 2); below -2 is refused. emLen is the length of the
 * encoded message, (bits(n) - 1 + 7) / 8, right-aligned in the block: when
 * bits(n) - 1 is a multiple of 8 the block's first byte is zero. */
#ifndef COMMON_CRYPTO_RSA_PADDING_H
#define COMMON_CRYPTO_RSA_PADDING_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/hash.h"

#define RSA_PSS_MGF1_SAME_HASH 1u
#define RSA_PSS_SALT_DIGEST    (-1)
#define RSA_PSS_SALT_MAX       (-2)

/* The PKCS#1 v1.5 block 00 01 FF..FF 00 || DigestInfo prefix || Hash(M) of
 * modulusBytes bytes, ready for the private operation; the digest is also
 * copied to digest when that is not null (it holds the digest size).
 * CL_ERR_INVALID_PARAM: a modulus length not served, null message or
 * block, a hash without a DigestInfo prefix (RIPEMD-160, Keccak, MD5_SHA1,
 * ...), an empty message (HashData gives no digest); PadAdd's codes. The
 * block is written only on success. */
ClErrorCode RsaPkcs1SignBlock(uint32_t modulusBytes, HashId id, const uint8_t* message,
                              uint32_t messageLength, uint8_t* block, uint8_t* digest);

/* EMSA-PSS encoding of the message for the modulus n (modulusBytes bytes)
 * into encoded (modulusBytes bytes). The salt comes from RandBytes.
 * CL_ERR_INVALID_PARAM: a modulus length not served, n of fewer than two
 * bits, null n, message or output, a selector other than 1, a salt length
 * below -2 or one that does not fit (emLen < hLen + sLen + 2), a hash id
 * the hash objects do not compute; the hash interface's codes;
 * CL_ERR_RANDOM_FAILED (from RandBytes) when the salt cannot be drawn.
 * The output is cleared first and holds a whole encoding only on success. */
ClErrorCode RsaPssEncode(const uint8_t* n, uint32_t modulusBytes, HashId id, uint32_t selector,
                         int32_t saltLength, const uint8_t* message, uint32_t messageLength,
                         uint8_t* encoded);

/* Checks an EMSA-PSS encoding (the block after the public operation) of
 * the message: 0 when it holds, CL_ERR_VERIFY_FAILED when it does not (a
 * last byte other than BC, bits set above bits(n) - 1 or in the leading
 * zero byte, no 01 where the salt length puts it, another H). A salt length
 * of -2 demands the largest salt exactly. Parameters as RsaPssEncode's,
 * with the same CL_ERR_INVALID_PARAM cases. */
ClErrorCode RsaPssVerify(const uint8_t* n, uint32_t modulusBytes, HashId id, uint32_t selector,
                         int32_t saltLength, const uint8_t* message, uint32_t messageLength,
                         const uint8_t* encoded);

/* RsaPssVerify's check on the digest of the message (mHash, the hash's
 * digest length), for any modulus length from 1 to 512 bytes; RsaPssVerify
 * hashes the message and calls it. */
ClErrorCode RsaPssVerifyDigest(const uint8_t* n, uint32_t modulusBytes, HashId id,
                               int32_t saltLength, const uint8_t* mHash, const uint8_t* encoded);

/* MGF1: Hash(seed || 32-bit big-endian counter) for counters 0, 1, ...,
 * concatenated and cut to maskLength bytes. CL_ERR_INVALID_PARAM for a null
 * seed or mask, a mask length of 0; the hash objects' codes for the id
 * (CL_ERR_INVALID_PARAM for ids they do not compute). The seed may be
 * empty. */
ClErrorCode RsaMgf1(HashId id, const uint8_t* seed, uint32_t seedLength, uint8_t* mask,
                    uint32_t maskLength);

#endif
