/* Certificates in the system's certificate stores: a DER certificate added
 * (optionally linked to a provider's key container), and the certificates
 * linked to a key removed by key type, key spec (dwKeySpec), provider and
 * container.
 *
 * Store names are compared without regard to case: null, empty or "MY" is
 * the current user's "MY"; "ROOT", "TRUST" and "CA" the local machine's
 * store of that name; any other name the current user's store of that name
 * as given.
 *
 * A changed store is committed before it is closed (a registry-backed store
 * may otherwise lose a deletion); a failed commit is the result.
 * Errors of the system are passed through (GetLastError; a failed call that
 * sets no code is CL_ERR_FAILED). */
#ifndef SETUP_OSUTIL_CERT_STORE_H
#define SETUP_OSUTIL_CERT_STORE_H

#include <windows.h>
#include <wincrypt.h>
#include <stdint.h>

/* Key-type mask of RemoveCertsFromStore. */
#define CERT_MATCH_RSA 1u
#define CERT_MATCH_SM2 2u
/* Key-spec mask of RemoveCertsFromStore (the link's dwKeySpec). */
#define CERT_MATCH_KEYEXCHANGE 1u
#define CERT_MATCH_SIGNATURE 2u

/* The DER certificate file at path added to the store. 0;
 * CL_ERR_INVALID_PARAM for a null or empty path; 2 for a missing file;
 * CL_ERR_BAD_DATA for an empty file (or one of 4 GB or more);
 * CL_ERR_NO_MEMORY; the system's error otherwise (a file that holds no DER
 * certificate: the certificate call's error). */
uint32_t AddCertFileToStore(const wchar_t* path, const wchar_t* storeName);

/* One DER certificate added, replacing the same certificate when the store
 * holds it already. With a provider or a container name, the certificate
 * is linked to that key container (provider type PROV_RSA_FULL, keySpec as
 * given). 0; CL_ERR_INVALID_PARAM for null data or size 0; the error of the
 * step that failed. */
uint32_t AddCertToStore(const uint8_t* der, uint32_t size, uint32_t keySpec, const wchar_t* providerName,
                        const wchar_t* containerName, const wchar_t* storeName);

/* Removes every certificate of the store that is linked to a key and
 * matches:
 * - a provider name and a container name, where given, equal to the link's
 *   (without regard to case);
 * - a link key spec of AT_KEYEXCHANGE needs CERT_MATCH_KEYEXCHANGE, one of
 *   AT_SIGNATURE needs CERT_MATCH_SIGNATURE; other specs pass;
 * - an RSA key needs CERT_MATCH_RSA, an SM2 key CERT_MATCH_SM2; keys of
 *   other types pass; a certificate the library cannot parse counts as RSA.
 * Certificates without a readable link are passed over. Each certificate is
 * tried once: the walk always finishes.
 * Result: the error of opening the store; else the first failed deletion's
 * error (the others are still tried), or a failed commit; else 0. */
uint32_t RemoveCertsFromStore(uint32_t keyTypeMask, uint32_t keySpecMask, const wchar_t* providerName,
                              const wchar_t* containerName, const wchar_t* storeName);

/* ANSI twins: the texts converted to UTF-16 first (an optional text may be
 * null or empty, as in the UTF-16 forms); a required path that cannot be
 * converted, an empty one included, and any text that cannot be converted
 * are CL_ERR_NO_MEMORY, nothing called. */
uint32_t AddCertFileToStoreA(const char* path, const char* storeName);
uint32_t AddCertToStoreA(const uint8_t* der, uint32_t size, uint32_t keySpec, const char* providerName,
                         const char* containerName, const char* storeName);
uint32_t RemoveCertsFromStoreA(uint32_t keyTypeMask, uint32_t keySpecMask, const char* providerName,
                               const char* containerName, const char* storeName);

/* The store calls the removal makes; tests replace them to reach failures
 * Windows will not show on demand. Null restores the system's. */
typedef struct CertStoreCalls {
    BOOL(WINAPI* deleteCertificate)(PCCERT_CONTEXT context);
    BOOL(WINAPI* controlStore)(HCERTSTORE store, DWORD flags, DWORD control, const void* parameter);
} CertStoreCalls;
void SetCertStoreCalls(const CertStoreCalls* calls);

#endif
