// What the driver tests of both builds share: the temporary folder, the
// markers folder of a driver package, a driver package's unpacked folders,
// the 32-bit program files, files read whole, waiting for a condition and
// running a program to its end. Header only.
#ifndef TESTS_SETUP_DRIVER_SUPPORT_H
#define TESTS_SETUP_DRIVER_SUPPORT_H

#include <windows.h>
#include <shlobj.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace driver {

inline std::wstring Temp()
{
    wchar_t t[MAX_PATH];
    GetTempPathW(MAX_PATH, t);
    return t;
}

// The common application-data folder's folder of that name, with "\".
inline std::wstring Markers(const wchar_t* folder)
{
    wchar_t p[MAX_PATH];
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, p);
    return std::wstring(p) + L"\\" + folder + L"\\";
}

inline std::string ReadText(const std::wstring& p)
{
    std::ifstream in(p.c_str(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Folders "<prefix>*" in the temporary folder whose setup script holds
// marker: the driver's own package (other tests unpack theirs into the same
// temporary folder meanwhile).
inline int CountPackageFolders(const wchar_t* prefix, const char* marker)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((Temp() + prefix + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    do {
        std::string script = ReadText(Temp() + fd.cFileName + L"\\PackageFiles\\SetupScript.xml");
        if (script.find(marker) != std::string::npos)
            ++n;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
}

// The 32-bit program files folder (the x86 one on a 64-bit system).
inline std::wstring ProgramFiles32()
{
    wchar_t p[MAX_PATH];
    BOOL wow = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow);
    SHGetFolderPathW(nullptr, wow ? CSIDL_PROGRAM_FILESX86 : CSIDL_PROGRAM_FILES, nullptr, 0, p);
    return p;
}

inline bool WaitFor(const std::function<bool()>& done, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        if (done())
            return true;
        Sleep(100);
    }
    return done();
}

inline bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Runs exe with args and waits up to two minutes; its exit code, or
// 0xFFFFFFFF when it could not be started.
inline DWORD RunProgramWait(const std::wstring& exe, const std::wstring& args)
{
    std::wstring cmd = L"\"" + exe + L"\" " + args;
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 0xFFFFFFFF;
    WaitForSingleObject(pi.hProcess, 120000);
    DWORD code = 0xFFFFFFFE;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

}  // namespace driver

#endif
