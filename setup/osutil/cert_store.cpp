/*
 * Adds certificates to Windows certificate stores and removes those linked to matching keys. The
 * file form reads the file and hands its bytes to the DER form, and the ANSI forms convert their
 * texts and call the UTF-16 ones. Adding and removing share one frame: open the store by name,
 * change it, commit, close. The first error met is the one returned, and clean-up runs in either
 * case. Deletions and commits go through a replaceable table of calls shared by the whole process.
 */
#include "setup/osutil/cert_store.h"

#include <wchar.h>

#include <vector>

#include "common/base/error_codes.h"
#include "common/base/memory.h"
#include "common/base/os_error.h"
#include "setup/osutil/ansi_text.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/stored_cert_key.h"

namespace {

BOOL WINAPI SystemDelete(PCCERT_CONTEXT context)
{
    return CertDeleteCertificateFromStore(context);
}

BOOL WINAPI SystemControl(HCERTSTORE store, DWORD flags, DWORD control, const void* parameter)
{
    return CertControlStore(store, flags, control, parameter);
}

const CertStoreCalls kSystemCalls = {SystemDelete, SystemControl};
// Read without a lock, so the table must not be replaced while another thread is adding or
// removing certificates. Adding uses it as well, through CommitStore.
CertStoreCalls g_calls = kSystemCalls;

/* The system store a name selects, or null with the open's error. */
HCERTSTORE OpenStore(const wchar_t* name, uint32_t* error)
{
    static const wchar_t* const kMachineStores[] = {L"ROOT", L"TRUST", L"CA"};
    const wchar_t* open = L"MY";
    DWORD location = CERT_SYSTEM_STORE_CURRENT_USER;
    // A null or empty name, or "my" in any case, keeps the defaults set above. "root" becomes
    // "ROOT" in the local machine's location, while "Foo" stays "Foo" under the current user.
    if (name && *name && _wcsicmp(name, L"MY") != 0) {
        open = name;
        for (const wchar_t* m : kMachineStores) {
            if (_wcsicmp(name, m) == 0) {
                open = m;
                location = CERT_SYSTEM_STORE_LOCAL_MACHINE;
            }
        }
    }
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, location, open);
    if (!store)
        *error = OsLastError();
    return store;
}

/* Commits a changed store: deletions from a registry-backed store are kept
 * only then on some systems. Stores that need no commit may answer that the
 * call is not implemented, which is no failure. */
uint32_t CommitStore(HCERTSTORE store)
{
    if (g_calls.controlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr))
        return 0;
    DWORD e = GetLastError();
    if (e == ERROR_CALL_NOT_IMPLEMENTED || e == ERROR_NOT_SUPPORTED)
        return 0;
    // A failure that sets no error code must still not come back as 0, which callers take for
    // success.
    return e ? e : CL_ERR_FAILED;
}

void CloseStore(HCERTSTORE store)
{
    // The force flag frees the store's contexts even if some are still referenced, so none of them
    // may be used after this call.
    CertCloseStore(store, CERT_CLOSE_STORE_FORCE_FLAG);
}

bool SameText(const wchar_t* wanted, const wchar_t* held)
{
    // A null wanted is a wildcard, but an empty one is not: it equals only an empty held name. A
    // link without a name fails against any wanted text.
    return !wanted || (held && _wcsicmp(wanted, held) == 0);
}

/* The certificate's key link, read into buf; false without one. */
bool ReadKeyLink(PCCERT_CONTEXT cert, std::vector<BYTE>& buf)
{
    DWORD size = 0;
    if (!CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size) || size == 0)
        return false;
    // The property is a structure followed by the strings it points to, all inside buf. The buffer
    // must therefore outlive every use of the link's names.
    buf.assign(size, 0);
    return CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, buf.data(), &size) &&
           size >= sizeof(CRYPT_KEY_PROV_INFO);
}

bool Matches(PCCERT_CONTEXT cert, uint32_t typeMask, uint32_t specMask, const wchar_t* provider,
             const wchar_t* container)
{
    std::vector<BYTE> buf;
    if (!ReadKeyLink(cert, buf))
        return false;
    const CRYPT_KEY_PROV_INFO* link = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(buf.data());
    if (!SameText(provider, link->pwszProvName) || !SameText(container, link->pwszContainerName))
        return false;
    // With a specMask of CERT_MATCH_SIGNATURE (2), a key-exchange link gives 2 & 1 = 0 and is
    // refused. A link whose spec is 0 passes both tests whatever the mask.
    if (link->dwKeySpec == AT_KEYEXCHANGE && !(specMask & CERT_MATCH_KEYEXCHANGE))
        return false;
    if (link->dwKeySpec == AT_SIGNATURE && !(specMask & CERT_MATCH_SIGNATURE))
        return false;
    uint32_t type = StoredCertKeyType(cert->pbCertEncoded, cert->cbCertEncoded);
    if (type == STORED_CERT_KEY_RSA && !(typeMask & CERT_MATCH_RSA))
        return false;
    if (type == STORED_CERT_KEY_SM2 && !(typeMask & CERT_MATCH_SM2))
        return false;
    return true;
}

/* A UTF-16 copy of optional text: null stays null, empty stays empty;
 * false when it cannot be converted. */
bool OptionalWide(const char* text, wchar_t** out)
{
    *out = nullptr;
    if (!text)
        return true;
    // AnsiToWideNew answers null for an empty text too, which would turn an empty name into a
    // wildcard or the absence of a link. A single terminator is allocated instead to keep the two
    // apart.
    if (!*text) {
        if (MemAlloc(out, nullptr, sizeof(wchar_t)) != CL_OK)
            return false;
        (*out)[0] = 0;
        return true;
    }
    *out = AnsiToWideNew(text);
    return *out != nullptr;
}

void FreeWide(wchar_t*& text)
{
    if (text)
        MemFree(&text);
}

}

void SetCertStoreCalls(const CertStoreCalls* calls)
{
    // The table is copied, so the caller's structure need not outlive the call.
    g_calls = calls ? *calls : kSystemCalls;
}

uint32_t AddCertToStore(const uint8_t* der, uint32_t size, uint32_t keySpec, const wchar_t* providerName,
                        const wchar_t* containerName, const wchar_t* storeName)
{
    if (!der || size == 0)
        return CL_ERR_INVALID_PARAM;
    uint32_t result = 0;
    HCERTSTORE store = OpenStore(storeName, &result);
    if (!store)
        return result;
    PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, der, size);
    if (!cert)
        result = OsLastError();
    // The test is on the pointers, so an empty but non-null name also creates a link. The link is
    // set before the certificate is added because the store takes over the context's properties at
    // that moment.
    if (!result && (providerName || containerName)) {
        CRYPT_KEY_PROV_INFO link = {};
        link.pwszContainerName = const_cast<wchar_t*>(containerName);
        link.pwszProvName = const_cast<wchar_t*>(providerName);
        link.dwProvType = PROV_RSA_FULL;
        link.dwKeySpec = keySpec;
        if (!CertSetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, 0, &link))
            result = OsLastError();
    }
    // Replacing discards the old entry together with its properties. Adding the same certificate
    // again without names therefore drops a key link it had before.
    if (!result && !CertAddCertificateContextToStore(store, cert, CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
        result = OsLastError();
    if (!result)
        result = CommitStore(store);
    if (cert)
        CertFreeCertificateContext(cert);
    CloseStore(store);
    return result;
}

uint32_t AddCertFileToStore(const wchar_t* path, const wchar_t* storeName)
{
    if (!path || !*path)
        return CL_ERR_INVALID_PARAM;
    if (!PathExists(path))
        return ERROR_FILE_NOT_FOUND;
    // Share mode 0 asks for exclusive access, so the open fails while another handle to the file
    // is in use.
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return OsLastError();
    uint32_t result = 0;
    uint8_t* buf = nullptr;
    DWORD high = 0, got = 0;
    DWORD size = GetFileSize(file, &high);
    // A nonzero high part means 4 GB or more. Refusing 0xFFFFFFFF also keeps size + 1 below from
    // wrapping to 0.
    if (size == INVALID_FILE_SIZE || size == 0 || high != 0 || size == 0xFFFFFFFFu)
        result = CL_ERR_BAD_DATA;
    else if (MemAlloc(&buf, nullptr, size + 1) != CL_OK)
        result = CL_ERR_NO_MEMORY;
    else if (!ReadFile(file, buf, size, &got, nullptr))
        result = OsLastError();
    CloseHandle(file);
    // The count actually read is passed on, not the size asked for earlier. Without names no key
    // link is made, so the key spec of 0 goes unused.
    if (!result)
        result = AddCertToStore(buf, got, 0, nullptr, nullptr, storeName);
    if (buf)
        MemFree(&buf);
    return result;
}

uint32_t RemoveCertsFromStore(uint32_t keyTypeMask, uint32_t keySpecMask, const wchar_t* providerName,
                              const wchar_t* containerName, const wchar_t* storeName)
{
    uint32_t result = 0;
    HCERTSTORE store = OpenStore(storeName, &result);
    if (!store)
        return result;
    /* One walk collects the matches, then each is deleted once: a walk that
     * restarted after every deletion would never end on one that fails. */
    std::vector<PCCERT_CONTEXT> matches;
    PCCERT_CONTEXT cert = nullptr;
    // Each enumeration call frees the context passed to it, so a match must be duplicated to
    // outlive the next step.
    while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
        if (Matches(cert, keyTypeMask, keySpecMask, providerName, containerName))
            matches.push_back(CertDuplicateCertificateContext(cert));
    }
    bool changed = false;
    for (PCCERT_CONTEXT m : matches) {
        /* The deletion frees the context, whatever it answers. */
        if (g_calls.deleteCertificate(m)) {
            changed = true;
        } else if (!result) {
            // The error is read straight after the failed deletion, before another call can
            // overwrite it, and only the first one is kept.
            result = OsLastError();
        }
    }
    // Successful deletions are committed even if others failed. If the second of three matches
    // fails with error 5, the first and third are still deleted and committed, and the result is 5
    // whatever the commit answers.
    if (changed) {
        uint32_t commit = CommitStore(store);
        if (!result)
            result = commit;
    }
    CloseStore(store);
    return result;
}

uint32_t AddCertFileToStoreA(const char* path, const char* storeName)
{
    wchar_t* widePath = AnsiToWideNew(path);
    wchar_t* wideStore = nullptr;
    // This value stands whenever a conversion fails; otherwise the UTF-16 form's result replaces
    // it.
    uint32_t result = CL_ERR_NO_MEMORY;
    if (widePath && OptionalWide(storeName, &wideStore))
        result = AddCertFileToStore(widePath, wideStore);
    FreeWide(widePath);
    FreeWide(wideStore);
    return result;
}

uint32_t AddCertToStoreA(const uint8_t* der, uint32_t size, uint32_t keySpec, const char* providerName,
                         const char* containerName, const char* storeName)
{
    wchar_t *provider = nullptr, *container = nullptr, *wideStore = nullptr;
    uint32_t result = CL_ERR_NO_MEMORY;
    // The chain stops at the first text that cannot be converted. The pointers behind it are still
    // null, and FreeWide skips those.
    if (OptionalWide(providerName, &provider) && OptionalWide(containerName, &container) &&
        OptionalWide(storeName, &wideStore))
        result = AddCertToStore(der, size, keySpec, provider, container, wideStore);
    FreeWide(provider);
    FreeWide(container);
    FreeWide(wideStore);
    return result;
}

uint32_t RemoveCertsFromStoreA(uint32_t keyTypeMask, uint32_t keySpecMask, const char* providerName,
                               const char* containerName, const char* storeName)
{
    wchar_t *provider = nullptr, *container = nullptr, *wideStore = nullptr;
    uint32_t result = CL_ERR_NO_MEMORY;
    // Null and empty names must reach the removal as they were given: a null provider matches
    // every link, an empty one only a link with an empty provider name.
    if (OptionalWide(providerName, &provider) && OptionalWide(containerName, &container) &&
        OptionalWide(storeName, &wideStore))
        result = RemoveCertsFromStore(keyTypeMask, keySpecMask, provider, container, wideStore);
    FreeWide(provider);
    FreeWide(container);
    FreeWide(wideStore);
    return result;
}
