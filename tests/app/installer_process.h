// A real installer program started by a test: its process, its end and exit
// code, and its top-level dialog windows. Ended at the latest when the
// object goes.
#ifndef TESTS_APP_INSTALLER_PROCESS_H
#define TESTS_APP_INSTALLER_PROCESS_H

#include <windows.h>

#include <string>
#include <vector>

class InstallerProcess {
public:
    InstallerProcess(const std::wstring& exe, const std::wstring& args, const wchar_t* folder = nullptr)
    {
        std::wstring cmd = L"\"" + exe + L"\" " + args;
        STARTUPINFOW si = {sizeof(si)};
        ok = CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, folder, &si, &pi) != FALSE;
    }
    ~InstallerProcess()
    {
        if (!ok)
            return;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(pi.hProcess, 99);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    InstallerProcess(const InstallerProcess&) = delete;
    InstallerProcess& operator=(const InstallerProcess&) = delete;

    bool Running() const { return WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; }
    // Ended within ms (an upper bound, never a measurement); its exit code.
    bool Ended(DWORD* code = nullptr, DWORD ms = 60000) const
    {
        if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0)
            return false;
        if (code)
            GetExitCodeProcess(pi.hProcess, code);
        return true;
    }
    // This process's top-level #32770 windows: the dialog (it has the text
    // control 1001) or a message box (text in static 0xFFFF).
    std::vector<HWND> Windows() const
    {
        List list = {pi.dwProcessId, {}};
        EnumWindows(Collect, reinterpret_cast<LPARAM>(&list));
        return list.found;
    }

    bool ok = false;
    PROCESS_INFORMATION pi = {};

private:
    struct List { DWORD pid; std::vector<HWND> found; };
    static BOOL CALLBACK Collect(HWND h, LPARAM p)
    {
        List* list = reinterpret_cast<List*>(p);
        DWORD pid = 0;
        wchar_t cls[32] = L"";
        GetWindowThreadProcessId(h, &pid);
        GetClassNameW(h, cls, 32);
        if (pid == list->pid && wcscmp(cls, L"#32770") == 0)
            list->found.push_back(h);
        return TRUE;
    }
};

#endif
