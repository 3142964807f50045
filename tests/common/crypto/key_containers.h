/* The names of the key containers of the system's default RSA provider, for
 * tests that check that an import leaves none behind. Header only; used by
 * the tests of both libraries. */
#ifndef TESTS_COMMON_CRYPTO_KEY_CONTAINERS_H
#define TESTS_COMMON_CRYPTO_KEY_CONTAINERS_H

#include <windows.h>
#include <wincrypt.h>

#include <set>
#include <string>

inline std::set<std::string> KeyContainers()
{
    std::set<std::string> names;
    HCRYPTPROV prov = 0;
    if (!CryptAcquireContextW(&prov, nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return names;
    char name[1024];
    DWORD flag = CRYPT_FIRST;
    for (;;) {
        DWORD n = sizeof name;
        if (!CryptGetProvParam(prov, PP_ENUMCONTAINERS, (BYTE*)name, &n, flag))
            break;
        names.insert(name);
        flag = CRYPT_NEXT;
    }
    CryptReleaseContext(prov, 0);
    return names;
}

#endif
