/* Runs a copy of the test program itself as a child under a name of its own,
 * so a per-program Wine setting or a changed environment applies to that
 * child alone. The child is told by "--probe WHAT" to answer one fact as
 * its exit code (see ProbeMain). */
#ifndef TESTS_COMMON_BASE_SELF_PROBE_H
#define TESTS_COMMON_BASE_SELF_PROBE_H

#include <windows.h>

#include <string>

struct ProbeOptions {
    const wchar_t* wineVersion = nullptr; /* AppDefaults\<copy>\Version */
    const wchar_t* lang = nullptr;        /* LANG and LC_ALL for the child */
};

inline std::wstring ProbeEnv(const wchar_t* name)
{
    wchar_t buf[512];
    DWORD n = GetEnvironmentVariableW(name, buf, 512);
    return (n && n < 512) ? std::wstring(buf, n) : std::wstring();
}

/* Exit code of the child, or 0xDEADBEEF when it could not be run. */
inline DWORD RunProbe(const wchar_t* what, const ProbeOptions& opt = ProbeOptions())
{
    static int counter;
    wchar_t self[MAX_PATH], temp[MAX_PATH], name[64];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    GetTempPathW(MAX_PATH, temp);
    wsprintfW(name, L"qvprobe_%lu_%d.exe", GetCurrentProcessId(), ++counter);
    std::wstring copy = std::wstring(temp) + name;
    if (!CopyFileW(self, copy.c_str(), FALSE))
        return 0xDEADBEEF;
    std::wstring key = std::wstring(L"Software\\Wine\\AppDefaults\\") + name;
    if (opt.wineVersion) {
        HKEY k;
        RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
        RegSetValueExW(k, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(opt.wineVersion),
                       static_cast<DWORD>((wcslen(opt.wineVersion) + 1) * sizeof(wchar_t)));
        RegCloseKey(k);
    }
    std::wstring oldLang = ProbeEnv(L"LANG"), oldAll = ProbeEnv(L"LC_ALL");
    if (opt.lang) {
        SetEnvironmentVariableW(L"LANG", opt.lang);
        SetEnvironmentVariableW(L"LC_ALL", opt.lang);
    }
    std::wstring cmd = L"\"" + copy + L"\" --probe " + what;
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    DWORD code = 0xDEADBEEF;
    if (CreateProcessW(copy.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    if (opt.lang) {
        SetEnvironmentVariableW(L"LANG", oldLang.empty() ? nullptr : oldLang.c_str());
        SetEnvironmentVariableW(L"LC_ALL", oldAll.empty() ? nullptr : oldAll.c_str());
    }
    if (opt.wineVersion)
        RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    DeleteFileW(copy.c_str());
    return code;
}

#endif
