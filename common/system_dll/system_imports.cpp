/* The functions of system DLLs outside Windows' known DLLs that this code
 * (and the static libraries it links, such as OpenSSL) calls. Each line
 * defines the function's import symbols (__imp__Name@N, the pointer that a
 * dllimport call goes through, and _Name@N, the jump that a plain call
 * takes), so the linker takes them from here instead of an import library
 * and the DLL never enters the program's import table. The first call loads
 * the DLL from the system folder (system_dll.h) and looks the function up,
 * once; a missing DLL or function makes the call fail with its failure
 * value and ERROR_PROC_NOT_FOUND (or the load's error) as the last error.
 *
 * A call to a function of such a DLL that is not listed here does not link
 * (these DLLs' import libraries are not on the link line): add its line,
 * with N the bytes of its arguments as the import library names it
 * (i686-w64-mingw32-nm /usr/i686-w64-mingw32/lib/libNAME.a | grep Name). */
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#include <windows.h>
#include <bcrypt.h>
#include <psapi.h>
#include <wincrypt.h>
#include <wtsapi32.h>

#include "common/system_dll/system_dll.h"

namespace {

SysDllSlot g_version, g_msimg32, g_crypt32, g_bcrypt, g_psapi, g_wtsapi32;

} // namespace

/* QV_SYSTEM_IMPORT(dll file, slot, return type, name, argument bytes,
 *                  failure value, (parameters), (arguments)) */
#define QV_SYSTEM_IMPORT(file, slot, ret, name, bytes, fail, params, args)                                   \
    namespace {                                                                                              \
    ret WINAPI Shim_##name params                                                                           \
    {                                                                                                        \
        static SysProcSlot procSlot;                                                                         \
        typedef ret(WINAPI * Proc) params;                                                                   \
        Proc proc = reinterpret_cast<Proc>(SysDllProc(file, &slot, #name, &procSlot));                       \
        if (!proc)                                                                                           \
            return fail;                                                                                     \
        return proc args;                                                                                    \
    }                                                                                                        \
    }                                                                                                        \
    extern "C" void* const QvImp_##name __asm__("__imp__" #name "@" #bytes) __attribute__((used)) =        \
        reinterpret_cast<void*>(&Shim_##name);                                                               \
    extern "C" __attribute__((naked, used)) void QvJump_##name() __asm__("_" #name "@" #bytes);             \
    extern "C" void QvJump_##name() { __asm__("jmp *__imp__" #name "@" #bytes); }

#define QV_NOVALUE

/* version.dll: file version resources (file actions, version comparisons). */
QV_SYSTEM_IMPORT(L"version.dll", g_version, DWORD, GetFileVersionInfoSizeW, 8, 0,
                 (LPCWSTR file, LPDWORD handle), (file, handle))
QV_SYSTEM_IMPORT(L"version.dll", g_version, DWORD, GetFileVersionInfoSizeA, 8, 0,
                 (LPCSTR file, LPDWORD handle), (file, handle))
QV_SYSTEM_IMPORT(L"version.dll", g_version, BOOL, GetFileVersionInfoW, 16, FALSE,
                 (LPCWSTR file, DWORD handle, DWORD len, LPVOID data), (file, handle, len, data))
QV_SYSTEM_IMPORT(L"version.dll", g_version, BOOL, GetFileVersionInfoA, 16, FALSE,
                 (LPCSTR file, DWORD handle, DWORD len, LPVOID data), (file, handle, len, data))
QV_SYSTEM_IMPORT(L"version.dll", g_version, BOOL, VerQueryValueW, 16, FALSE,
                 (LPCVOID block, LPCWSTR sub, LPVOID* buf, PUINT len), (block, sub, buf, len))
QV_SYSTEM_IMPORT(L"version.dll", g_version, BOOL, VerQueryValueA, 16, FALSE,
                 (LPCVOID block, LPCSTR sub, LPVOID* buf, PUINT len), (block, sub, buf, len))

/* msimg32.dll: blending pictures with transparency. */
QV_SYSTEM_IMPORT(L"msimg32.dll", g_msimg32, BOOL, AlphaBlend, 44, FALSE,
                 (HDC dst, int dx, int dy, int dw, int dh, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION f),
                 (dst, dx, dy, dw, dh, src, sx, sy, sw, sh, f))
QV_SYSTEM_IMPORT(L"msimg32.dll", g_msimg32, BOOL, TransparentBlt, 44, FALSE,
                 (HDC dst, int dx, int dy, int dw, int dh, HDC src, int sx, int sy, int sw, int sh, UINT colour),
                 (dst, dx, dy, dw, dh, src, sx, sy, sw, sh, colour))

/* crypt32.dll: certificate stores (the certificate actions, OpenSSL's
 * store engine, PFX import). */
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, HCERTSTORE, CertOpenStore, 20, nullptr,
                 (LPCSTR provider, DWORD encoding, HCRYPTPROV_LEGACY prov, DWORD flags, const void* para),
                 (provider, encoding, prov, flags, para))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, BOOL, CertCloseStore, 8, FALSE, (HCERTSTORE store, DWORD flags),
                 (store, flags))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, BOOL, CertControlStore, 16, FALSE,
                 (HCERTSTORE store, DWORD flags, DWORD ctrl, const void* para), (store, flags, ctrl, para))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, BOOL, CertAddCertificateContextToStore, 16, FALSE,
                 (HCERTSTORE store, PCCERT_CONTEXT cert, DWORD disposition, PCCERT_CONTEXT* added),
                 (store, cert, disposition, added))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, PCCERT_CONTEXT, CertCreateCertificateContext, 12, nullptr,
                 (DWORD encoding, const BYTE* der, DWORD len), (encoding, der, len))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, BOOL, CertDeleteCertificateFromStore, 4, FALSE, (PCCERT_CONTEXT cert),
                 (cert))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, PCCERT_CONTEXT, CertDuplicateCertificateContext, 4, nullptr,
                 (PCCERT_CONTEXT cert), (cert))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, PCCERT_CONTEXT, CertEnumCertificatesInStore, 8, nullptr,
                 (HCERTSTORE store, PCCERT_CONTEXT prev), (store, prev))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, PCCERT_CONTEXT, CertFindCertificateInStore, 24, nullptr,
                 (HCERTSTORE store, DWORD encoding, DWORD findFlags, DWORD findType, const void* para,
                  PCCERT_CONTEXT prev),
                 (store, encoding, findFlags, findType, para, prev))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, BOOL, CertFreeCertificateContext, 4, FALSE, (PCCERT_CONTEXT cert),
                 (cert))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, BOOL, CertGetCertificateContextProperty, 16, FALSE,
                 (PCCERT_CONTEXT cert, DWORD prop, void* data, DWORD* len), (cert, prop, data, len))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, BOOL, CertSetCertificateContextProperty, 16, FALSE,
                 (PCCERT_CONTEXT cert, DWORD prop, DWORD flags, const void* data), (cert, prop, flags, data))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, DWORD, CertGetNameStringA, 24, 0,
                 (PCCERT_CONTEXT cert, DWORD type, DWORD flags, void* para, LPSTR name, DWORD size),
                 (cert, type, flags, para, name, size))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, DWORD, CertGetNameStringW, 24, 0,
                 (PCCERT_CONTEXT cert, DWORD type, DWORD flags, void* para, LPWSTR name, DWORD size),
                 (cert, type, flags, para, name, size))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, HCERTSTORE, PFXImportCertStore, 12, nullptr,
                 (CRYPT_DATA_BLOB * pfx, LPCWSTR password, DWORD flags), (pfx, password, flags))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, BOOL, PFXIsPFXBlob, 4, FALSE, (CRYPT_DATA_BLOB * pfx), (pfx))
QV_SYSTEM_IMPORT(L"crypt32.dll", g_crypt32, BOOL, CryptAcquireCertificatePrivateKey, 24, FALSE,
                 (PCCERT_CONTEXT cert, DWORD flags, void* para, HCRYPTPROV_OR_NCRYPT_KEY_HANDLE* key, DWORD* spec,
                  BOOL* callerFrees),
                 (cert, flags, para, key, spec, callerFrees))

/* bcrypt.dll: the system random generator of newer Windows. */
QV_SYSTEM_IMPORT(L"bcrypt.dll", g_bcrypt, NTSTATUS, BCryptGenRandom, 16, static_cast<NTSTATUS>(0xC000007AL),
                 (BCRYPT_ALG_HANDLE alg, PUCHAR buf, ULONG len, ULONG flags), (alg, buf, len, flags))
QV_SYSTEM_IMPORT(L"bcrypt.dll", g_bcrypt, NTSTATUS, BCryptOpenAlgorithmProvider, 16,
                 static_cast<NTSTATUS>(0xC000007AL),
                 (BCRYPT_ALG_HANDLE * alg, LPCWSTR id, LPCWSTR impl, ULONG flags), (alg, id, impl, flags))
QV_SYSTEM_IMPORT(L"bcrypt.dll", g_bcrypt, NTSTATUS, BCryptCloseAlgorithmProvider, 8,
                 static_cast<NTSTATUS>(0xC000007AL), (BCRYPT_ALG_HANDLE alg, ULONG flags), (alg, flags))

/* psapi.dll: the process list (on Windows 7 and later it forwards to
 * kernel32's K32 functions, which Vista lacks). */
QV_SYSTEM_IMPORT(L"psapi.dll", g_psapi, BOOL, EnumProcesses, 12, FALSE, (DWORD * ids, DWORD bytes, DWORD* used),
                 (ids, bytes, used))
QV_SYSTEM_IMPORT(L"psapi.dll", g_psapi, BOOL, EnumProcessModules, 16, FALSE,
                 (HANDLE process, HMODULE * modules, DWORD bytes, DWORD* used), (process, modules, bytes, used))
QV_SYSTEM_IMPORT(L"psapi.dll", g_psapi, DWORD, GetModuleFileNameExW, 16, 0,
                 (HANDLE process, HMODULE module, LPWSTR name, DWORD size), (process, module, name, size))

/* wtsapi32.dll: the console session's user. */
QV_SYSTEM_IMPORT(L"wtsapi32.dll", g_wtsapi32, BOOL, WTSQuerySessionInformationA, 20, FALSE,
                 (HANDLE server, DWORD session, WTS_INFO_CLASS info, LPSTR* buf, DWORD* len),
                 (server, session, info, buf, len))
QV_SYSTEM_IMPORT(L"wtsapi32.dll", g_wtsapi32, void, WTSFreeMemory, 4, QV_NOVALUE, (PVOID memory), (memory))
