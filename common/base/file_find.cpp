/*
 * Enumerates a folder one entry at a time through a caller-owned record, and normalises folder
 * names. Open builds the search path without searching. First starts or restarts the search, Next
 * continues it, and both pass each hit through Deliver, which drops the dot entries and writes the
 * full path into the record. The search handle and the status live in the record, so a null answer
 * is explained by the status until the next First. Close releases both handle and record.
 */
#include "common/base/file_find.h"

#include <windows.h>

#include "common/base/bounded_strings.h"
#include "common/base/memory.h"
#include "common/base/os_error.h"

namespace {
/* The system's calls and texts for each character type. */
struct WideApi {
    typedef wchar_t Char;
    typedef WIN32_FIND_DATAW Data;
    static HANDLE First(const Char* p, Data* d) { return FindFirstFileW(p, d); }
    static BOOL Next(HANDLE h, Data* d) { return FindNextFileW(h, d); }
    static uint32_t Length(const Char* s, uint32_t n) { return StrLengthBoundedW(s, n); }
    static int Copy(Char* d, uint32_t n, const Char* s) { return StrCopyW(d, n, s); }
    static int Append(Char* d, uint32_t n, const Char* s) { return StrAppendW(d, n, s); }
    static const Char* Star() { return L"*"; }
    static const Char* Dot() { return L"."; }
    static const Char* DotDot() { return L".."; }
    static int Compare(const Char* a, const Char* b) { return StrCompareW(a, b); }
};
// The same member names over the ANSI calls. The templates below use only these names, so a member
// added to one struct is needed in the other.
struct NarrowApi {
    typedef char Char;
    typedef WIN32_FIND_DATAA Data;
    static HANDLE First(const Char* p, Data* d) { return FindFirstFileA(p, d); }
    static BOOL Next(HANDLE h, Data* d) { return FindNextFileA(h, d); }
    static uint32_t Length(const Char* s, uint32_t n) { return StrLengthBoundedA(s, n); }
    static int Copy(Char* d, uint32_t n, const Char* s) { return StrCopyA(d, n, s); }
    static int Append(Char* d, uint32_t n, const Char* s) { return StrAppendA(d, n, s); }
    static const Char* Star() { return "*"; }
    static const Char* Dot() { return "."; }
    static const Char* DotDot() { return ".."; }
    static int Compare(const Char* a, const Char* b) { return StrCompareA(a, b); }
};

// Folder "C:/data" becomes "C:\data\". An empty folder becomes a lone "\", which is why Open
// refuses one before it gets here.
template <typename Api>
ClErrorCode Normalize(const typename Api::Char* folder, typename Api::Char* out, uint32_t size)
{
    if (!folder || !out || size == 0)
        return CL_ERR_INVALID_PARAM;
    // The length is bounded by size, so a text with no terminator in that range gives n equal to
    // size and fails the check below. With size 520, an unslashed folder may have 518 characters:
    // 518, the '\' and the NUL fill it exactly.
    const uint32_t n = Api::Length(folder, size);
    const bool slashed = n > 0 && (folder[n - 1] == '\\' || folder[n - 1] == '/');
    /* The text, the '\' it may need and the terminator. */
    if (n + (slashed ? 0 : 1) >= size)
        return CL_ERR_BUFFER_TOO_SMALL;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = folder[i] == '/' ? '\\' : folder[i];
    uint32_t end = n;
    if (!slashed)
        out[end++] = '\\';
    out[end] = 0;
    return CL_OK;
}

// Record is deduced from out, while Api is named by the caller. *out is set only on success, so a
// failed call leaves the caller's pointer as it was. Nothing here sets findHandle, and First tests
// it, so the code relies on the new record starting zeroed.
template <typename Api, typename Record>
ClErrorCode Open(const typename Api::Char* folder, const typename Api::Char* pattern, Record** out)
{
    if (!folder || !folder[0] || !out)
        return CL_ERR_INVALID_PARAM;
    Record* r = nullptr;
    if (MemAlloc(&r, nullptr, sizeof(Record)) != CL_OK)
        return CL_ERR_NO_MEMORY;
    ClErrorCode rc = Normalize<Api>(folder, r->folder, FILE_FIND_PATH_SIZE);
    // A folder that fits can still leave no room for the pattern: 518 characters plus '\' fill 519
    // of the 520 elements, so even "*" fails here, with a different code than Normalize gives.
    if (rc == CL_OK && (!Api::Copy(r->searchPath, FILE_FIND_PATH_SIZE, r->folder) ||
                        !Api::Append(r->searchPath, FILE_FIND_PATH_SIZE,
                                     (pattern && pattern[0]) ? pattern : Api::Star())))
        rc = CL_ERR_INVALID_PARAM;
    if (rc != CL_OK) {
        MemFree(&r);
        return rc;
    }
    *out = r;
    return CL_OK;
}

/* Turns the found entry into the current path; false (and the enumeration
 * stopped) when it would not fit. */
template <typename Api, typename Record>
bool TakeEntry(Record* r, const typename Api::Data& d)
{
    if (Api::Copy(r->currentPath, FILE_FIND_PATH_SIZE, r->folder) &&
        Api::Append(r->currentPath, FILE_FIND_PATH_SIZE, d.cFileName))
        return true;
    // Emptied so that no cut path stays in the record. The status set next is sticky: Next refuses
    // to go on until First resets it, although the search handle is still open.
    r->currentPath[0] = 0;
    r->status = CL_ERR_BUFFER_TOO_SMALL;
    return false;
}

// Running out of entries and matching nothing at all are both a normal end, reported as status 0
// and not as an error.
bool IsEnd(DWORD error)
{
    return error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND;
}

/* Steps over "." and ".." from an entry already found in d. */
template <typename Api, typename Record>
const typename Api::Char* Deliver(Record* r, typename Api::Data& d)
{
    // In an empty folder First finds ".", the loop steps to "..", and the next step hits the end:
    // null with status 0. Whole names are compared, so ".config" is delivered.
    for (;;) {
        if (Api::Compare(d.cFileName, Api::Dot()) != 0 && Api::Compare(d.cFileName, Api::DotDot()) != 0)
            return TakeEntry<Api>(r, d) ? r->currentPath : nullptr;
        if (!Api::Next(r->findHandle, &d)) {
            const DWORD e = GetLastError();
            r->status = IsEnd(e) ? CL_OK : OsLastError();
            return nullptr;
        }
    }
}

// Null marks "no search", which makes this harmless to repeat and lets First and Close both call
// it.
template <typename Record>
void EndSearch(Record* r)
{
    if (r->findHandle) {
        FindClose(r->findHandle);
        r->findHandle = nullptr;
    }
}

template <typename Api, typename Record>
const typename Api::Char* First(Record* r)
{
    if (!r)
        return nullptr;
    // A restart must close the earlier search first, or its handle would leak when findHandle is
    // overwritten. Resetting the status lifts an earlier stop.
    EndSearch(r);
    r->status = CL_OK;
    typename Api::Data d;
    HANDLE h = Api::First(r->searchPath, &d);
    // INVALID_HANDLE_VALUE is not null, so it is kept out of the record: EndSearch would pass it
    // to FindClose and Next would take it for a running search.
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        r->status = IsEnd(e) ? CL_OK : OsLastError();
        return nullptr;
    }
    r->findHandle = h;
    return Deliver<Api>(r, d);
}

template <typename Api, typename Record>
const typename Api::Char* Next(Record* r)
{
    // The status test keeps a stopped enumeration stopped, so an entry that did not fit is not
    // silently skipped.
    if (!r || !r->findHandle || r->status != CL_OK)
        return nullptr;
    typename Api::Data d;
    if (!Api::Next(r->findHandle, &d)) {
        const DWORD e = GetLastError();
        r->status = IsEnd(e) ? CL_OK : OsLastError();
        return nullptr;
    }
    return Deliver<Api>(r, d);
}

// Needs no Api, since nothing here depends on the character type. The search is ended before the
// record holding its handle is freed.
template <typename Record>
ClErrorCode Close(Record** r)
{
    if (r && *r) {
        EndSearch(*r);
        MemFree(r);
    }
    return CL_OK;
}
}

ClErrorCode FileFindOpenW(const wchar_t* folder, const wchar_t* pattern, FileFindRecordW** record)
{
    return Open<WideApi>(folder, pattern, record);
}
ClErrorCode FileFindOpenA(const char* folder, const char* pattern, FileFindRecordA** record)
{
    return Open<NarrowApi>(folder, pattern, record);
}

const wchar_t* FileFindFirstW(FileFindRecordW* record) { return First<WideApi>(record); }
const char* FileFindFirstA(FileFindRecordA* record) { return First<NarrowApi>(record); }
const wchar_t* FileFindNextW(FileFindRecordW* record) { return Next<WideApi>(record); }
const char* FileFindNextA(FileFindRecordA* record) { return Next<NarrowApi>(record); }

ClErrorCode FileFindStatusW(const FileFindRecordW* record)
{
    return record ? record->status : CL_ERR_INVALID_PARAM;
}
ClErrorCode FileFindStatusA(const FileFindRecordA* record)
{
    return record ? record->status : CL_ERR_INVALID_PARAM;
}

ClErrorCode FileFindCloseW(FileFindRecordW** record) { return Close(record); }
ClErrorCode FileFindCloseA(FileFindRecordA** record) { return Close(record); }

ClErrorCode FileNormalizeFolderW(const wchar_t* folder, wchar_t* out, uint32_t size)
{
    return Normalize<WideApi>(folder, out, size);
}
ClErrorCode FileNormalizeFolderA(const char* folder, char* out, uint32_t size)
{
    return Normalize<NarrowApi>(folder, out, size);
}
