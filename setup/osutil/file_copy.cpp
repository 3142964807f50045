#include "setup/osutil/file_copy.h"

#include <windows.h>
#include <stdlib.h>
#include <wchar.h>

#include <string>

#include "common/base/error_codes.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/file_version.h"
#include "setup/osutil/process_control.h"
#include "setup/version_parts.h"

namespace {
uint32_t LastErrorOr(uint32_t fallback)
{
    DWORD e = GetLastError();
    return e ? e : fallback;
}

bool Exists(const wchar_t* p)
{
    return GetFileAttributesW(p) != INVALID_FILE_ATTRIBUTES;
}

bool IsExe(const wchar_t* path)
{
    wchar_t ext[_MAX_EXT] = {0};
    _wsplitpath(path, nullptr, nullptr, nullptr, ext);
    return _wcsicmp(ext, L".exe") == 0;
}

/* Both names reach the same file (by volume and file index, so links,
 * short names and case all count): replacing it would delete the source. */
bool SameFile(const wchar_t* a, const wchar_t* b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    HANDLE ha = CreateFileW(a, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (ha == INVALID_HANDLE_VALUE)
        return false;
    HANDLE hb = CreateFileW(b, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    bool same = false;
    if (hb != INVALID_HANDLE_VALUE) {
        same = GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib) &&
               ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
               ia.nFileIndexLow == ib.nFileIndexLow;
        CloseHandle(hb);
    }
    CloseHandle(ha);
    return same;
}

/* The full path, with "\" at the end, in upper case: for the
 * destination-inside-source test. */
std::wstring FullFolderKey(const std::wstring& path)
{
    wchar_t full[MAX_PATH];
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    std::wstring k = n && n < MAX_PATH ? std::wstring(full, n) : path;
    if (k.empty() || k.back() != L'\\')
        k += L'\\';
    CharUpperBuffW(&k[0], (DWORD)k.size());
    return k;
}
}

MultiCodeString NormalizeDirPath(const wchar_t* path)
{
    MultiCodeString p(path ? path : L"");
    p.AppendWide(L"\\");
    p.ReplaceAll(L"\\\\", L"\\");
    p.ReplaceAll(L"/", L"\\");
    return p;
}

uint32_t CopyFileReplacing(const wchar_t* source, const wchar_t* destination, int compare, int* deferred)
{
    if (deferred)
        *deferred = 0;
    if (!source || !*source || !destination || !*destination)
        return CL_ERR_INVALID_PARAM;
    if (!Exists(source))
        return ERROR_FILE_NOT_FOUND;
    if (IsDirectoryPath(source) || IsDirectoryPath(destination))
        return CL_ERR_INVALID_PARAM;

    if (Exists(destination)) {
        if (SameFile(source, destination))
            return 0;
        if (compare == 1) {
            VersionParts s, d;
            if (GetFileVersionParts(source, &s) == 0 && GetFileVersionParts(destination, &d) == 0 &&
                CompareVersion(s, d) < 0)
                return 0; /* the installed file is newer: keep it */
        }
        SetFileAttributesW(destination, FILE_ATTRIBUTE_NORMAL);
        if (IsExe(destination))
            KillProcessByPath(destination);
        DeleteFileOrDefer(destination, deferred);
    }

    if (Exists(destination)) {
        /* Still there: it could not be deleted nor moved to a temporary
         * file. A free aside name; one that does not fit is an error, never
         * a cut name that would be the same for every n. */
        std::wstring aside;
        for (int n = 1; aside.empty(); ++n) {
            std::wstring name = std::wstring(destination) + L"_Discard_" + std::to_wstring(n);
            if (name.size() >= MAX_PATH)
                return ERROR_FILENAME_EXCED_RANGE;
            if (!Exists(name.c_str()))
                aside = name;
        }
        if (_wrename(destination, aside.c_str()) == 0) {
            MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
            return CopyFileW(source, destination, FALSE) ? 0 : LastErrorOr(CL_ERR_FAILED);
        }
        /* Not even renamable: the new copy waits under the aside name and
         * takes the old one's place at the restart, after the old one is
         * deleted (the system keeps the order of these entries). */
        if (!CopyFileW(source, aside.c_str(), FALSE) ||
            !MoveFileExW(destination, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ||
            !MoveFileExW(aside.c_str(), destination, MOVEFILE_DELAY_UNTIL_REBOOT))
            return LastErrorOr(CL_ERR_FAILED);
        return 0;
    }
    return CopyFileW(source, destination, FALSE) ? 0 : LastErrorOr(CL_ERR_FAILED);
}

uint32_t CopyDirTree(const wchar_t* source, const wchar_t* destination)
{
    if (!source || !*source || !destination || !*destination)
        return CL_ERR_INVALID_PARAM;
    if (!Exists(source))
        return ERROR_FILE_NOT_FOUND;
    if (!IsDirectoryPath(source))
        return CL_ERR_INVALID_PARAM;
    std::wstring src = NormalizeDirPath(source).GetWide();
    std::wstring dst = NormalizeDirPath(destination).GetWide();
    if (FullFolderKey(dst).rfind(FullFolderKey(src), 0) == 0)
        return CL_ERR_INVALID_PARAM;
    std::wstring pattern = src + L"*";
    if (pattern.size() >= MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return LastErrorOr(CL_ERR_FAILED);
    uint32_t result = 0;
    do {
        if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L".."))
            continue;
        std::wstring s = src + fd.cFileName, d = dst + fd.cFileName;
        bool folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (s.size() >= MAX_PATH || d.size() + (folder ? 1 : 0) >= MAX_PATH) {
            result = ERROR_FILENAME_EXCED_RANGE;
        } else if (folder && (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            result = ERROR_CANT_RESOLVE_FILENAME; /* a folder link may lead back up */
        } else if (folder) {
            result = CreateDirTree((d + L"\\").c_str());
            if (result == 0)
                result = CopyDirTree(s.c_str(), d.c_str());
        } else {
            result = CopyFileReplacing(s.c_str(), d.c_str(), 0, nullptr);
        }
    } while (result == 0 && FindNextFileW(h, &fd));
    FindClose(h);
    return result;
}
