/* What the import-table test must refuse: zlib through its DLL, version.dll
 * imported, a psapi function by its Windows 7 kernel32 name, comctl32
 * without a manifest. Never run. */
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <zlib.h>

int main(void)
{
    DWORD ids[4], used = 0, handle = 0;
    return (int)(GetFileVersionInfoSizeW(L"x", &handle) + K32EnumProcesses(ids, sizeof(ids), &used)) +
           (zlibVersion() != 0) + InitCommonControlsEx(0);
}
