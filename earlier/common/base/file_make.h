/* The earlier library has no wide existence test, folder test, empty-file
 * maker or path maker (only FileExistsA and FileCreateFolderA of
 * file_path.h). */
#ifndef COMMON_BASE_FILE_MAKE_H
#define COMMON_BASE_FILE_MAKE_H
#endif
