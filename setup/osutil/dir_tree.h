/* Folder trees and file deletion for the engine: creating a folder path,
 * deleting a file (moving it aside for deletion at the next restart when it
 * is in use) and deleting a folder tree. Paths are UTF-16. Results: 0, a
 * Windows error code, or CL_ERR_INVALID_PARAM for bad arguments. */
#ifndef SETUP_OSUTIL_DIR_TREE_H
#define SETUP_OSUTIL_DIR_TREE_H

#include <stdint.h>

/* Creates every missing folder of the path. A path ending in "\" names a
 * folder; otherwise a last component holding a "." names a file, and only
 * the folders above it are made. A drive root ("C:\") is fine and makes
 * nothing. Shorter than 3 characters: CL_ERR_INVALID_PARAM. A component that
 * exists as a file: ERROR_ALREADY_EXISTS. */
uint32_t CreateDirTree(const wchar_t* path);

/* 1 when the path exists and is a folder, else 0. */
int IsDirectoryPath(const wchar_t* path);

/* 1 when the path exists (a file or a folder), else 0. */
int PathExists(const wchar_t* path);

/* 1 when the path is a folder that holds no entries; 0 when it holds some
 * (deferred package files count), does not exist or is no folder. */
int IsEmptyDirectory(const wchar_t* path);

/* 1 when the path is a junction or symbolic link (never descended). */
int IsReparsePointPath(const wchar_t* path);

/* Deletes a file; a deferred package file is never written then. A missing
 * file is 0, a folder CL_ERR_INVALID_PARAM. A file
 * in use is moved to a "_@" temporary file on its own volume and left for
 * deletion at the next restart; *deferred (when given) then receives 1, in
 * every other outcome 0. Safe to call from several threads at once. */
uint32_t DeleteFileOrDefer(const wchar_t* path, int* deferred);

/* Deletes a folder tree as far as it can (with the package files deferred
 * below it); what is in use is left for the
 * next restart (*deferred receives 1 then). The tree is listed first, its
 * files are deleted by a few threads (RunParallelJobs), then its folders
 * bottom-up. Junctions and symbolic links are removed themselves, never
 * followed. A missing path is 0; a path naming a file is left for deletion
 * at the next restart. A drive or share root, or an empty path, is
 * CL_ERR_INVALID_PARAM: never a whole volume. */
uint32_t DeleteDirTree(const wchar_t* path, int* deferred);

#endif
