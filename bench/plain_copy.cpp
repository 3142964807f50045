// plain_copy SOURCE DESTINATION: copies a folder tree with CopyFileW, the
// floor the installers are measured against. Exit code 0 or the Windows
// error that stopped the copy.
#include "bench/tree_copy.h"

#include <windows.h>
#include <stdio.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        fwprintf(stderr, L"usage: plain_copy SOURCE DESTINATION\n");
        return ERROR_BAD_ARGUMENTS;
    }
    uint32_t result = CopyTree(argv[1], argv[2]);
    if (result != 0)
        fwprintf(stderr, L"plain_copy: copying %ls to %ls failed with error %u\n", argv[1], argv[2], result);
    return (int)result;
}
