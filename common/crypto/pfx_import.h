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
 * and the bags are decrypted with the form whose MAC matched. The MAC and
 * the PKCS#12 schemes take the BMPString (through UTF-16); PBES2 takes
 * the text in UTF-8, as the tools write it, then its ANSI bytes.
 *
 * Results: CL_ERR_INVALID_PARAM for null arguments; CL_ERR_BAD_DATA for an
 * empty or malformed file, a file without MAC, a MAC that does not match
 * (a wrong password), no matching key and certificate, differing public
 * keys; CL_ERR_NOT_FOUND for an AuthenticatedSafe without ContentInfos;
 * CL_ERR_NOT_SUPPORTED for iteration counts above PBE_MAX_ITERATIONS and
 * algorithms not served; CL_ERR_BUFFER_TOO_SMALL under the size-query rule
 * of certOut / *certOutSize. The KeyBlob is written only when the
 * certificate is (a null certOut asks the size and leaves it); decrypted
 * bags, keys and MAC keys are wiped. */
#ifndef COMMON_CRYPTO_PFX_IMPORT_H
#define COMMON_CRYPTO_PFX_IMPORT_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/key_blob.h"

/* The file read whole (FileReadAll), handed to the system first
 * (PfxImportCapi), then to PfxImportData when the system gives no key and
 * certificate; the own parser's error is returned when both fail. */
ClErrorCode PfxImportFile(const char* pfxPath, const char* password, KeyBlob* keyBlob, uint8_t* certOut,
                          uint32_t* certOutSize);

/* The system's import: PFXImportCertStore (CRYPT_EXPORTABLE) with the
 * password in UTF-16, the first certificate that is not self-signed and
 * has a private key, its key exported as a PRIVATEKEYBLOB. 0 only with a
 * key and a certificate; otherwise the system's error (CL_ERR_FAILED when
 * it gives none). The key containers the import made are deleted and every
 * handle released on every path; the exported blob is wiped. */
ClErrorCode PfxImportCapi(const uint8_t* pfx, uint32_t pfxSize, const char* password, KeyBlob* keyBlob,
                          uint8_t* certOut, uint32_t* certOutSize);

/* Test seam: 0 turns PfxImportFile's system path off, 1 (the default) on. */
void PfxSetCapiEnabled(int enabled);

/* The own parser over a PFX in memory. */
ClErrorCode PfxImportData(const uint8_t* pfx, uint32_t pfxSize, const char* password, KeyBlob* keyBlob,
                          uint8_t* certOut, uint32_t* certOutSize);

/* 0 when the MAC of macData over the authSafe ContentInfo's content matches
 * under the password (null: the empty P; otherwise its BMPString form, the
 * empty text giving 00 00); CL_ERR_BAD_DATA otherwise. */
ClErrorCode Pkcs12VerifyMac(const DerNode* authSafe, const DerNode* macData, const char* password);

#endif
