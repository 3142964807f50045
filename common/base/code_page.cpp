/*
 * Converts text through the Windows code-page calls in two styles. The ANSI pair makes one system
 * call and passes its error code on. The code-page pair first checks the page against a table,
 * then goes through ConvertSized, which measures, compares with the caller's room and only then
 * converts. Source lengths are given as -1, so the system reads up to the NUL and counts it in the
 * result.
 */
#include "common/base/code_page.h"

#include <string.h>
#include <windows.h>

#include "common/base/bytes.h"
#include "common/base/code_page_rules.h"
#include "common/base/memory.h"

namespace {

struct CodePageEntry {
    uint32_t codePage;
    const char* name;
};

// Serves both as the name list and as the test for a supported page, so a new row also opens that
// page to both conversion directions.
const CodePageEntry kCodePages[] = {
    {CP_ACP, ""},
    {54936, "GB18030"},
    {950, "CP950"},
    {CP_UTF8, "UTF-8"},
};

// The system calls take an int, and a count such as 0x80000000 would turn negative; it is lowered
// to 0x7FFFFFFF instead.
int ClampCount(uint32_t n) { return n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(n); }

/* The room given to an ANSI conversion; 0 makes it measure. */
int QueryRoom(const void* out, uint32_t count)
{
    return (out || code_page_rules::kQueryPassesCount) ? ClampCount(count) : 0;
}

ClErrorCode LastErrorOr(ClErrorCode fallback)
{
    // Must be read straight after the failed call, before another system call can replace it. A
    // code of 0 would look like success, hence the fallback.
    DWORD e = GetLastError();
    return e ? static_cast<ClErrorCode>(e) : fallback;
}

// One step of the two code-page directions. The size is learnt first, so a
// short output is refused without being written.
template <typename In, typename Out, typename Convert>
ClErrorCode ConvertSized(const In* text, Out* out, uint32_t* length, Convert convert)
{
    // The room is saved before *length is cleared, and the 0 stays if a conversion fails. For "AB"
    // to UTF-16, needed is 3 with the terminator, so a room of 2 is refused and *length becomes 3.
    uint32_t room = *length;
    *length = 0;
    int needed = convert(text, static_cast<Out*>(nullptr), 0);
    if (needed <= 0)
        return CL_ERR_BAD_DATA;
    if (out) {
        if (room < static_cast<uint32_t>(needed)) {
            *length = static_cast<uint32_t>(needed);
            return CL_ERR_BUFFER_TOO_SMALL;
        }
        // A second pass that yields another size than the first is treated as bad data, with
        // *length still 0.
        if (convert(text, out, needed) != needed)
            return CL_ERR_BAD_DATA;
    }
    *length = static_cast<uint32_t>(needed);
    return CL_OK;
}

} // namespace

ClErrorCode StrAnsiToWide(const char* text, wchar_t* out, uint32_t* count)
{
    if (!text || !count)
        return CL_ERR_INVALID_PARAM;
    if (out && *count == 0)
        return ERROR_INSUFFICIENT_BUFFER; // else the conversion only measures
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, out, QueryRoom(out, *count));
    if (n <= 0)
        return LastErrorOr(CL_ERR_FAILED);
    *count = static_cast<uint32_t>(n);
    return CL_OK;
}

ClErrorCode StrWideToAnsi(const wchar_t* text, char* out, uint32_t* count)
{
    if (!text || !count)
        return CL_ERR_INVALID_PARAM;
    if (out && *count == 0)
        return ERROR_INSUFFICIENT_BUFFER; // else the conversion only measures
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, QueryRoom(out, *count), nullptr, nullptr);
    if (n <= 0)
        return LastErrorOr(CL_ERR_FAILED);
    *count = static_cast<uint32_t>(n);
    return CL_OK;
}

const char* CodePageName(uint32_t codePage)
{
    for (const CodePageEntry& e : kCodePages)
        if (e.codePage == codePage)
            return e.name;
    return nullptr;
}

ClErrorCode CodePageFromWide(const wchar_t* text, uint32_t codePage, char* out, uint32_t* length)
{
    // *length is checked even when out is null, so callers must set it before a size query too.
    if (!CodePageName(codePage) || !text || !text[0] || !length || *length > 0x7FFFFFFFu)
        return CL_ERR_INVALID_PARAM;
    return ConvertSized(text, out, length, [codePage](const wchar_t* t, char* o, int room) {
        // Both default-character arguments stay null because the system refuses them for UTF-8.
        return WideCharToMultiByte(codePage, 0, t, -1, o, room, nullptr, nullptr);
    });
}

ClErrorCode CodePageToWide(const char* text, uint32_t codePage, wchar_t* out, uint32_t* count)
{
    if (!CodePageName(codePage) || !text || !text[0] || !count || *count > 0x7FFFFFFFu)
        return CL_ERR_INVALID_PARAM;
    return ConvertSized(text, out, count, [codePage](const char* t, wchar_t* o, int room) {
        return MultiByteToWideChar(codePage, 0, t, -1, o, room);
    });
}
