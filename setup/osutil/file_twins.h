/* ANSI twins of the file helpers (dir_tree.h, file_copy.h) for callers that
 * hold text in the ANSI code page. Each converts its texts to new UTF-16
 * copies, calls the UTF-16 helper with them and the other arguments
 * unchanged, and returns its result. A required text that cannot be
 * converted (an empty one included) is CL_ERR_NO_MEMORY, nothing called. */
#ifndef SETUP_OSUTIL_FILE_TWINS_H
#define SETUP_OSUTIL_FILE_TWINS_H

#include <stdint.h>

uint32_t CreateDirTreeA(const char* path);
/* *deferred (when given) is 0 when nothing was called. */
uint32_t DeleteFileOrDeferA(const char* path, int* deferred);
uint32_t DeleteDirTreeA(const char* path, int* deferred);
uint32_t CopyFileReplacingA(const char* source, const char* destination, int compare, int* deferred);
uint32_t CopyDirTreeA(const char* source, const char* destination);

/* Through the ANSI attribute call itself: 1 for an existing folder. */
int IsDirectoryPathA(const char* path);

#endif
