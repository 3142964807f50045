/*
 * Turns a PFX file into a key record and its certificate by letting Windows do the parsing.
 * PfxImportFile reads the file and hands its bytes to ImportData, which goes from store to
 * certificate to provider to key to exported blob. PartsConsistent then checks the converted key
 * before anything reaches the caller. Each step runs only while rc is CL_OK, so control always
 * falls through to one cleanup section.
 */
#include "common/crypto/pfx_import.h"

#include <string.h>
#include <windows.h>
#include <wincrypt.h>

#include "common/base/bytes.h"
#include "common/base/code_page.h"
#include "common/base/file_stream.h"
#include "common/base/memory.h"
#include "common/crypto/capi_key_blob.h"
#include "common/crypto/capi_store.h"
#include "common/crypto/rsa.h"

namespace {

// An RSA blob takes 20 bytes plus nine sixteenths of the modulus bits: 2048 bits give 1172 bytes,
// 4096 bits give 2324.
const DWORD kMaxExport = 4096;

ClErrorCode PartsConsistent(const KeyBlob* key)
{
    if (key->keyType != KEY_TYPE_RSA)
        return CL_ERR_BAD_DATA;
    const KeyBlobRsa* r = &key->rsa;
    ClErrorCode rc = RsaKeyConsistent(key->keyLength, r->n, r->e, r->exponentLength, r->d, r->p, r->q, r->dP,
                                      r->dQ, r->qInv);
    // The key comes from the file, so a refused parameter here means bad data, not a caller's
    // mistake.
    return rc == CL_ERR_INVALID_PARAM ? CL_ERR_BAD_DATA : rc;
}

/* The system's import of the file's bytes. */
ClErrorCode ImportData(uint8_t* pfx, uint32_t pfxSize, const char* password, KeyBlob* keyBlob, uint8_t* certOut,
                       uint32_t* certOutSize)
{
    wchar_t wide[256];
    uint32_t count = 256;
    uint8_t* exported = nullptr;
    DWORD exportedSize = 0;
    HCERTSTORE store = nullptr;
    PCCERT_CONTEXT cert = nullptr;
    HCRYPTPROV prov = 0;
    DWORD spec = 0;
    BOOL mustFree = FALSE;
    HCRYPTKEY key = 0;
    KeyBlob* read = nullptr;
    ClErrorCode rc = StrAnsiToWide(password, wide, &count);
    if (rc == CL_OK) {
        CRYPT_DATA_BLOB blob = {pfxSize, pfx};
        // Without CRYPT_EXPORTABLE the private key could not be exported below.
        store = PFXImportCertStore(&blob, wide, CRYPT_EXPORTABLE);
        if (!store)
            rc = CapiLastError();
    }
    // Only the first certificate counts: without a key of its own the file
    // gives nothing.
    if (rc == CL_OK && (cert = CertEnumCertificatesInStore(store, nullptr)) == nullptr)
        rc = CapiLastError();
    // The compare flag has the system check that the provider's key matches the certificate's
    // public key; mustFree reports whether prov must be released here.
    if (rc == CL_OK &&
        (!CryptAcquireCertificatePrivateKey(cert, CRYPT_ACQUIRE_COMPARE_KEY_FLAG, nullptr, &prov, &spec,
                                            &mustFree) || !prov))
        rc = CapiLastError();
    if (rc == CL_OK && !CryptGetUserKey(prov, AT_KEYEXCHANGE, &key) && !CryptGetUserKey(prov, AT_SIGNATURE, &key))
        rc = CapiLastError();
    if (rc == CL_OK && !CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, nullptr, &exportedSize))
        rc = CapiLastError();
    if (rc == CL_OK && (exportedSize == 0 || exportedSize > kMaxExport))
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK)
        rc = MemAlloc(&exported, nullptr, exportedSize);
    if (rc == CL_OK && !CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, exported, &exportedSize))
        rc = CapiLastError();
    if (rc == CL_OK)
        rc = MemAlloc(&read, nullptr, sizeof *read);
    if (rc == CL_OK && KeyBlobFromCapiBlob(exported, exportedSize, read) != CL_OK)
        rc = CL_ERR_BAD_DATA;  // not an RSA key the record holds
    if (rc == CL_OK)
        rc = PartsConsistent(read);
    // The certificate goes first because its buffer may be too short; keyBlob is then still
    // untouched.
    if (rc == CL_OK)
        rc = MemCopyOut(cert->pbCertEncoded, cert->cbCertEncoded, certOut, certOutSize);
    if (rc == CL_OK)
        memcpy(keyBlob, read, sizeof *read);
    if (read)
        MemWipe(read, sizeof *read);
    MemFree(&read);
    if (exported)
        MemWipe(exported, exportedSize);
    MemFree(&exported);
    if (key)
        CryptDestroyKey(key);
    if (prov && mustFree)
        CryptReleaseContext(prov, 0);
    if (cert)
        CertFreeCertificateContext(cert);
    // The containers are found through the store, so they are deleted before it closes, and after
    // the key and provider handles are released.
    if (store) {
        CapiDeleteKeyContainers(store);
        CertCloseStore(store, 0);
    }
    MemWipe(wide, sizeof wide);
    return rc;
}

}  // namespace

ClErrorCode PfxImportFile(const char* pfxPath, const char* password, KeyBlob* keyBlob, uint8_t* certOut,
                          uint32_t* certOutSize)
{
    // A null certOut is let through, since it may be a size query.
    if (!pfxPath || !password || !keyBlob || !certOutSize)
        return CL_ERR_INVALID_PARAM;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ClErrorCode rc = FileReadAll(pfxPath, &data, &size);
    if (rc == CL_OK && size == 0)
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK)
        rc = ImportData(data, size, password, keyBlob, certOut, certOutSize);
    // The file's bytes are wiped whether or not the import succeeded.
    if (data)
        MemWipe(data, size);
    MemFree(&data);
    return rc;
}
