#include "setup/osutil/dir_tree.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/base/error_codes.h"
#include "setup/osutil/deferred_files.h"
#include "setup/osutil/known_contents.h"
#include "setup/osutil/last_error.h"
#include "setup/osutil/parallel_jobs.h"

namespace {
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
    if (!IsDirectoryPath(path) || !DeferredFilesIn(path).empty())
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
    ForgetFileContents(path);
    DropDeferredFile(path);  /* deleted before it was ever written */
    DWORD attr = GetFileAttributesW(path);
    if (attr == INVALID_FILE_ATTRIBUTES)
        return 0;
    if (attr & FILE_ATTRIBUTE_DIRECTORY) {
        /* A link to a folder is removed itself; a real folder is not a file. */
        if (!(attr & FILE_ATTRIBUTE_REPARSE_POINT))
            return CL_ERR_INVALID_PARAM;
        return RemoveDirectoryW(path) ? 0 : LastErrorOr(CL_ERR_FAILED);
    }
    /* Only a read-only file needs its attributes cleared before it can be
     * deleted; for any other the first try goes straight to the deletion. */
    if (!(attr & FILE_ATTRIBUTE_READONLY) && DeleteFileW(path))
        return 0;
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path))
        return 0;

    /* In use: move it aside on its own volume (a move across volumes would
     * be a copy) and let the restart delete it. The restart list is read
     * and rewritten: one deletion at a time. */
    SerializedStep serialized;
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

namespace {
struct DeleteWalk {
    std::vector<std::wstring> files;    // files and folder links, removed themselves
    std::vector<std::wstring> folders;  // real folders, each after everything below it
};

/* Lists what lies below the folder p (no trailing "\"), in the order the
 * system lists it. The result is that of p's own listing: a listing that
 * fails or a child path that does not fit; deeper levels' troubles are
 * left to their own folders. */
uint32_t WalkForDelete(const std::wstring& p, DeleteWalk& walk)
{
    uint32_t result = 0;
    std::wstring pattern = p + L"\\*";
    WIN32_FIND_DATAW fd;
    HANDLE h = pattern.size() < MAX_PATH ? FindFirstFileW(pattern.c_str(), &fd) : INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE)
        return pattern.size() < MAX_PATH ? LastErrorOr(CL_ERR_FAILED) : ERROR_FILENAME_EXCED_RANGE;
    do {
        if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L".."))
            continue;
        std::wstring child = p + L"\\" + fd.cFileName;
        if (child.size() >= MAX_PATH) {
            result = ERROR_FILENAME_EXCED_RANGE; /* never a cut, other path */
            continue;
        }
        if (IsTree(fd.dwFileAttributes)) {
            WalkForDelete(child, walk);
            walk.folders.push_back(child);
        } else {
            walk.files.push_back(child);
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return result;
}

/* Removes a folder whose entries are gone, or has it removed at the next
 * restart; 0 or the error of that scheduling. */
uint32_t RemoveFolder(const std::wstring& p)
{
    SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (RemoveDirectoryW(p.c_str()))
        return 0;
    SerializedStep serialized;
    return MoveFileExW(p.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? 0 : LastErrorOr(CL_ERR_FAILED);
}
}

uint32_t DeleteDirTree(const wchar_t* path, int* deferred)
{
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
    ForgetAllFileContents();
    DropDeferredFilesUnder(p.c_str());
    DWORD attr = GetFileAttributesW(p.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES)
        return 0;

    /* A junction or symbolic link is removed itself: an elevated delete
     * must never reach the folder it points to. The walk lists everything
     * first; the files, independent of each other, are deleted by a few
     * threads, then the folders bottom-up, so that each folder's restart
     * entry, when it needs one, comes after those of the files inside it. */
    DeleteWalk walk;
    if (IsTree(attr))
        result = WalkForDelete(p, walk);
    std::atomic<bool> collected(false);
    RunParallelJobs(walk.files.size(), [&](size_t i) -> uint32_t {
        int d = 0;
        DeleteFileOrDefer(walk.files[i].c_str(), &d);  /* results not used: delete all it can */
        if (d)
            collected.store(true);
        return 0;
    });
    for (const std::wstring& folder : walk.folders)
        RemoveFolder(folder);
    uint32_t own = RemoveFolder(p);
    if (own)
        result = own;
    if (deferred)
        *deferred = collected.load() ? 1 : 0;
    return result;
}
