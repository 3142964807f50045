/* PKCS#7 EncryptedData under a password: the contentEncryptionAlgorithm
 * through Pkcs12PbeToKey, then Pbes2ToKey (pbe_keys.h), CipherCrypt and
 * the PKCS#5 padding removed. The plaintext is a MemAlloc buffer (wipe and
 * free it); outputs are set on success only, and every key, IV and work
 * buffer is wiped on every path. */
#ifndef COMMON_CRYPTO_PKCS7_ENCRYPTED_H
#define COMMON_CRYPTO_PKCS7_ENCRYPTED_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"

/* encAlg is the AlgorithmIdentifier whose next sibling is the encrypted
 * content ([0] IMPLICIT OCTET STRING). password as in pbe_keys.h (null
 * only for the PKCS#12 empty P). Null out or outSize: CL_ERR_INVALID_PARAM;
 * no content or a length that is not whole blocks: CL_ERR_BAD_DATA; when
 * both schemes refuse, the PBES2 error; wrong padding: CL_ERR_BAD_DATA. */
ClErrorCode Pkcs7DecryptContent(const DerNode* encAlg, const char* password, uint8_t** out, uint32_t* outSize);

/* A ContentInfo { OID encryptedData, [0] SEQUENCE { version,
 * EncryptedContentInfo { OID data, algorithm, [0] content } } }. Not
 * SEQUENCE {OID, [0] SEQUENCE}: CL_ERR_INVALID_PARAM; another type or inner
 * content type, missing elements: CL_ERR_BAD_DATA. */
ClErrorCode Pkcs7ReadEncryptedData(const DerNode* contentInfo, const char* password, uint8_t** out,
                                   uint32_t* outSize);

#endif
