#include "setup/command_line.h"

#include <wchar.h>

#include <string>

void ParseSetupCommandLine(int argc, const wchar_t* const* argv, const wchar_t* programPath,
                           SetupCommandLine* out)
{
    out->mode = SETUP_MODE_NONE;
    out->silent = 0;
    out->uninstallCopy = 0;
    out->selfDeleteAllowed = 1;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        const wchar_t* a = argv[i];
        if (!_wcsicmp(a, L"/SILENT") || !_wcsicmp(a, L"/S") || !_wcsicmp(a, L"-S")) {
            out->silent = 1;
        } else if (out->mode == SETUP_MODE_NONE) {
            if (!_wcsicmp(a, L"/UNINSTALL")) {
                out->mode = SETUP_MODE_UNINSTALL;
            } else if (!_wcsicmp(a, L"/UNINSTALL_COPY")) {
                out->mode = SETUP_MODE_UNINSTALL;
                out->uninstallCopy = 1;
            } else if (!_wcsicmp(a, L"/REPAIR")) {
                out->mode = SETUP_MODE_REPAIR;
            } else if (!_wcsicmp(a, L"/UPGRADE")) {
                out->mode = SETUP_MODE_UPGRADE;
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
    std::wstring name = path.substr(slash + 1);
    for (auto& c : name)
        c = static_cast<wchar_t>(towlower(c));
    if (name.find(L"uninstall.exe") != std::wstring::npos) {
        out->mode = SETUP_MODE_UNINSTALL_LAUNCHER;
        out->selfDeleteAllowed = 0;
    }
}
