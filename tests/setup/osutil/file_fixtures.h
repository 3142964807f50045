/* Small helpers of the file helper tests: texts in files, the system's list
 * of operations left for the next restart, and the restart itself. */
#ifndef TESTS_SETUP_OSUTIL_FILE_FIXTURES_H
#define TESTS_SETUP_OSUTIL_FILE_FIXTURES_H

#include <windows.h>

#include <string>
#include <vector>

#include "tests/common/base/temp_folder.h"

inline bool Put(const std::wstring& path, const std::string& text)
{
    return Spill(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::string Text(const std::wstring& path)
{
    std::vector<uint8_t> b = Slurp(path);
    return std::string(b.begin(), b.end());
}

inline bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

/* A handle that keeps others from deleting or renaming the file. */
inline HANDLE HoldWithoutShareDelete(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

/* The sources of PendingFileRenameOperations, as the system stores them
 * ("\??\" + path), upper-cased. */
inline std::vector<std::wstring> PendingSources()
{
    std::vector<std::wstring> out;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return out;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        size) {
        std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, 0);
        if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, (BYTE*)buf.data(), &size) ==
            ERROR_SUCCESS) {
            /* Pairs of source and target (empty: delete), split by size:
             * an empty target makes a double terminator inside. */
            std::vector<std::wstring> parts(1);
            for (size_t i = 0; i < size / sizeof(wchar_t); ++i) {
                if (buf[i])
                    parts.back() += buf[i];
                else
                    parts.emplace_back();
            }
            for (size_t i = 0; i + 1 < parts.size(); i += 2) {
                std::wstring src = parts[i];
                CharUpperBuffW(&src[0], (DWORD)src.size());
                out.push_back(src);
            }
        }
    }
    RegCloseKey(key);
    return out;
}

inline bool IsPending(const std::wstring& path)
{
    std::wstring want = L"\\??\\" + path;
    CharUpperBuffW(&want[0], (DWORD)want.size());
    for (const std::wstring& s : PendingSources())
        if (s == want)
            return true;
    return false;
}

/* The files of folder matching pattern (e.g. "_@*.tmp"), upper-cased. */
inline std::vector<std::wstring> Matching(const std::wstring& folder, const wchar_t* pattern)
{
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\" + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do
        out.push_back(fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return out;
}

/* The next restart as the system does it: wineboot carries out the pending
 * renames and deletions in order. Only in a prefix of the test's own. */
inline bool SimulateRestart()
{
    wchar_t cmd[] = L"C:\\windows\\system32\\wineboot.exe -r";
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    WaitForSingleObject(pi.hProcess, 120000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

#endif
