// The temporary folder of a run and new folders and file names in it.
#ifndef SETUP_OSUTIL_TEMP_FOLDER_H
#define SETUP_OSUTIL_TEMP_FOLDER_H

#include <stdint.h>

#include <string>

// A temporary folder that exists, with a trailing backslash: the user's
// temporary folder (or its long form), else the Windows folder's "Temp",
// the common application-data folder, or the Windows folder itself.
// Empty when none exists.
std::wstring FindTempFolder();

// Random 32-bit numbers for the names below (a seam for tests).
typedef uint32_t (*TempNameRandomFn)(void);
void SetTempNameRandom(TempNameRandomFn fn);

// Creates a new folder parent + format(n) + "\" for a random n below 0x8000 (format holds
// one %08X) that did not exist before: an existing name is never used again,
// so two runs never share a folder. The path, or empty on failure (*error
// then holds the reason).
std::wstring CreateUniqueFolder(const std::wstring& parent, const wchar_t* format, uint32_t* error);

// parent + format(n) for a random n whose file does not exist yet.
std::wstring UniqueFileName(const std::wstring& parent, const wchar_t* format);

#endif
