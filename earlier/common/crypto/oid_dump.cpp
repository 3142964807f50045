#include "common/crypto/oid_table.h"

#include <stdio.h>

ClErrorCode OidDumpTable(const char* path)
{
    FILE* f = path ? fopen(path, "wb") : NULL; /* binary: the line ends are written as they are */
    if (!f)
        return (ClErrorCode)-1;
    return OidDumpToFile(f);
}
