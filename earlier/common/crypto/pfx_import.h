/* PFX (PKCS#12) files into a KeyBlob and the DER of the key's certificate,
 * through the system alone (the earlier library has no parser of its own):
 * PFXImportCertStore with the password in UTF-16 and exportable keys, the
 * store's first certificate, its private key (the exchange key, else the
 * signature key) exported as a PRIVATEKEYBLOB of at most 4096 bytes.
 *
 * Results: CL_ERR_INVALID_PARAM for null arguments; FileReadAll's error;
 * CL_ERR_BAD_DATA for an empty file, a key whose parts do not belong
 * together (some systems export d or a CRT part shorter than its field
 * wrongly) and a blob the record cannot hold; the system's error
 * (GetLastError, CL_ERR_FAILED when it gives none: a wrong password under
 * some systems) for a file it refuses, a first certificate without a
 * private key, a key that will not export; the password's conversion
 * error (a password over 255 characters); CL_ERR_BUFFER_TOO_SMALL under
 * the size-query rule of certOut / *certOutSize. The KeyBlob is written
 * only when the result is 0 (a size query included). The key containers
 * the import made are deleted and every handle released on every path; the
 * file, the password and the exported blob are wiped. */
#ifndef COMMON_CRYPTO_PFX_IMPORT_H
#define COMMON_CRYPTO_PFX_IMPORT_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/key_blob.h"

/* password: a NUL-terminated ANSI text. */
ClErrorCode PfxImportFile(const char* pfxPath, const char* password, KeyBlob* keyBlob, uint8_t* certOut,
                          uint32_t* certOutSize);

#endif
