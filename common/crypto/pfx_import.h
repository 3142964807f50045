/* PFX (PKCS#12) files into a KeyBlob and the DER of the key's certificate,
 * read by the library's own parser: the password-integrity MAC, the
 * AuthenticatedSafe (at most 8 ContentInfos of data or encryptedData),
 * every SafeBag of each SafeContents (at most 64 per SafeContents, nested
 * safeContentsBags 4 deep), key bags, shrouded key bags and certificate
 * bags. The key is paired with the certificate whose localKeyId equals its
 * own (without ids: the only key with the certificate of its public key);
 * a certificate whose public key is not the key's is refused.
 *
 * Passwords are ANSI texts. An empty password is tried as the BMPString
 * 00 00 (what OpenSSL's tools and the system write), then as the empty P,
 * and the bags are decrypted with the form whose MAC matched.
 *
 * Results: CL_ERR_INVALID_PARAM for null arguments; CL_ERR_BAD_DATA for an
 * empty or malformed file, a file without MAC, a MAC that does not match
 * (a wrong password), no matching key and certificate, differing public
 * keys; CL_ERR_NOT_FOUND for an AuthenticatedSafe without ContentInfos;
 * CL_ERR_NOT_SUPPORTED for iteration counts above PBE_MAX_ITERATIONS and
 * algorithms not served; CL_ERR_BUFFER_TOO_SMALL under the size-query rule
 * of certOut / *certOutSize. The KeyBlob is written only when the
 * certificate is (a null certOut asks the size and leaves it); decrypted
 * bags, keys and MAC keys are wiped. The system's own import (CryptoAPI)
 * is not tried. */
#ifndef COMMON_CRYPTO_PFX_IMPORT_H
#define COMMON_CRYPTO_PFX_IMPORT_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/key_blob.h"

/* The file read whole (FileReadAll), then PfxImportData. */
ClErrorCode PfxImportFile(const char* pfxPath, const char* password, KeyBlob* keyBlob, uint8_t* certOut,
                          uint32_t* certOutSize);

/* The own parser over a PFX in memory. */
ClErrorCode PfxImportData(const uint8_t* pfx, uint32_t pfxSize, const char* password, KeyBlob* keyBlob,
                          uint8_t* certOut, uint32_t* certOutSize);

/* 0 when the MAC of macData over the authSafe ContentInfo's content matches
 * under the password (null: the empty P; otherwise its BMPString form, the
 * empty text giving 00 00); CL_ERR_BAD_DATA otherwise. */
ClErrorCode Pkcs12VerifyMac(const DerNode* authSafe, const DerNode* macData, const char* password);

#endif
