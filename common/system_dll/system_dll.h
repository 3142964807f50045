/* System DLLs that are not among Windows' known DLLs, loaded from the
 * system folder only.
 *
 * An installer is started from a download or temporary folder, where anyone
 * may have left a DLL. Windows takes its known DLLs (kernel32, user32, gdi32,
 * advapi32, shell32, ole32, ...) from System32 whatever the folder, but any
 * other DLL named in a program's import table is looked for beside the
 * program first, before the program's first instruction runs. So the shipped
 * programs import only known DLLs (tests/tools/import_table_test.sh holds
 * that), and every other system DLL is reached through this module:
 *
 * - the functions of such DLLs are listed in system_imports.cpp, which
 *   defines their import symbols itself; a call is written as usual
 *   (GetFileVersionInfoW, CertOpenStore, ...), and the first call loads the
 *   DLL from the system folder and looks the function up, once;
 * - SysDllLimitSearch, called first thing in a program, makes every later
 *   run-time load (by us or inside system DLLs) search System32 only.
 *
 * Loading by full path from the system folder works with WOW64 file-system
 * redirection switched off too (a 32-bit process takes SysWOW64 by its own
 * name). */
#ifndef COMMON_SYSTEM_DLL_SYSTEM_DLL_H
#define COMMON_SYSTEM_DLL_SYSTEM_DLL_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A DLL's module handle, once loaded. Zero-initialised as a static. */
typedef struct SysDllSlot {
    HMODULE volatile module;
    LONG volatile failed; /* the load failed once: not tried again */
} SysDllSlot;

/* A function's address, once looked up. Zero-initialised as a static. */
typedef struct SysProcSlot {
    void* volatile proc;
    LONG volatile failed;
} SysProcSlot;

/* The module handle of fileName (a bare name such as L"version.dll") taken
 * from the system folder (SysWOW64 for a 32-bit process on 64-bit Windows),
 * cached in slot. Null when the file name is not a bare name or the DLL
 * cannot be loaded (GetLastError says why). Thread-safe. */
HMODULE SysDllModule(const wchar_t* fileName, SysDllSlot* slot);

/* The address of procName in fileName as SysDllModule loads it, cached in
 * procSlot. Null (last error ERROR_PROC_NOT_FOUND or the load's error) when
 * the DLL or the function is missing. */
void* SysDllProc(const wchar_t* fileName, SysDllSlot* dllSlot, const char* procName, SysProcSlot* procSlot);

/* Makes later run-time DLL loads of the process search System32 only
 * (SetDefaultDllDirectories), and loads uxtheme, dwmapi and msimg32 from the
 * system folder at once: the common controls load them by name, partly
 * through delay-load helpers that do not follow the default directories
 * everywhere (Wine's do not), and a load by name takes a loaded module. On
 * systems without that call (Vista, Windows 7 without its update) the
 * current folder is also taken out of the search (SetDllDirectoryW("")) and
 * more DLLs that Windows' own DLLs load by name (userenv, apphelp, propsys,
 * version, ...) are loaded the same way. TRUE when the system call was
 * there and succeeded. */
BOOL SysDllLimitSearch(void);

/* Test seam: with anyFolder TRUE, SysDllModule loads by bare name through
 * the system's ordinary search (the program's own folder first), and
 * SysDllLimitSearch leaves the search as it is and takes its older-system
 * path, whose loads then go through that search too: what a program
 * without this module does. Only the planted-DLL test's own installer
 * build sets it. */
void SysDllSetOrdinarySearchForTests(BOOL anyFolder);

#ifdef __cplusplus
}
#endif

#endif
