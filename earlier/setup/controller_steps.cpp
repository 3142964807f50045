// The earlier build's controller steps: no uninstalling-copy switch, the
// temporary folder from the system alone, its own package-folder name, the
// built-in variables' result passed over, no icon refresh, and every
// uninstall-mode run deleting the running program at its clean-up.
#include "setup/controller_steps.h"

#include <windows.h>

#include <iterator>

#include "common/base/error_codes.h"
#include "common/base/os_uuid.h"
#include "setup/osutil/temp_folder.h"

namespace {
const ModeSwitch kSwitches[] = {
    {L"/UNINSTALL", SETUP_MODE_UNINSTALL, 0},
    {L"/REPAIR", SETUP_MODE_REPAIR, 0},
    {L"/UPGRADE", SETUP_MODE_UPGRADE, 0},
};
}

const ModeSwitch* ModeSwitches(size_t* count)
{
    *count = std::size(kSwitches);
    return kSwitches;
}

std::wstring RunTempFolder()
{
    wchar_t buf[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, buf);
    if (n == 0 || n >= MAX_PATH)
        return std::wstring();
    std::wstring t(buf, n);
    if (t.back() != L'\\')
        t += L'\\';
    return t;
}

std::wstring CreatePackageFolder(uint32_t* error)
{
    std::wstring temp = RunTempFolder();
    if (temp.empty()) {
        if (error)
            *error = CL_ERR_FAILED;
        return std::wstring();
    }
    return CreateUniqueFolder(temp, L"BriselV2Package_%08X", error);
}

/* Without the system's temporary folder there is no copy. */
std::wstring UninstallCopyPath()
{
    std::wstring temp = RunTempFolder();
    return temp.empty() ? temp : UniqueFileName(temp, L"Uninstallation_%08X.exe");
}

std::wstring UninstallCopyParameters(uint32_t silent) { return silent ? L"/UNINSTALL /S" : L"/UNINSTALL"; }

int TakeInstanceLock(const char* name, MutexHandle* out)
{
    /* Create first: the system reports a mutex that existed already, which
     * is another instance's lock. */
    MutexHandle h = nullptr;
    SetLastError(0);
    uint32_t r = MutexCreate(name, &h);
    DWORD last = GetLastError();
    if (r != 0 || !h)
        return FALSE;
    if (last == ERROR_ALREADY_EXISTS) {
        MutexClose(h);
        return FALSE;
    }
    *out = h;
    return TRUE;
}

/* The earlier library writes the 37 bytes of the text whatever the buffer. */
void MakeSessionId(char* buffer) { OsNewUuidString(buffer); }

int SetupVariablesRequired() { return FALSE; }

int RefreshesIconsAfterRun() { return FALSE; }

int SelfDeletesAtCleanup(SetupMode mode, uint32_t, uint32_t) { return mode == SETUP_MODE_UNINSTALL; }
