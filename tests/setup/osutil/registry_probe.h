/* Reading and cleaning the registry in a named view with the system's own
 * calls, to check the registry helpers independently of them. View 64 and
 * 32 name KEY_WOW64_64KEY and KEY_WOW64_32KEY (both ignored on 32-bit
 * Windows, where there is one view). */
#ifndef TESTS_SETUP_OSUTIL_REGISTRY_PROBE_H
#define TESTS_SETUP_OSUTIL_REGISTRY_PROBE_H

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/base/os_wow64.h"

inline REGSAM ProbeView(int view)
{
    return view == 64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

/* A key path of the test's own below HKLM\SOFTWARE (or another root). */
inline std::wstring ProbeKey(const char* name)
{
    return std::wstring(L"SOFTWARE\\QvRegTest_") + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::wstring(name, name + strlen(name));
}

/* The key of the running test. */
inline std::wstring ProbeTestKey()
{
    return ProbeKey(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

inline bool ProbeKeyExists(HKEY root, const std::wstring& path, int view)
{
    HKEY k;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | ProbeView(view), &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

struct ProbeValue {
    LONG rc = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

inline ProbeValue ProbeRead(HKEY root, const std::wstring& path, const wchar_t* name, int view)
{
    ProbeValue v;
    HKEY k;
    v.rc = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | ProbeView(view), &k);
    if (v.rc != ERROR_SUCCESS)
        return v;
    DWORD size = 0;
    v.rc = RegQueryValueExW(k, name, nullptr, &v.type, nullptr, &size);
    if (v.rc == ERROR_SUCCESS) {
        v.data.resize(size);
        v.rc = RegQueryValueExW(k, name, nullptr, &v.type, v.data.data(), &size);
        v.data.resize(size);
    }
    RegCloseKey(k);
    return v;
}

inline void ProbeWrite(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data,
                       DWORD size, int view)
{
    HKEY k;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | ProbeView(view), nullptr, &k,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(k);
}

inline void ProbeWriteString(HKEY root, const std::wstring& path, const wchar_t* name, const wchar_t* text,
                             int view)
{
    ProbeWrite(root, path, name, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)), view);
}

/* Deletes the key tree in both views. */
inline void ProbeDeleteTree(HKEY root, const std::wstring& path)
{
    for (int view : {64, 32}) {
        size_t slash = path.rfind(L'\\');
        std::wstring parent = slash == std::wstring::npos ? L"" : path.substr(0, slash);
        std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
        HKEY k;
        if (RegOpenKeyExW(root, parent.c_str(), 0, KEY_ALL_ACCESS | ProbeView(view), &k) == ERROR_SUCCESS) {
            RegDeleteTreeW(k, name.c_str());
            RegCloseKey(k);
        }
    }
}

/* Where a 32-bit-view key under HKLM\SOFTWARE shows in the 64-bit view. */
inline std::wstring ProbeWow64Path(const std::wstring& softwarePath)
{
    return L"SOFTWARE\\Wow6432Node" + softwarePath.substr(wcslen(L"SOFTWARE"));
}

/* A registry script file in a folder of its own whose name has blanks; the
 * bytes are written as given. Removed with the folder by the destructor. */
class ProbeRegFile {
public:
    ProbeRegFile(const wchar_t* stem, const wchar_t* fileName, const void* bytes, DWORD size)
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_folder = std::wstring(temp) + stem + L" " + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_folder.c_str(), nullptr);
        m_file = m_folder + L"\\" + fileName;
        HANDLE h = CreateFileW(m_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(h, bytes, size, &written, nullptr);
        CloseHandle(h);
    }
    ~ProbeRegFile()
    {
        DeleteFileW(m_file.c_str());
        RemoveDirectoryW(m_folder.c_str());
    }
    std::wstring m_folder, m_file;
};

#endif
