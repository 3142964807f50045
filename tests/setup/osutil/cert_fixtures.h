// Certificates for the store tests (made by make_store_certs.sh into the
// build tree) and what the system stores hold, read back by this process
// and by another one (cert_probe.exe).
#ifndef TESTS_SETUP_OSUTIL_CERT_FIXTURES_H
#define TESTS_SETUP_OSUTIL_CERT_FIXTURES_H

#include <windows.h>
#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/fixtures/fixture_support.h"

inline std::wstring CertPath(const wchar_t* name)
{
    std::wstring fixtures = fixture::Path(L"");
    return fixtures.substr(0, fixtures.size() - wcslen(L"fixtures\\")) + L"setup\\certs\\" + name;
}

inline std::vector<uint8_t> ReadCert(const wchar_t* name)
{
    std::ifstream f(CertPath(name).c_str(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// cert_probe's answer for a DER file: 0 held, 1 not held, 2 unreadable.
inline DWORD Probe(const wchar_t* location, const std::wstring& store, const std::wstring& certFile)
{
    PROCESS_INFORMATION pi = {};
    std::wstring args = std::wstring(location) + L" \"" + store + L"\" \"" + certFile + L"\"";
    if (!fixture::Start(fixture::Path(L"cert_probe.exe"), args, &pi))
        return 99;
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return code;
}

inline HCERTSTORE OpenUserStore(const std::wstring& name)
{
    return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, name.c_str());
}

// The common names of what a user store holds, read from a fresh handle.
inline std::set<std::string> Held(const std::wstring& store)
{
    std::set<std::string> names;
    HCERTSTORE s = OpenUserStore(store);
    PCCERT_CONTEXT c = nullptr;
    while (s && (c = CertEnumCertificatesInStore(s, c)) != nullptr) {
        char name[256] = "";
        CertGetNameStringA(c, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), name, sizeof(name));
        names.insert(name);
    }
    if (s)
        CertCloseStore(s, 0);
    return names;
}

// Deletes everything a user store holds.
inline void EmptyUserStore(const std::wstring& store)
{
    HCERTSTORE s = OpenUserStore(store);
    PCCERT_CONTEXT c;
    while (s && (c = CertEnumCertificatesInStore(s, nullptr)) != nullptr)
        CertDeleteCertificateFromStore(c);
    if (s) {
        CertControlStore(s, 0, CERT_STORE_CTRL_COMMIT, nullptr);
        CertCloseStore(s, 0);
    }
}

#endif
