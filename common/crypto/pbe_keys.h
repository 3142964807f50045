/* Keys and IVs of password-based encryption from an AlgorithmIdentifier:
 * the PKCS#12 schemes (1.2.840.113549.1.12.1.x, the PKCS#12 derivation),
 * the PKCS#5 v1.5 schemes (1.2.840.113549.1.5.3, .6, .10, .11: PBKDF1, DES
 * or RC2 of 64 effective bits) and PBES2 with PBKDF2 (1.2.840.113549.1.5.13).
 *
 * Outputs: *cipherId and *cbc, then key and iv under the size-query rule:
 * a null key or iv gives the needed sizes in *keySize and *ivSize (nothing
 * derived, CL_OK); a short one gives them with CL_ERR_BUFFER_TOO_SMALL.
 * Iteration counts above PBE_MAX_ITERATIONS: CL_ERR_NOT_SUPPORTED. The key
 * is a secret: wiped on every failure after it was derived. */
#ifndef COMMON_CRYPTO_PBE_KEYS_H
#define COMMON_CRYPTO_PBE_KEYS_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/cipher.h"
#include "common/crypto/der_node.h"
#include "common/crypto/hash.h"

/* SEQUENCE { OID, SEQUENCE { OCTET STRING salt, INTEGER iterations } }.
 * password is an ANSI text; for the PKCS#12 schemes a null password is the
 * empty P and the empty text the BMPString 00 00 (see Pkcs12Kdf).
 * Iterations absent or below 1 count as 1. CL_ERR_INVALID_PARAM for null
 * cipherId, cbc, keySize or ivSize; CL_ERR_BAD_DATA for a null algId, an
 * OID that is no password-based scheme, a missing or empty salt;
 * CL_ERR_NOT_SUPPORTED for the RC4 schemes. */
ClErrorCode Pkcs12PbeToKey(const DerNode* algId, const char* password, CipherId* cipherId, uint32_t* cbc,
                           uint8_t* key, uint32_t* keySize, uint8_t* iv, uint32_t* ivSize);

/* PBES2: SEQUENCE { OID PBES2, SEQUENCE { keyDerivationFunc, encryptionScheme } }
 * with PBKDF2-params { OCTET STRING salt, INTEGER iterationCount (>= 1),
 * INTEGER keyLength OPTIONAL, AlgorithmIdentifier prf DEFAULT hmacWithSHA1 }
 * and an encryptionScheme of AES, DES or 3DES with its IV (a CBC IV is one
 * block). The key has the cipher's key length; a keyLength must equal it.
 * CL_ERR_NOT_SUPPORTED for another scheme OID; CL_ERR_BAD_DATA for a null
 * algId and any other shape; CL_ERR_INVALID_PARAM as Pkcs12PbeToKey. */
ClErrorCode Pbes2ToKey(const DerNode* algId, const char* password, CipherId* cipherId, uint32_t* cbc,
                       uint8_t* key, uint32_t* keySize, uint8_t* iv, uint32_t* ivSize);

/* hmacWithMD5, -SHA1, -SHA256, -SHA384, -SHA512 (1.2.840.113549.2.6, .7,
 * .9, .10, .11) to their hash and output size; each output may be null.
 * Another OID or a node that is none: CL_ERR_BAD_DATA. */
ClErrorCode Pbes2ReadPrf(const DerNode* oidNode, HashId* hashId, uint32_t* outputSize);

#endif
