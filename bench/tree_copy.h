/* Copies a folder tree file by file with CopyFileW: the least work a
 * program can do to put those files in place, the yardstick the benchmark
 * measures installers against. Paths are UTF-16, without a trailing "\". */
#ifndef BENCH_TREE_COPY_H
#define BENCH_TREE_COPY_H

#include <stdint.h>

/* Creates destination (and its missing parents) and copies every file and
 * folder below source into it, overwriting. 0, or the Windows error of the
 * first step that failed (the copy stops there). */
uint32_t CopyTree(const wchar_t* source, const wchar_t* destination);

#endif
