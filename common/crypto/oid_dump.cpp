#include "common/crypto/oid_table.h"

#include <stdio.h>
#include "common/base/file_stream.h"

ClErrorCode OidDumpTable(const char* path)
{
    FILE* f = NULL;
    ClErrorCode rc = FileOpenA(&f, path, "wb"); /* binary: the line ends are written as they are */
    if (rc != CL_OK)
        return rc;
    return OidDumpToFile(f);
}
