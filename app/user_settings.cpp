/*
 * Deletes the user's settings folder at most once per run, and only if the settings file is found
 * in it. RearmUserSettingsCheck must come before a run for the removal to happen again.
 */
#include "app/user_settings.h"

#include <shlobj.h>
#include <wchar.h>

#include <atomic>

#include "common/base/file_path.h"
#include "setup/osutil/dir_tree.h"

namespace {
const wchar_t kSettingsFolder[] = L"KRVA(T6)";
const wchar_t kSettingsFile[] = L"KRVA(T6)Info.ini";

BOOL ShellAppData(wchar_t path[MAX_PATH])
{
    return ::SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE);
}

std::atomic<AppDataLookup> g_appDataLookup{ShellAppData};
std::atomic<long> g_settingsChecked{0};
}

void SetAppDataLookup(AppDataLookup lookup) { g_appDataLookup = lookup ? lookup : ShellAppData; }

BOOL GetUserSettingsFolder(wchar_t folder[MAX_PATH])
{
    if (!folder)
        return FALSE;
    wchar_t appData[MAX_PATH] = L"";
    folder[0] = 0;
    /* A failed lookup must not leave a path that points at a drive root. */
    if (!g_appDataLookup.load()(appData) || wcslen(appData) < 3)
        return FALSE;
    // A negative result means the path did not fit. At exactly MAX_PATH characters no terminator
    // is written, hence the explicit one below.
    if (_snwprintf(folder, MAX_PATH, L"%s\\%s", appData, kSettingsFolder) < 0) {
        folder[0] = 0;
        return FALSE;
    }
    folder[MAX_PATH - 1] = 0;
    wchar_t file[MAX_PATH];
    if (_snwprintf(file, MAX_PATH, L"%s\\%s", folder, kSettingsFile) < 0)
        return FALSE;
    file[MAX_PATH - 1] = 0;
    return FileExistsW(file) ? TRUE : FALSE;
}

void RearmUserSettingsCheck() { g_settingsChecked = 0; }

BOOL RemoveUserSettingsOncePerRun()
{
    // The exchange lets just the first caller through, and a failed lookup uses up the run's check
    // too.
    if (g_settingsChecked.exchange(1))
        return FALSE;
    wchar_t folder[MAX_PATH];
    if (!GetUserSettingsFolder(folder))
        return FALSE;
    int deferred = 0;
    DeleteDirTree(folder, &deferred);  /* result ignored: best effort */
    // TRUE means that a deletion was tried, not that it succeeded.
    return TRUE;
}
