/* The per-user settings folder that a run of the newer build removes once
 * (the earlier build has no such check). */
#ifndef APP_USER_SETTINGS_H
#define APP_USER_SETTINGS_H

#include <windows.h>

/* The per-user settings folder (application data + "\KRVA(T6)") into
 * folder; TRUE when "KRVA(T6)Info.ini" exists in it. FALSE with folder
 * emptied when the application-data folder cannot be found. */
BOOL GetUserSettingsFolder(wchar_t folder[MAX_PATH]);

/* Removes that folder when its settings file is there, at most once per run
 * (the worker re-arms it), and never when the folder lookup failed; links
 * inside are removed, not followed. TRUE when it was removed now. */
BOOL RemoveUserSettingsOncePerRun();
void RearmUserSettingsCheck();

/* Test seam: the application-data folder lookup (null restores the
 * shell's). It answers FALSE when there is no such folder. */
typedef BOOL (*AppDataLookup)(wchar_t path[MAX_PATH]);
void SetAppDataLookup(AppDataLookup lookup);

#endif
