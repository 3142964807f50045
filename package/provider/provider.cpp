// QvProvider.dll: the key's provider library. For the installer it is a COM
// in-process server: DllRegisterServer writes its class under
// HKEY_CLASSES_ROOT\CLSID, DllUnregisterServer removes it.
#include <windows.h>

#include <string>

namespace {
const wchar_t kClsidKey[] = L"CLSID\\{9D4C2B71-6E3A-4F0B-9C15-2A7E8B0D4F36}";
const wchar_t kName[] = L"Tamsin Security Key Provider";
// Set when the DLL attaches to a process and read by DllRegisterServer. With a null handle
// GetModuleFileNameW would give the path of the host program instead of this DLL.
HMODULE g_module;

LONG SetText(HKEY key, const wchar_t* name, const wchar_t* text)
{
    // The size is in bytes and includes the terminating null, as REG_SZ data requires: a text of
    // two characters is stored as (2 + 1) * 2 = 6 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
}
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    // 0 means failure and MAX_PATH means the path was cut, so a shortened path is never
    // registered.
    if (!n || n >= MAX_PATH)
        return E_FAIL;
    HKEY cls = nullptr, inproc = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, kClsidKey, 0, nullptr, 0, KEY_WRITE, nullptr, &cls, nullptr);
    if (rc == ERROR_SUCCESS) {
        // A null value name writes the key's default value.
        rc = SetText(cls, nullptr, kName);
        if (rc == ERROR_SUCCESS)
            rc = RegCreateKeyExW(cls, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &inproc, nullptr);
        if (rc == ERROR_SUCCESS) {
            rc = SetText(inproc, nullptr, path);
            if (rc == ERROR_SUCCESS)
                rc = SetText(inproc, L"ThreadingModel", L"Both");
            RegCloseKey(inproc);
        }
        RegCloseKey(cls);
    }
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer()
{
    // RegDeleteKeyW refuses a key that has subkeys, so InprocServer32 goes first. Only the
    // parent's deletion decides the result.
    RegDeleteKeyW(HKEY_CLASSES_ROOT, (std::wstring(kClsidKey) + L"\\InprocServer32").c_str());
    LONG rc = RegDeleteKeyW(HKEY_CLASSES_ROOT, kClsidKey);
    // A class key already gone counts as success, so unregistering twice succeeds.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(rc);
}

// The provider's own entry: the version its key driver talks to.
extern "C" __declspec(dllexport) DWORD __stdcall QvProviderVersion()
{
    return 0x02010007;
}
