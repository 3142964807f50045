/*
 * Tests paths by their attributes and creates empty files and whole folder chains. Overloads on
 * the character type wrap the Windows calls, so each template serves both the ANSI and the wide
 * form. The path maker works on a local copy, creates each missing folder from left to right, and
 * hands a missing last component to the folder or the empty-file maker.
 */
#include "common/base/file_make.h"

#include <windows.h>

#include "common/base/bounded_strings.h"
#include "common/base/os_error.h"

namespace {
DWORD Attributes(const char* path) { return GetFileAttributesA(path); }
DWORD Attributes(const wchar_t* path) { return GetFileAttributesW(path); }
BOOL MakeFolder(const char* path) { return CreateDirectoryA(path, nullptr); }
BOOL MakeFolder(const wchar_t* path) { return CreateDirectoryW(path, nullptr); }
// CREATE_NEW fails when the name is taken, so an existing file is never emptied.
HANDLE MakeFile(const char* path)
{
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}
HANDLE MakeFile(const wchar_t* path)
{
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}
uint32_t Length(const char* s, uint32_t count) { return StrLengthBoundedA(s, count); }
uint32_t Length(const wchar_t* s, uint32_t count) { return StrLengthBoundedW(s, count); }

template <typename C>
int ExistsT(const C* path)
{
    return path && Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

// *isFolder is written only on success; after an error it keeps the caller's value.
template <typename C>
ClErrorCode IsFolderT(const C* path, int* isFolder)
{
    if (!path || !path[0] || !isFolder)
        return CL_ERR_INVALID_PARAM;
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES)
        return CL_ERR_INVALID_PARAM;
    *isFolder = (a & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    return CL_OK;
}

template <typename C>
ClErrorCode CreateEmptyT(const C* path)
{
    if (!path)
        return CL_ERR_INVALID_PARAM;
    HANDLE h = MakeFile(path);
    if (h == INVALID_HANDLE_VALUE)
        return OsLastError();
    CloseHandle(h);
    return CL_OK;
}

/* The path maker of both forms; narrow decides the char form's extras. */
template <typename C>
ClErrorCode MakePathT(const C* path, bool wantFolder, bool narrow)
{
    if (!path)
        return CL_ERR_INVALID_PARAM;
    // Measuring up to one character past the limit is enough to tell 260, which fits buf with its
    // NUL, from anything longer.
    const uint32_t n = Length(path, FILE_MAKE_PATH_MAX + 1);
    /* A cut path would make another path than the one asked for. */
    if (n > FILE_MAKE_PATH_MAX)
        return CL_ERR_BAD_LENGTH;
    C buf[FILE_MAKE_PATH_MAX + 1];
    // Runs to n inclusive so that the NUL is copied too.
    for (uint32_t i = 0; i <= n; ++i)
        buf[i] = (narrow && path[i] == '/') ? C('\\') : path[i];
    // Cutting at a leading '\' would leave an empty path to test and create, so the char form
    // starts after it.
    const uint32_t start = (narrow && buf[0] == '\\') ? 1 : 0;
    for (uint32_t i = start; i < n; ++i) {
        if (buf[i] != '\\')
            continue;
        // Ends the text at this separator for a moment: "C:\a\b\f.txt" is tested as "C:", "C:\a"
        // and "C:\a\b" in turn. The separator must go back before the next round.
        buf[i] = 0;
        const bool missing = Attributes(buf) == INVALID_FILE_ATTRIBUTES;
        if (missing && !MakeFolder(buf))
            return OsLastError();
        buf[i] = '\\';
    }
    // A path ending in '\' had its last folder made by the loop, so it is found here.
    const DWORD a = Attributes(buf);
    if (a != INVALID_FILE_ATTRIBUTES) {
        if (wantFolder && !(a & FILE_ATTRIBUTE_DIRECTORY))
            return ERROR_ALREADY_EXISTS;
        return CL_OK;
    }
    if (wantFolder)
        return MakeFolder(buf) ? CL_OK : OsLastError();
    return CreateEmptyT(buf);
}
}

int FileExistsW(const wchar_t* path) { return ExistsT(path); }

ClErrorCode FileIsFolderA(const char* path, int* isFolder) { return IsFolderT(path, isFolder); }
ClErrorCode FileIsFolderW(const wchar_t* path, int* isFolder) { return IsFolderT(path, isFolder); }

ClErrorCode FileCreateEmptyA(const char* path) { return CreateEmptyT(path); }
ClErrorCode FileCreateEmptyW(const wchar_t* path) { return CreateEmptyT(path); }

ClErrorCode FileMakePathA(const char* path, int folder)
{
    return MakePathT(path, folder != 0, true);
}

ClErrorCode FileMakePathW(const wchar_t* path, int folder)
{
    // Folder 2, for example, asks for a file here but for a folder in the char form.
    return MakePathT(path, folder == 1, false);
}
