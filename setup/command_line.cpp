/*
 * Works out the run mode in two stages: the arguments are scanned first, and the program's file
 * name is consulted only when they named no mode. The output is given its defaults before the
 * scan, so each field is set on every return.
 */
#include "setup/command_line.h"

#include "setup/controller_steps.h"

#include <wchar.h>

#include <string>

void ParseSetupCommandLine(int argc, const wchar_t* const* argv, const wchar_t* programPath,
                           SetupCommandLine* out)
{
    out->mode = SETUP_MODE_NONE;
    out->silent = 0;
    out->uninstallCopy = 0;
    out->selfDeleteAllowed = 1;
    size_t count = 0;
    const ModeSwitch* switches = ModeSwitches(&count);
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        const wchar_t* a = argv[i];
        if (!_wcsicmp(a, L"/SILENT") || !_wcsicmp(a, L"/S") || !_wcsicmp(a, L"-S")) {
            out->silent = 1;
        } else if (out->mode == SETUP_MODE_NONE) {
            // Skipped once a mode is set, while silent switches still count: "/REPAIR /UPGRADE /S"
            // gives a silent repair.
            for (size_t k = 0; k < count; ++k) {
                if (!_wcsicmp(a, switches[k].text)) {
                    out->mode = switches[k].mode;
                    out->uninstallCopy = switches[k].copy;
                    break;
                }
            }
        }
    }
    if (out->mode != SETUP_MODE_NONE)
        return;
    out->mode = SETUP_MODE_INSTALL;
    std::wstring path = programPath ? programPath : L"";
    size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos)
        return;
    // Only the part after the last backslash is searched, so a folder's name cannot select the
    // launcher. "C:\Tmp\MyUninstall.exe" becomes "myuninstall.exe" and matches.
    std::wstring name = path.substr(slash + 1);
    for (auto& c : name)
        c = static_cast<wchar_t>(towlower(c));
    if (name.find(L"uninstall.exe") != std::wstring::npos) {
        out->mode = SETUP_MODE_UNINSTALL_LAUNCHER;
        out->selfDeleteAllowed = 0;
    }
}
