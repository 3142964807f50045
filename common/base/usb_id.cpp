#include "common/base/usb_id.h"

#include <string.h>

#include "common/base/bounded_strings.h"
#include "common/base/hex.h"

namespace {

// Four characters behind the tag, read as two bytes. Copied out first, so
// the hex reader sees these four and not the rest of the path.
bool ReadId(const char* from, const char* tag, const char** end, uint16_t* id)
{
    const char* hit = strstr(from, tag);
    if (!hit)
        return false;
    const char* digits = hit + strlen(tag);
    if (StrLengthBoundedA(digits, 4) < 4)
        return false;
    char four[5];
    memcpy(four, digits, 4);
    four[4] = 0;
    uint8_t bytes[2] = {0, 0};
    HexToBytesLenient(four, bytes, sizeof bytes);
    *id = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    *end = digits + 4;
    return true;
}

} // namespace

int ParseUsbVidPid(const char* devicePath, uint32_t* value)
{
    if (!devicePath || !value)
        return 0;
    char path[260];
    StrCopyA(path, sizeof path, devicePath);
    StrToLowerA(path, sizeof path);
    const char* end = nullptr;
    uint16_t vendor = 0, product = 0;
    if (!ReadId(path, "vid_", &end, &vendor))
        return 0;
    *value = vendor;
    if (!ReadId(end, "pid_", &end, &product))
        return 0;
    *value = static_cast<uint32_t>(vendor) << 16 | product;
    return 1;
}
