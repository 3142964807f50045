/*
 * Prepares the destination folder, then copies the source into it depth first. CopyTree checks
 * both paths, MakeFolders creates the missing folders from the outermost one inwards, and
 * CopyFolder lists one folder at a time and calls itself for subfolders. A result of 0 means
 * success, and the first non-zero Windows error ends the loops and recursion above it.
 */
#include "bench/tree_copy.h"

#include <windows.h>

#include <string>

static uint32_t MakeFolders(const std::wstring& path)
{
    if (CreateDirectoryW(path.c_str(), NULL))
        return 0;
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS)
        return (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) ? 0 : error;
    if (error != ERROR_PATH_NOT_FOUND)
        return error;
    size_t cut = path.find_last_of(L'\\');
    // For "C:\a" the cut is 2, so the recursion stops before it tries to create the bare drive
    // "C:".
    if (cut == std::wstring::npos || cut < 3)
        return error;
    uint32_t parent = MakeFolders(path.substr(0, cut));
    if (parent != 0)
        return parent;
    return CreateDirectoryW(path.c_str(), NULL) ? 0 : GetLastError();
}

static uint32_t CopyFolder(const std::wstring& source, const std::wstring& destination)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((source + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError();
    uint32_t result = 0;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::wstring from = source + L"\\" + name, to = destination + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!CreateDirectoryW(to.c_str(), NULL) && GetLastError() != ERROR_ALREADY_EXISTS)
                result = GetLastError();
            else
                result = CopyFolder(from, to);
        } else if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) {
            result = GetLastError();
        }
    } while (result == 0 && FindNextFileW(find, &found));
    // A zero result here means that FindNextFileW ended the loop, so its error tells a finished
    // listing from a broken one. Read it before FindClose, which may change the last error.
    if (result == 0 && GetLastError() != ERROR_NO_MORE_FILES)
        result = GetLastError();
    FindClose(find);
    return result;
}

uint32_t CopyTree(const wchar_t* source, const wchar_t* destination)
{
    if (source == NULL || destination == NULL || source[0] == 0 || destination[0] == 0)
        return ERROR_INVALID_PARAMETER;
    DWORD attributes = GetFileAttributesW(source);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    uint32_t result = MakeFolders(destination);
    return result != 0 ? result : CopyFolder(source, destination);
}
