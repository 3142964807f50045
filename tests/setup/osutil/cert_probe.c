/* cert_probe.exe user|machine STORE FILE: exit code 0 when the system
 * store holds the DER certificate of FILE, 1 when it does not, 2 when the
 * store or the file cannot be read. */
#include <windows.h>
#include <wincrypt.h>
#include <stdio.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    DWORD location = lstrcmpiW(argv[1], L"machine") == 0 ? CERT_SYSTEM_STORE_LOCAL_MACHINE
                                                          : CERT_SYSTEM_STORE_CURRENT_USER;
    FILE* f = _wfopen(argv[3], L"rb");
    if (!f)
        return 2;
    static BYTE der[16384];
    size_t n = fread(der, 1, sizeof(der), f);
    fclose(f);
    PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, der, (DWORD)n);
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     location | CERT_STORE_OPEN_EXISTING_FLAG | CERT_STORE_READONLY_FLAG, argv[2]);
    int result = 2;
    if (cert && store) {
        PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, NULL);
        result = found ? 0 : 1;
        if (found)
            CertFreeCertificateContext(found);
    } else if (cert && !store) {
        result = 1; /* no such store: it holds nothing */
    }
    if (store)
        CertCloseStore(store, 0);
    if (cert)
        CertFreeCertificateContext(cert);
    return result;
}
