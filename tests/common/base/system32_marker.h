/* A file in the real (64-bit) System32 of a 64-bit Windows: a 32-bit
 * program sees it only from a thread whose WOW64 redirection is off. Made
 * with redirection off for the making thread alone, removed at the end. */
#ifndef TESTS_COMMON_BASE_SYSTEM32_MARKER_H
#define TESTS_COMMON_BASE_SYSTEM32_MARKER_H

#include <windows.h>

#include <string>

class System32Marker {
public:
    explicit System32Marker(const wchar_t* tag)
    {
        wchar_t sys[MAX_PATH];
        GetSystemDirectoryW(sys, MAX_PATH);  // System32 as the program names it
        path_ = std::wstring(sys) + L"\\" + tag + std::to_wstring(GetCurrentProcessId()) + L".txt";
        void* saved = nullptr;
        if (!Wow64DisableWow64FsRedirection(&saved))
            return;
        HANDLE h = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        Wow64RevertWow64FsRedirection(saved);
        made_ = h != INVALID_HANDLE_VALUE;
        if (made_)
            CloseHandle(h);
    }
    ~System32Marker()
    {
        if (!made_)
            return;
        void* saved = nullptr;
        Wow64DisableWow64FsRedirection(&saved);
        DeleteFileW(path_.c_str());
        Wow64RevertWow64FsRedirection(saved);
    }
    bool Made() const { return made_; }
    /* Seen from the calling thread as it is switched now. */
    bool Visible() const { return GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    std::wstring path_;
    bool made_ = false;
};

#endif
