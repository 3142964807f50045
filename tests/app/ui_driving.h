// Driving a real installer's dialog from a UI test: marker files, the
// dialog's texts and buttons, waiting (upper bounds only, never a
// measurement), and the installer process with its dialog and message box.
#ifndef TESTS_APP_UI_DRIVING_H
#define TESTS_APP_UI_DRIVING_H

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "tests/app/installer_process.h"

namespace ui_driving {

const DWORD kWaitMs = 60000;  // upper bound for anything to appear

inline bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }
inline bool Exists(const std::wstring& path) { return Exists(path.c_str()); }

inline bool Touch(const wchar_t* path)
{
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

inline std::wstring ReadText(const wchar_t* path)
{
    std::wstring out;
    FILE* f = _wfopen(path, L"r, ccs=UTF-8");
    if (!f)
        return out;
    wchar_t buf[512];
    while (fgetws(buf, 512, f))
        out += buf;
    fclose(f);
    return out;
}

// A window's own text (id 0) or its control's.
inline std::wstring Text(HWND hwnd, int id = 0)
{
    wchar_t buf[512] = L"";
    if (id)
        GetDlgItemTextW(hwnd, id, buf, 512);
    else
        GetWindowTextW(hwnd, buf, 512);
    return buf;
}

inline bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
inline bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// The dialog's buttons that are shown, in the order Install (1002),
// Uninstall (1004), Cancel (1003), Finish (1005): "install cancel".
inline std::string ShownButtons(HWND dialog)
{
    struct Button { int id; const char* name; } const buttons[] = {
        {1002, "install"}, {1004, "uninstall"}, {1003, "cancel"}, {1005, "finish"}};
    std::string shown;
    for (const Button& b : buttons)
        if (Visible(dialog, b.id))
            shown += (shown.empty() ? "" : " ") + std::string(b.name);
    return shown;
}

template <class Pred>
bool WaitFor(Pred pred, DWORD ms = kWaitMs)
{
    for (DWORD waited = 0; waited < ms; waited += 20) {
        if (pred())
            return true;
        Sleep(20);
    }
    return pred();
}

// A program below the build tree (QV_BUILD_DIR, else drive T:).
inline std::wstring BuildFile(const wchar_t* relative)
{
    const char* build = getenv("QV_BUILD_DIR");
    std::wstring path = L"T:\\";
    if (build) {
        path.clear();
        for (const char* p = build; *p; ++p)
            path += static_cast<wchar_t>(*p);
        if (path.back() != L'\\')
            path += L'\\';
    }
    return path + relative;
}

class UiInstaller : public InstallerProcess {
public:
    UiInstaller(const std::wstring& exe, const wchar_t* args) : InstallerProcess(exe, args) {}
    // Still running well after a message that must not end it (a dialog's
    // end takes about two seconds under Wine without a window manager).
    bool StaysRunning() const { return WaitForSingleObject(pi.hProcess, 5000) == WAIT_TIMEOUT; }
    // The visible dialog with that caption; null once the process ended.
    HWND Dialog(const wchar_t* caption) const
    {
        HWND found = nullptr;
        WaitFor([&] {
            for (HWND h : Windows())
                if (GetDlgItem(h, 1001) && IsWindowVisible(h) && Text(h) == caption)
                    return (found = h) != nullptr;
            return !Running();
        });
        return found;
    }
    HWND MessageBox() const
    {
        HWND found = nullptr;
        WaitFor([&] {
            for (HWND h : Windows())
                if (GetDlgItem(h, 0xFFFF) && IsWindowVisible(h))
                    return (found = h) != nullptr;
            return !Running();
        });
        return found;
    }
};

// Whether any of the process's dialog windows is shown with an extent.
inline bool ShowsAWindow(const InstallerProcess& process)
{
    for (HWND h : process.Windows()) {
        RECT r;
        GetWindowRect(h, &r);
        if (IsWindowVisible(h) && r.right > r.left && r.bottom > r.top)
            return true;
    }
    return false;
}

inline void Click(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// A posted message has been handled once a message sent after it returns.
inline void Settle(HWND dialog)
{
    Sleep(300);
    DWORD_PTR r;
    SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &r);
}

}  // namespace ui_driving

#endif
