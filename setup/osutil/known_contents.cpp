/*
 * Keeps a process-wide map from file path to the place its bytes can be read again. Paths are
 * reduced to one key before the map is touched, and one mutex guards every access to the map. A
 * lookup answers only when size and last-write time both match what was remembered.
 */
#include "setup/osutil/known_contents.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace {
// The size and time identify the file state for which contents holds.
struct Entry {
    uint32_t size;
    FILETIME lastWrite;
    KnownContents contents;
};

/* Never destroyed: objects destroyed at the process's exit (the controller)
 * still delete folders, and with them forget what they held. */
std::mutex& Lock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::unordered_map<std::wstring, Entry>& Known()
{
    static auto* known = new std::unordered_map<std::wstring, Entry>;
    return *known;
}

/* One spelling per file: the full path in upper case. */
std::wstring Key(const wchar_t* path)
{
    wchar_t full[MAX_PATH];
    DWORD n = path ? GetFullPathNameW(path, MAX_PATH, full, nullptr) : 0;
    // A result of MAX_PATH or more is the length needed, not a filled buffer. The empty key
    // returned then makes callers skip the path.
    if (n == 0 || n >= MAX_PATH)
        return std::wstring();
    CharUpperBuffW(full, n);
    return std::wstring(full, n);
}
}

void RememberFileContents(const wchar_t* path, uint32_t size, const FILETIME& lastWrite,
                          const std::shared_ptr<const CImageFileRange>& source, uint32_t offset)
{
    std::wstring key = Key(path);
    if (key.empty() || !source)
        return;
    Entry e;
    e.size = size;
    e.lastWrite = lastWrite;
    e.contents.source = source;
    e.contents.offset = offset;
    std::lock_guard<std::mutex> hold(Lock());
    Known()[key] = e;
}

bool FindFileContents(const wchar_t* path, uint64_t size, const FILETIME& lastWrite, KnownContents* out)
{
    std::wstring key = Key(path);
    if (key.empty() || !out)
        return false;
    // The copy into *out is made under the lock; its shared pointer keeps the source alive even if
    // the entry is forgotten right afterwards.
    std::lock_guard<std::mutex> hold(Lock());
    auto it = Known().find(key);
    if (it == Known().end() || it->second.size != size ||
        CompareFileTime(&it->second.lastWrite, &lastWrite) != 0)
        return false;
    *out = it->second.contents;
    return true;
}

void ForgetFileContents(const wchar_t* path)
{
    std::lock_guard<std::mutex> hold(Lock());
    // With nothing remembered, the path need not be resolved.
    if (Known().empty())
        return;
    std::wstring key = Key(path);
    if (!key.empty())
        Known().erase(key);
}

void ForgetAllFileContents()
{
    std::lock_guard<std::mutex> hold(Lock());
    Known().clear();
}
