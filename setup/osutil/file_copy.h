/* Copying files and folder trees into place for the engine. A destination
 * in use never stops a copy: it is moved out of the way and the copy made at
 * once, or, when the system refuses even that, the new copy is put in place
 * at the next restart. Paths are UTF-16. Results: 0, ERROR_FILE_NOT_FOUND
 * for a missing source, CL_ERR_INVALID_PARAM for bad arguments, or a
 * Windows error code. */
#ifndef SETUP_OSUTIL_FILE_COPY_H
#define SETUP_OSUTIL_FILE_COPY_H

#include <windows.h>
#include <stdint.h>

#include "setup/multi_code_string.h"

/* Copies source over destination (folders: CL_ERR_INVALID_PARAM).
 * With compare 1 an existing destination whose version is higher than the
 * source's stays (result 0); an unreadable version lets the copy go on. A
 * running ".exe" destination is ended first. An old destination that cannot
 * be deleted goes to a "_@" temporary file (see DeleteFileOrDefer; *deferred,
 * when given, then receives 1, else 0), or is renamed to destination +
 * "_Discard_" + n, or, when it cannot even be renamed, the copy waits under
 * that name and replaces it at the next restart. An aside name longer than
 * MAX_PATH - 1 is ERROR_FILENAME_EXCED_RANGE. A source and destination that
 * are one and the same file are left as they are (0). A copy that fails
 * leaves no part of the new file behind. Safe to call from several threads
 * at once for different destinations. */
uint32_t CopyFileReplacing(const wchar_t* source, const wchar_t* destination, int compare, int* deferred);

/* Copies what the source folder holds into the destination folder (which
 * the caller has made): subfolders are made, files replaced as above, in the
 * order the system lists them. The walk makes the folders first and stops
 * at its first failure; then the files listed before that point are copied
 * by a few threads (RunParallelJobs), and once one has failed no further
 * copy is started. The result is the failure of the first file in walk
 * order that failed, else the walk's own, else 0: what a walk that copied
 * as it went would have answered. What was copied stays; a failed copy
 * leaves no part of the file behind. Folder links (junctions, symbolic
 * links) are never followed: meeting one is ERROR_CANT_RESOLVE_FILENAME. A
 * destination inside the source is CL_ERR_INVALID_PARAM, and a child path
 * longer than MAX_PATH - 1 is ERROR_FILENAME_EXCED_RANGE: no copy can feed
 * itself. Returns when every copy has ended. */
uint32_t CopyDirTree(const wchar_t* source, const wchar_t* destination);

/* Test seam: the function files are copied with (CopyFileW's shape; null
 * restores CopyFileW), so that a test can fail a copy part-way. */
typedef BOOL(WINAPI* FileCopyFn)(const wchar_t* source, const wchar_t* destination, BOOL failIfExists);
void SetFileCopyFunction(FileCopyFn fn);

/* The path with a "\" appended, then every "\\" made one "\" and every "/"
 * made "\". A null path reads as empty (the result is "\"). */
MultiCodeString NormalizeDirPath(const wchar_t* path);

#endif
