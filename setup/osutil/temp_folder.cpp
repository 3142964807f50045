/*
 * Finds an existing temporary folder and makes up random names in a given folder.
 * CreateUniqueFolder and UniqueFileName both draw a number from g_random, build the path with
 * Format and try again when the name is taken, up to 64 times. The first creates what it names,
 * the second only looks.
 */
#include "setup/osutil/temp_folder.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <stdio.h>

#include "common/base/error_codes.h"
#include "common/crypto/rand_pool.h"

namespace {
uint32_t DefaultRandom()
{
    uint32_t n = 0;
    // When the random pool gives nothing, the clock and process id stand in, so that a name can
    // still be tried.
    if (RandBytes(&n, sizeof n) != 0)
        n = GetTickCount() ^ (GetCurrentProcessId() << 16);
    return n;
}
TempNameRandomFn g_random = DefaultRandom;

bool Exists(const std::wstring& p) { return !p.empty() && PathFileExistsW(p.c_str()); }

std::wstring WithSlash(std::wstring p)
{
    if (!p.empty() && p.back() != L'\\')
        p += L'\\';
    return p;
}

// Empty when the name or the path is too long. A path has at most 258 characters, so the backslash
// that CreateUniqueFolder appends still fits in MAX_PATH with the terminator.
std::wstring Format(const std::wstring& parent, const wchar_t* format, uint32_t n)
{
    wchar_t name[64];
    int len = _snwprintf(name, 63, format, n);
    if (len < 0 || len >= 63)
        return std::wstring();
    name[len] = 0;
    std::wstring p = parent + name;
    return p.size() < MAX_PATH - 1 ? p : std::wstring();
}
}

void SetTempNameRandom(TempNameRandomFn fn) { g_random = fn ? fn : DefaultRandom; }

std::wstring FindTempFolder()
{
    wchar_t buf[520];
    DWORD n = GetTempPathW(520, buf);
    std::wstring temp = (n && n < 520) ? std::wstring(buf, n) : std::wstring();
    if (Exists(temp))
        return WithSlash(temp);
    // The path may be in short 8.3 form, so its long form gets a second chance before other
    // folders are tried.
    if (!temp.empty()) {
        n = GetLongPathNameW(temp.c_str(), buf, 520);
        if (n && n < 520 && Exists(buf))
            return WithSlash(buf);
    }
    std::wstring windows;
    n = GetWindowsDirectoryW(buf, 520);
    if (n && n < 520)
        windows = buf;
    if (Exists(windows) && Exists(windows + L"\\Temp\\"))
        return windows + L"\\Temp\\";
    if (SHGetSpecialFolderPathW(nullptr, buf, CSIDL_COMMON_APPDATA, FALSE) && Exists(buf))
        return WithSlash(buf);
    if (Exists(windows))
        return WithSlash(windows);
    return std::wstring();
}

// CreateDirectoryW tests and creates in one step, so success proves that the folder is new. Only
// ERROR_ALREADY_EXISTS leads to another number; other errors would come back for any name.
std::wstring CreateUniqueFolder(const std::wstring& parent, const wchar_t* format, uint32_t* error)
{
    uint32_t last = CL_ERR_FAILED;
    for (int tries = 0; tries < 64; ++tries) {
        std::wstring p = Format(WithSlash(parent), format, g_random() & 0x7FFF);
        if (p.empty()) {
            last = ERROR_FILENAME_EXCED_RANGE;
            break;
        }
        if (CreateDirectoryW(p.c_str(), nullptr)) {
            if (error)
                *error = 0;
            return p + L"\\";
        }
        last = GetLastError();
        if (last != ERROR_ALREADY_EXISTS)
            break;  // another run's folder: try another name
    }
    if (error)
        *error = last ? last : CL_ERR_FAILED;
    return std::wstring();
}

// parent is used as it stands and must end in a backslash. Nothing is created, so the name is
// known to be free only at the moment of the test.
std::wstring UniqueFileName(const std::wstring& parent, const wchar_t* format)
{
    for (int tries = 0; tries < 64; ++tries) {
        std::wstring p = Format(parent, format, g_random() & 0x7FFF);
        if (p.empty())
            return p;
        if (GetFileAttributesW(p.c_str()) == INVALID_FILE_ATTRIBUTES)
            return p;
    }
    return std::wstring();
}
