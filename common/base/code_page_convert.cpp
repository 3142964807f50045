/*
 * Converts between two code pages by way of a temporary UTF-16 buffer: measure, allocate, widen,
 * then narrow into the caller's buffer.
 */
#include "common/base/code_page_convert.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/code_page.h"
#include "common/base/memory.h"

ClErrorCode CodePageConvert(const char* text, uint32_t fromCodePage, uint32_t toCodePage,
                            char* out, uint32_t* length)
{
    if (!CodePageName(fromCodePage) || !CodePageName(toCodePage) || !text || !text[0] || !length)
        return CL_ERR_INVALID_PARAM;
    // No UTF-16 step is made here, so the bytes are not checked against the code page.
    if (fromCodePage == toCodePage)
        return MemCopyOut(text, static_cast<uint32_t>(strlen(text)) + 1, out, length);

    // Starts at 0 because CodePageToWide reads it even for a size query.
    uint32_t count = 0;
    ClErrorCode rc = CodePageToWide(text, fromCodePage, nullptr, &count);
    if (rc)
        return rc;
    wchar_t* wide = nullptr;
    // The bound keeps the byte size from wrapping in 32 bits.
    if (count > 0x7FFFFFFFu / sizeof(wchar_t) || MemAlloc(&wide, nullptr, count * sizeof(wchar_t)))
        return CL_ERR_NO_MEMORY;
    rc = CodePageToWide(text, fromCodePage, wide, &count);
    if (rc == CL_OK)
        rc = CodePageFromWide(wide, toCodePage, out, length);
    // Reached after failed conversions too, so the buffer is released on each path that allocated
    // it.
    MemFree(&wide);
    return rc;
}
