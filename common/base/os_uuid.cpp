#include "common/base/os_uuid.h"

#include <string.h>
#include <windows.h>
#include <rpc.h>

#include "common/base/bounded_strings.h"

void OsNewUuidString(char* buffer, uint32_t size)
{
    if (!buffer)
        return;
    memset(buffer, 0, size);
    if (size < 37)
        return;
    UUID uuid;
    /* A local-only UUID is not unique beyond this machine: not wanted. */
    if (UuidCreate(&uuid) != RPC_S_OK)
        return;
    RPC_CSTR text = nullptr;
    if (UuidToStringA(&uuid, &text) != RPC_S_OK || !text)
        return;
    StrCopyA(buffer, 37, reinterpret_cast<const char*>(text));
    RpcStringFreeA(&text);
}
