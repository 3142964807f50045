/* Deleting the running program's own file once it has ended: the file is
 * marked for deletion at the next restart, and a hidden command interpreter
 * from the system folder deletes it as soon as the program is gone. */
#ifndef SETUP_OSUTIL_SELF_DELETE_H
#define SETUP_OSUTIL_SELF_DELETE_H

#include <stdint.h>
#include <string>

/* The interpreter's command line for deleting path: it tries once a second
 * for up to 20 seconds while the file is still there, and ends once it is
 * gone. Empty for a path the interpreter cannot take safely (a quote or a
 * percent sign in it), which is left to the restart. */
std::wstring SelfDeleteCommandLine(const std::wstring& interpreter, const std::wstring& path);

/* Marks path for deletion at the next restart and starts the deleting
 * interpreter (hidden, at idle priority). 0, or the Windows error of the
 * step that failed; the restart marking stays in every case. */
uint32_t StartSelfDeletion(const wchar_t* path);

#endif
