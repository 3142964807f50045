/*
 * Reports CryptoAPI failures as error codes and deletes the key containers that a store's
 * certificates refer to.
 */
#include "common/crypto/capi_store.h"

#include "common/base/memory.h"

ClErrorCode CapiLastError(void)
{
    const DWORD e = GetLastError();
    return e ? (ClErrorCode)e : CL_ERR_FAILED;
}

void CapiDeleteKeyContainers(HCERTSTORE store)
{
    PCCERT_CONTEXT c = nullptr;
    // The enumeration frees the context passed in, so continue leaks nothing and no free is needed
    // after the loop.
    while ((c = CertEnumCertificatesInStore(store, c)) != nullptr) {
        DWORD size = 0;
        if (!CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size) || size == 0)
            continue;
        uint8_t* buf = nullptr;
        if (MemAlloc(&buf, nullptr, size) != CL_OK)
            continue;
        if (CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, buf, &size)) {
            const CRYPT_KEY_PROV_INFO* info = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(buf);
            HCRYPTPROV gone = 0;
            // The name pointers lie inside buf, so it is freed only after this call. A failure
            // here is passed over and the loop goes on.
            CryptAcquireContextW(&gone, info->pwszContainerName, info->pwszProvName, info->dwProvType,
                                 CRYPT_DELETEKEYSET | (info->dwFlags & CRYPT_MACHINE_KEYSET));
        }
        MemFree(&buf);
    }
}
