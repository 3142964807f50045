#include "setup/osutil/dir_tree.h"

#include <windows.h>

#include <string>

#include "common/base/error_codes.h"

namespace {
uint32_t LastErrorOr(uint32_t fallback)
{
    DWORD e = GetLastError();
    return e ? e : fallback;
}

/* Length of the part of a path that is no folder of its own: "C:\",
 * "\\server\share\", "\\?\C:\". */
size_t RootLength(const std::wstring& p)
{
    size_t start = p.compare(0, 4, L"\\\\?\\") == 0 ? 4 : 0;
    if (p.size() >= start + 2 && p[start + 1] == L':')
        return p.size() > start + 2 && p[start + 2] == L'\\' ? start + 3 : start + 2;
    if (start == 0 && p.compare(0, 2, L"\\\\") == 0) {
        size_t server = p.find(L'\\', 2);
        if (server == std::wstring::npos)
            return p.size();
        size_t share = p.find(L'\\', server + 1);
        return share == std::wstring::npos ? p.size() : share + 1;
    }
    return p.compare(0, 1, L"\\") == 0 ? 1 : 0;
}

bool IsTree(DWORD attr)
{
    return (attr & FILE_ATTRIBUTE_DIRECTORY) && !(attr & FILE_ATTRIBUTE_REPARSE_POINT);
}
}

uint32_t CreateDirTree(const wchar_t* path)
{
    if (!path)
        return CL_ERR_INVALID_PARAM;
    std::wstring p(path);
    for (auto& c : p)
        if (c == L'/')
            c = L'\\';
    if (p.size() < 3)
        return CL_ERR_INVALID_PARAM;

    if (p.back() != L'\\') {
        /* Only the last component can be a file name: folders such as
         * "App 1.2" or a user "john.doe" higher up are folders. */
        size_t slash = p.rfind(L'\\');
        std::wstring last = slash == std::wstring::npos ? p : p.substr(slash + 1);
        if (last.find(L'.') != std::wstring::npos && slash != std::wstring::npos)
            p.erase(slash + 1);
        else
            p += L'\\';
    }
    for (size_t i = RootLength(p); i < p.size(); ++i) {
        if (p[i] != L'\\')
            continue;
        std::wstring folder = p.substr(0, i);
        if (folder.empty() || folder.back() == L'\\')
            continue;
        DWORD attr = GetFileAttributesW(folder.c_str());
        if (attr != INVALID_FILE_ATTRIBUTES) {
            if (!(attr & FILE_ATTRIBUTE_DIRECTORY))
                return ERROR_ALREADY_EXISTS;
            continue;
        }
        if (!CreateDirectoryW(folder.c_str(), nullptr)) {
            DWORD e = GetLastError();
            if (e == ERROR_ALREADY_EXISTS && IsDirectoryPath(folder.c_str()))
                continue; /* made by someone else meanwhile */
            return e ? e : CL_ERR_FAILED;
        }
    }
    return 0;
}

int IsDirectoryPath(const wchar_t* path)
{
    if (!path)
        return 0;
    DWORD attr = GetFileAttributesW(path);
    if (attr == INVALID_FILE_ATTRIBUTES)
        return 0;
    return (attr & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int PathExists(const wchar_t* path)
{
    return path && *path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

int IsEmptyDirectory(const wchar_t* path)
{
    if (!IsDirectoryPath(path))
        return 0;
    std::wstring pattern(path);
    if (pattern.back() != L'\\' && pattern.back() != L'/')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int empty = 1;
    do {
        if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L".."))
            empty = 0;
    } while (empty && FindNextFileW(h, &fd));
    FindClose(h);
    return empty;
}

int IsReparsePointPath(const wchar_t* path)
{
    if (!path)
        return 0;
    DWORD attr = GetFileAttributesW(path);
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT) ? 1 : 0;
}

uint32_t DeleteFileOrDefer(const wchar_t* path, int* deferred)
{
    if (deferred)
        *deferred = 0;
    if (!path || wcslen(path) < 4)
        return CL_ERR_INVALID_PARAM;
    DWORD attr = GetFileAttributesW(path);
    if (attr == INVALID_FILE_ATTRIBUTES)
        return 0;
    if (attr & FILE_ATTRIBUTE_DIRECTORY) {
        /* A link to a folder is removed itself; a real folder is not a file. */
        if (!(attr & FILE_ATTRIBUTE_REPARSE_POINT))
            return CL_ERR_INVALID_PARAM;
        return RemoveDirectoryW(path) ? 0 : LastErrorOr(CL_ERR_FAILED);
    }
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path))
        return 0;

    /* In use: move it aside on its own volume (a move across volumes would
     * be a copy) and let the restart delete it. */
    std::wstring p(path);
    std::wstring folder;
    if (p.size() >= 2 && p[1] == L':') {
        wchar_t windows[MAX_PATH] = {0};
        UINT wl = GetSystemWindowsDirectoryW(windows, MAX_PATH);
        if (wl && wl < MAX_PATH && towupper(windows[0]) == towupper(p[0]))
            folder = std::wstring(windows) + L"\\TEMP\\";
        else
            folder = p.substr(0, 2) + L"\\";
    } else {
        /* No drive letter (a UNC path): the file's own folder is on its volume. */
        size_t slash = p.rfind(L'\\');
        if (slash == std::wstring::npos || slash == 0)
            return CL_ERR_INVALID_PARAM;
        folder = p.substr(0, slash + 1);
    }
    wchar_t temp[MAX_PATH];
    if (!GetTempFileNameW(folder.c_str(), L"_@", 0, temp))
        return LastErrorOr(CL_ERR_FAILED);
    if (!MoveFileExW(path, temp, MOVEFILE_REPLACE_EXISTING)) {
        if (!DeleteFileW(temp) || !MoveFileExW(path, temp, MOVEFILE_DELAY_UNTIL_REBOOT))
            return LastErrorOr(CL_ERR_FAILED);
    }
    if (!MoveFileExW(temp, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        return LastErrorOr(CL_ERR_FAILED);
    if (deferred)
        *deferred = 1;
    return 0;
}

uint32_t DeleteDirTree(const wchar_t* path, int* deferred)
{
    int collected = 0;
    uint32_t result = 0;
    if (deferred)
        *deferred = 0;
    if (!path || !*path)
        return CL_ERR_INVALID_PARAM;
    std::wstring p(path);
    for (auto& c : p)
        if (c == L'/')
            c = L'\\';
    while (p.size() > RootLength(p) && p.back() == L'\\')
        p.pop_back();
    /* A root left by an empty script variable ("\", "C:\") must never take
     * the whole volume with it. */
    if (RootLength(p) >= p.size())
        return CL_ERR_INVALID_PARAM;
    DWORD attr = GetFileAttributesW(p.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES)
        return 0;

    /* A junction or symbolic link is removed itself: an elevated delete
     * must never reach the folder it points to. */
    if (IsTree(attr)) {
        std::wstring pattern = p + L"\\*";
        WIN32_FIND_DATAW fd;
        HANDLE h = pattern.size() < MAX_PATH ? FindFirstFileW(pattern.c_str(), &fd) : INVALID_HANDLE_VALUE;
        if (h == INVALID_HANDLE_VALUE) {
            result = pattern.size() < MAX_PATH ? LastErrorOr(CL_ERR_FAILED) : ERROR_FILENAME_EXCED_RANGE;
        } else {
            do {
                if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L".."))
                    continue;
                std::wstring child = p + L"\\" + fd.cFileName;
                if (child.size() >= MAX_PATH) {
                    result = ERROR_FILENAME_EXCED_RANGE; /* never a cut, other path */
                    continue;
                }
                int d = 0;
                if (IsTree(fd.dwFileAttributes))
                    DeleteDirTree(child.c_str(), &d);
                else
                    DeleteFileOrDefer(child.c_str(), &d);
                if (d)
                    collected = 1;
            } while (FindNextFileW(h, &fd));
            FindClose(h);
        }
    }
    SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!RemoveDirectoryW(p.c_str())) {
        if (!MoveFileExW(p.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
            result = LastErrorOr(CL_ERR_FAILED);
    }
    if (deferred)
        *deferred = collected;
    return result;
}
