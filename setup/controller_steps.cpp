/*
 * Answers the questions the setup controller leaves to each build, some with fixed values and
 * others from the temporary folder or the system. The package folder and the uninstalling copy
 * both start from RunTempFolder, so a change there moves both. The parameters given to the copy
 * must stay in step with the switch table, because that switch is what marks the started process
 * as the copy.
 */
#include "setup/controller_steps.h"

#include <windows.h>

#include <iterator>

#include "common/base/error_codes.h"
#include "common/base/os_uuid.h"
#include "setup/osutil/temp_folder.h"

namespace {
const ModeSwitch kSwitches[] = {
    {L"/UNINSTALL", SETUP_MODE_UNINSTALL, 0},
    {L"/UNINSTALL_COPY", SETUP_MODE_UNINSTALL, 1},
    {L"/REPAIR", SETUP_MODE_REPAIR, 0},
    {L"/UPGRADE", SETUP_MODE_UPGRADE, 0},
};
}

const ModeSwitch* ModeSwitches(size_t* count)
{
    *count = std::size(kSwitches);
    return kSwitches;
}

std::wstring RunTempFolder() { return FindTempFolder(); }

std::wstring CreatePackageFolder(uint32_t* error)
{
    std::wstring temp = RunTempFolder();
    if (temp.empty()) {
        if (error)
            *error = CL_ERR_FAILED;
        return std::wstring();
    }
    return CreateUniqueFolder(temp, L"TamsinPackage_%08X", error);
}

/* Without a temporary folder the copy goes to the current directory. */
std::wstring UninstallCopyPath() { return UniqueFileName(RunTempFolder(), L"Uninstallation_%08X.exe"); }

std::wstring UninstallCopyParameters(uint32_t silent)
{
    return silent ? L"/UNINSTALL_COPY /S" : L"/UNINSTALL_COPY";
}

int TakeInstanceLock(const char* name, MutexHandle* out)
{
    /* Create first and look at what the system says: an open-then-create
     * pair lets two instances started together both pass. */
    int created = 0;
    MutexHandle h = nullptr;
    if (MutexCreateEx(0, name, &created, &h) != 0 || !h)
        return FALSE;
    if (!created) {
        // A named mutex lives as long as any handle to it is open. Keeping this one would block
        // later starts even after the other instance has ended.
        MutexClose(h);
        return FALSE;
    }
    *out = h;
    return TRUE;
}

void MakeSessionId(char* buffer) { OsNewUuidString(buffer, 64); }

int SetupVariablesRequired() { return TRUE; }

int RefreshesIconsAfterRun() { return TRUE; }

int SelfDeletesAtCleanup(SetupMode mode, uint32_t uninstallCopy, uint32_t selfDeleteAllowed)
{
    // An uninstall also needs one of the two flags: (UNINSTALL, 0, 1) gives 1, while (UNINSTALL,
    // 0, 0) and (REPAIR, 1, 1) give 0.
    return mode == SETUP_MODE_UNINSTALL && (uninstallCopy || selfDeleteAllowed);
}
