/*
 * Keeps a process-wide table of files that still have to be written, grouped by folder, and writes
 * them on request. Each public function first turns its path into upper-case keys, so recording,
 * lookup, writing and dropping meet at the same entry. A write copies the entry out under the
 * table's lock, calls the source with that lock released, and erases the entry only after success.
 * Where both mutexes are needed, the writers' one is taken first and the table's one inside it.
 */
#include "setup/osutil/deferred_files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "common/base/error_codes.h"
#include "setup/osutil/parallel_jobs.h"

namespace {
struct Entry {
    DeferredFile file;
    std::wstring path;  /* full, as spelt when deferred */
    uint64_t order;
};
/* Folder key (full path, upper case, ending in "\") -> file key (upper-case
 * name) -> entry. */
typedef std::unordered_map<std::wstring, Entry> FolderEntries;

struct Registry {
    std::mutex lock;          /* the maps */
    std::mutex writing;       /* one writer of deferred files at a time */
    std::unordered_map<std::wstring, FolderEntries> folders;
    uint64_t next = 0;
    // Changed only with lock held, in step with the entries in folders.
    std::atomic<size_t> count{0};  /* read without the lock for a quick "none" */
};

/* Never destroyed: objects destroyed at the process's exit still delete
 * folders, and with them drop what they held. */
Registry& Reg()
{
    static Registry* r = new Registry;
    return *r;
}

std::wstring Upper(std::wstring s)
{
    if (!s.empty())
        CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
    return s;
}

std::wstring Full(const wchar_t* path)
{
    wchar_t full[MAX_PATH];
    DWORD n = path && *path ? GetFullPathNameW(path, MAX_PATH, full, nullptr) : 0;
    // When the buffer is too small, the call returns the size it needs, so n of MAX_PATH or more
    // means full was not filled. Such a path gives an empty string, as null, empty and failing
    // ones do.
    return n && n < MAX_PATH ? std::wstring(full, n) : std::wstring();
}

/* Splits a file's full path into its folder key and its name; false when
 * the path has no name. */
bool Split(const wchar_t* path, std::wstring* folderKey, std::wstring* name)
{
    std::wstring full = Full(path);
    size_t slash = full.rfind(L'\\');
    // "C:\Pkg\a.txt" gives the key "C:\PKG\" and the name "a.txt", its case kept; "C:\Pkg\" ends
    // at its last backslash and is refused.
    if (full.empty() || slash == std::wstring::npos || slash + 1 >= full.size())
        return false;
    *folderKey = Upper(full.substr(0, slash + 1));
    *name = full.substr(slash + 1);
    return true;
}

std::wstring FolderKey(const wchar_t* folder)
{
    std::wstring key = Upper(Full(folder));
    if (!key.empty() && key.back() != L'\\')
        key += L'\\';
    return key;
}

bool Lookup(const std::wstring& folderKey, const std::wstring& name, DeferredFile* out)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> hold(r.lock);
    auto f = r.folders.find(folderKey);
    if (f == r.folders.end())
        return false;
    auto e = f->second.find(Upper(name));
    if (e == f->second.end())
        return false;
    // Copied under the lock, shared_ptr included, so the caller's source stays alive even if the
    // entry is erased meanwhile.
    if (out)
        *out = e->second.file;
    return true;
}

void Erase(const std::wstring& folderKey, const std::wstring& name)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> hold(r.lock);
    auto f = r.folders.find(folderKey);
    if (f == r.folders.end())
        return;
    if (f->second.erase(Upper(name)))
        r.count--;
    // A folder without entries is removed, so a folder key that is found has at least one file.
    if (f->second.empty())
        r.folders.erase(f);
}

/* Writes one deferred file in place and then forgets it: until the file is
 * whole a walk still finds it here and copies from the source. */
uint32_t WriteInPlace(const std::wstring& folderKey, const DeferredFile& file, const std::wstring& path)
{
    uint32_t r = file.source ? file.source->WriteTo(file.offset, file.size, path.c_str(), 1) : CL_ERR_FAILED;
    if (r == 0)
        Erase(folderKey, file.name);
    return r;
}
}

void DeferFile(const wchar_t* path, uint32_t size, uint32_t offset, const std::shared_ptr<const CDeferredSource>& source)
{
    std::wstring folderKey, name;
    if (!source || !Split(path, &folderKey, &name))
        return;
    Registry& r = Reg();
    std::lock_guard<std::mutex> hold(r.lock);
    Entry e;
    e.file.name = name;
    e.file.size = size;
    e.file.offset = offset;
    e.file.source = source;
    e.path = Full(path);
    e.order = r.next++;
    auto& entries = r.folders[folderKey];
    // Deferring a path again overwrites its entry and gives it a new, later order;
    // insert_or_assign then returns false and the count stays the same.
    if (entries.insert_or_assign(Upper(name), e).second)
        r.count++;
}

std::vector<DeferredFile> DeferredFilesIn(const wchar_t* folder)
{
    std::vector<DeferredFile> out;
    std::wstring key = FolderKey(folder);
    if (key.empty())
        return out;
    std::vector<const Entry*> found;
    Registry& r = Reg();
    std::lock_guard<std::mutex> hold(r.lock);
    auto f = r.folders.find(key);
    if (f == r.folders.end())
        return out;
    // Pointers into the map hold only while the lock does; the sort is needed because an
    // unordered_map keeps no order of insertion.
    for (const auto& e : f->second)
        found.push_back(&e.second);
    std::sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    out.reserve(found.size());
    for (const Entry* e : found)
        out.push_back(e->file);
    return out;
}

int IsDeferredFile(const wchar_t* path)
{
    std::wstring folderKey, name;
    return Split(path, &folderKey, &name) && Lookup(folderKey, name, nullptr) ? 1 : 0;
}

uint32_t WriteDeferredFile(const wchar_t* path)
{
    std::wstring folderKey, name;
    if (!Reg().count.load() || !Split(path, &folderKey, &name))
        return 0;  /* nothing waits: no lock for every ordinary copy */
    // A second caller for the same path waits here until the first has finished; its lookup then
    // finds nothing, and the 0 it returns means the file is already written.
    std::lock_guard<std::mutex> one(Reg().writing);
    DeferredFile file;
    if (!Lookup(folderKey, name, &file))
        return 0;  /* not deferred, or written meanwhile */
    return WriteInPlace(folderKey, file, Full(path));
}

uint32_t WriteAllDeferredFiles()
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> one(r.writing);
    struct Job {
        std::wstring folderKey, path;
        DeferredFile file;
        uint64_t order;
    };
    // The list is filled in a scope of its own, so the table's lock is free before the jobs start:
    // each job's Erase takes it, and holding it here would block them for good.
    std::vector<Job> jobs;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        jobs.reserve(r.count);
        for (const auto& f : r.folders)
            for (const auto& e : f.second)
                jobs.push_back({f.first, e.second.path, e.second.file, e.second.order});
    }
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.order < b.order; });
    return RunParallelJobs(jobs.size(), [&](size_t i) -> uint32_t {
        return WriteInPlace(jobs[i].folderKey, jobs[i].file, jobs[i].path);
    });
}

void DropDeferredFile(const wchar_t* path)
{
    if (!Reg().count.load())
        return;
    std::wstring folderKey, name;
    if (Split(path, &folderKey, &name))
        Erase(folderKey, name);
}

void DropDeferredFilesUnder(const wchar_t* folder)
{
    Registry& r = Reg();
    if (!r.count.load())
        return;
    std::wstring key = FolderKey(folder);
    if (key.empty())
        return;
    std::lock_guard<std::mutex> hold(r.lock);
    for (auto f = r.folders.begin(); f != r.folders.end();) {
        // Both keys end in a backslash, so the prefix "C:\APP\" matches "C:\APP\" and
        // "C:\APP\BIN\" but not "C:\APPLE\".
        if (f->first.compare(0, key.size(), key) == 0) {
            r.count -= f->second.size();
            f = r.folders.erase(f);
        } else {
            ++f;
        }
    }
}

size_t DeferredFileCount()
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.count;
}
