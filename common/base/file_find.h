/* Folder enumeration: the full paths of a folder's entries (files and
 * folders alike, in the order the system finds them, never "." or ".."),
 * and the folder normalisation it uses. */
#ifndef COMMON_BASE_FILE_FIND_H
#define COMMON_BASE_FILE_FIND_H

#include <stdint.h>
#include <wchar.h>

#include "common/base/error_codes.h"

#define FILE_FIND_PATH_SIZE 520u

/* An enumerator, owned by its caller from FileFindOpen to FileFindClose;
 * not to be shared between threads. */
typedef struct FileFindRecordW {
    void* findHandle;                          /* null before the first search */
    wchar_t folder[FILE_FIND_PATH_SIZE];       /* '\' separated, ends with '\' */
    wchar_t searchPath[FILE_FIND_PATH_SIZE];   /* folder + pattern */
    wchar_t currentPath[FILE_FIND_PATH_SIZE];  /* folder + current entry */
    ClErrorCode status;                        /* see FileFindStatusW */
} FileFindRecordW;

typedef struct FileFindRecordA {
    void* findHandle;
    char folder[FILE_FIND_PATH_SIZE];
    char searchPath[FILE_FIND_PATH_SIZE];
    char currentPath[FILE_FIND_PATH_SIZE];
    ClErrorCode status;
} FileFindRecordA;

/* A new enumerator of folder for pattern (null or empty: "*"); no search
 * starts yet. CL_ERR_INVALID_PARAM for a null or empty folder or a null
 * record, and when folder + pattern do not fit; CL_ERR_BUFFER_TOO_SMALL when
 * the folder does not fit; CL_ERR_NO_MEMORY. */
ClErrorCode FileFindOpenW(const wchar_t* folder, const wchar_t* pattern, FileFindRecordW** record);
ClErrorCode FileFindOpenA(const char* folder, const char* pattern, FileFindRecordA** record);

/* (Re)starts the search and answers the full path of the first entry, or
 * null when there is none. The path lives in the record until the next call. */
const wchar_t* FileFindFirstW(FileFindRecordW* record);
const char* FileFindFirstA(FileFindRecordA* record);

/* The full path of the next entry; null at the end, before the first
 * search, and when the enumeration stopped (see FileFindStatus). */
const wchar_t* FileFindNextW(FileFindRecordW* record);
const char* FileFindNextA(FileFindRecordA* record);

/* Why the last First or Next answered null: 0 at the true end (or an empty
 * folder), CL_ERR_BUFFER_TOO_SMALL when the next entry's full path would not
 * fit FILE_FIND_PATH_SIZE (the enumeration stops there rather than answer a
 * cut path), or the system's error when the search itself failed.
 * CL_ERR_INVALID_PARAM for a null record. */
ClErrorCode FileFindStatusW(const FileFindRecordW* record);
ClErrorCode FileFindStatusA(const FileFindRecordA* record);

/* Ends the search, frees the record and clears *record; always 0. */
ClErrorCode FileFindCloseW(FileFindRecordW** record);
ClErrorCode FileFindCloseA(FileFindRecordA** record);

/* Copies folder into out (size elements) with '/' turned into '\' and a '\'
 * added unless it ends with one. CL_ERR_BUFFER_TOO_SMALL when the result and
 * its terminator do not fit; CL_ERR_INVALID_PARAM for null arguments or
 * size 0. */
ClErrorCode FileNormalizeFolderW(const wchar_t* folder, wchar_t* out, uint32_t size);
ClErrorCode FileNormalizeFolderA(const char* folder, char* out, uint32_t size);

#endif
