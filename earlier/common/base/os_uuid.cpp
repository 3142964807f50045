/*
 * Makes a UUID with the Windows RPC runtime and copies its text into the caller's buffer.
 */
#include "common/base/os_uuid.h"

#include <windows.h>
#include <rpc.h>

#include "common/base/bounded_strings.h"

void OsNewUuidString(char* buffer)
{
    if (!buffer)
        return;
    UUID uuid;
    const RPC_STATUS status = UuidCreate(&uuid);
    if (status != RPC_S_OK && status != RPC_S_UUID_LOCAL_ONLY)
        return;
    RPC_CSTR text = nullptr;
    if (UuidToStringA(&uuid, &text) != RPC_S_OK || !text)
        return;
    StrCopyA(buffer, OS_UUID_TEXT_SIZE, reinterpret_cast<const char*>(text));
    // The runtime allocated the text, so it has to free it.
    RpcStringFreeA(&text);
}
