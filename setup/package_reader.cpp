/*
 * Reads a package from its end towards its start and writes its files below a destination folder.
 * SetData comes first and keeps only the payload's address, so the bytes must stay readable.
 * ParseFileList checks the trailer and flattens the nested entry lists into entries with a path
 * and an absolute offset; m_floor and m_depth bound that walk. PlanTargets then checks each target
 * path and makes the folders before WriteTargets writes a file. ExtractOnDemand writes only the
 * wanted file at once and defers the others, if the payload can be read from the program's file.
 */
#include "setup/package_reader.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <set>

#include "common/base/error_codes.h"
#include "common/base/memory.h"
#include "setup/osutil/deferred_files.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/image_file.h"
#include "setup/osutil/known_contents.h"
#include "setup/osutil/last_error.h"
#include "setup/osutil/parallel_jobs.h"

namespace {
const uint32_t kUnset = 0xFFFFFFFFu;
const uint32_t kMaxName = 260;  // a stored name must be shorter

BOOL WINAPI SystemWrite(HANDLE file, const void* data, DWORD size, DWORD* written, OVERLAPPED* overlapped)
{
    return WriteFile(file, data, size, written, overlapped);
}
// Called for every piece WritePayloadFile writes and read without a lock, so it must not change
// while an extraction runs.
PackageWriteFn g_write = SystemWrite;

// A failed conversion gives an empty string, which IsSafeEntryName refuses when ReadEntry checks
// the name.
std::wstring AnsiToWide(const std::string& s)
{
    if (s.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

// Windows takes a device name with an extension for the device too, so only the part before the
// first dot counts: "nul.txt" is refused, "null.txt" is not.
bool IsDeviceName(const std::wstring& name)
{
    std::wstring base = name.substr(0, name.find(L'.'));
    for (auto& c : base)
        c = static_cast<wchar_t>(towupper(c));
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$")
        return true;
    return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           base[3] >= L'1' && base[3] <= L'9';
}

std::wstring FullPath(const std::wstring& p)
{
    // The first call returns the length with the terminator, the second without it; the resize
    // cuts off the spare character.
    DWORD n = GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
    if (!n)
        return std::wstring();
    std::wstring out(n, L'\0');
    n = GetFullPathNameW(p.c_str(), n, &out[0], nullptr);
    out.resize(n);
    return out;
}

// The destination as the prefix every target must have: its full path
// with a trailing "\"; empty when it has none.
std::wstring RootOf(const std::wstring& destination)
{
    std::wstring root = FullPath(destination);
    if (!root.empty() && root.back() != L'\\')
        root += L'\\';
    return root;
}

// The final path must stay below the destination folder, whatever the
// names held.
bool StaysUnder(const std::wstring& target, const std::wstring& root)
{
    std::wstring full = FullPath(target);
    if (root.empty() || full.empty())
        return false;
    return full.size() > root.size() && _wcsnicmp(full.c_str(), root.c_str(), root.size()) == 0;
}

// Paths inside folders begin with a backslash, files at the package's root do not. A destination
// for root files must therefore end in one: C:\out and a.txt would give C:\outa.txt, which
// StaysUnder refuses.
std::wstring Join(const std::wstring& destination, const std::wstring& path)
{
    if (!destination.empty() && destination.back() == L'\\' && !path.empty() && path[0] == L'\\')
        return destination + path.substr(1);
    return destination + path;
}
}

// A name is a single path component here, so separators, "." and ".." are refused and an entry
// cannot climb out of its folder. The colon is refused too, as it would name a drive or a file
// stream.
int IsSafeEntryName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..")
        return 0;
    for (wchar_t c : name)
        if (c < 0x20 || wcschr(L"\\/:<>|\"?*", c))
            return 0;
    // Windows drops a dot or blank at the end, so the file would get another name than the one
    // checked.
    if (name.back() == L'.' || name.back() == L' ')
        return 0;
    return IsDeviceName(name) ? 0 : 1;
}

// An entry that was never filled in fails AcceptRange: with both values at 0xFFFFFFFF, its range
// fits below no ceiling.
CPackageEntry::CPackageEntry() : m_size(kUnset), m_offset(kUnset), m_flags(0) {}

CPackageEntry::CPackageEntry(const std::wstring& name, uint32_t size, uint32_t offset, uint8_t flags)
    : m_name(name), m_size(size), m_offset(offset), m_flags(flags)
{
}

CPackageReader::CPackageReader() : m_data(nullptr), m_size(0), m_floor(0), m_depth(0) {}

// A null or empty payload is ignored and the earlier one stays in force.
void CPackageReader::SetData(const uint8_t* data, uint32_t size)
{
    if (!data || !size)
        return;
    m_data = data;
    m_size = size;
    m_file = std::make_shared<CImageFileRange>();
    // Without a file range the reader still works, taking the bytes from memory, but
    // ExtractOnDemand then defers nothing.
    if (!m_file->Open(data, size))
        m_file.reset();
}

// Reads the four bytes before *end, lowest byte first, and moves *end down to them: with *end 100
// it reads bytes 96 to 99 and leaves 96. It fails without moving when fewer than four bytes lie
// above m_floor.
BOOL CPackageReader::ReadU32(const uint8_t* data, uint32_t* end, uint32_t* value)
{
    if (*end < m_floor || *end - m_floor < 4)
        return FALSE;
    *end -= 4;
    const uint8_t* p = data + *end;
    *value = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return TRUE;
}

// Subtracts instead of adding, so that a huge size cannot wrap round: offset 16 with size
// 0xFFFFFFF8 would add up to 8, but is refused against any ceiling below 0xFFFFFFFF. After success
// offset + size cannot overflow, which the callers rely on.
BOOL CPackageReader::AcceptRange(uint32_t offset, uint32_t size, uint32_t floor, uint32_t ceiling) const
{
    return offset >= floor && offset <= ceiling && size <= ceiling - offset;
}

// The text comes before its length, so the length is read first. The work is done on a copy of
// *end, which moves only on success.
BOOL CPackageReader::ReadTrailingString(std::string& out, const uint8_t* data, uint32_t* end)
{
    uint32_t at = *end, n = 0;
    if (!data || !ReadU32(data, &at, &n))
        return FALSE;
    // Checked before the subtraction, which would otherwise wrap below zero.
    if (n >= kMaxName || n > at - m_floor)
        return FALSE;
    at -= n;
    out.assign(reinterpret_cast<const char*>(data + at), n);
    *end = at;
    return TRUE;
}

// Read backwards, an entry is its name, one flag byte, the size and the offset. The offset is
// still without the list's base, which ReadDirectory and ParseFileList add.
BOOL CPackageReader::ReadEntry(CPackageEntry& out, const uint8_t* data, uint32_t* end)
{
    uint32_t at = *end, size = 0, offset = 0;
    std::string name;
    if (!ReadTrailingString(name, data, &at))
        return FALSE;
    // Nine bytes are the flag byte and two 32-bit numbers.
    if (at < m_floor || at - m_floor < 9)
        return FALSE;
    uint8_t flags = data[--at];
    if (!ReadU32(data, &at, &size) || !ReadU32(data, &at, &offset))
        return FALSE;
    out = CPackageEntry(AnsiToWide(name), size, offset, flags);
    if (!IsSafeEntryName(out.m_name))
        return FALSE;
    *end = at;
    return TRUE;
}

// The count is the last number of a list and the base comes before it; the entries lie in front of
// both. *end is left at the start of the list, the upper limit for the data it describes.
BOOL CPackageReader::ReadEntryList(std::vector<CPackageEntry>& out, const uint8_t* data, uint32_t* end,
                                   uint32_t* base)
{
    uint32_t at = *end, count = 0, b = 0;
    if (!data || !ReadU32(data, &at, &count) || !ReadU32(data, &at, &b))
        return FALSE;
    // No space is reserved for count entries, because count is not yet proven by bytes that exist.
    out.clear();
    for (uint32_t i = 0; i < count; ++i) {  // each entry takes bytes: a bogus count runs out
        CPackageEntry e;
        if (!ReadEntry(e, data, &at))
            return FALSE;
        out.push_back(e);
    }
    *base = b;
    *end = at;
    return TRUE;
}

// Appends everything below the directory to out, depth first. The caller must have passed the
// directory's range through AcceptRange. For a range from 100 to 150 the list is read down from
// 150 and, if it starts at 130, each child must lie between 100 and 130.
BOOL CPackageReader::ReadDirectory(PackageEntryArray& out, const CPackageEntry& directory,
                                   const std::wstring& parentPath, const uint8_t* data, uint32_t* end)
{
    // Bounds the recursion, and with it the use of the stack, however deeply a package nests its
    // folders.
    if (++m_depth > PACKAGE_MAX_DEPTH) {
        --m_depth;
        return FALSE;
    }
    std::wstring path = parentPath;
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    path += directory.m_name;

    // The folder's list ends at the end of its subtree and must not reach
    // below its start: every level reads a strictly smaller region.
    const uint32_t savedFloor = m_floor;
    uint32_t at = directory.m_offset + directory.m_size, base = 0;
    std::vector<CPackageEntry> children;
    m_floor = directory.m_offset;
    BOOL ok = ReadEntryList(children, data, &at, &base);
    const uint32_t listStart = at;
    // An empty folder has no file whose path would name it, so it gets an entry of its own with a
    // closing backslash.
    if (ok && children.empty()) {
        CPackageEntry e = directory;
        e.m_path = path + L"\\";
        out.push_back(e);
    }
    for (size_t i = 0; ok && i < children.size(); ++i) {
        CPackageEntry c = children[i];
        // Tested before adding: with base 0xFFFFFFF8 an offset of 16 exceeds the 7 that are left
        // and is refused instead of wrapping to 8.
        if (c.m_offset > 0xFFFFFFFFu - base) {
            ok = FALSE;
            break;
        }
        c.m_offset += base;
        ok = AcceptRange(c.m_offset, c.m_size, directory.m_offset, listStart);
        if (!ok)
            break;
        if (c.IsDirectory()) {
            uint32_t e = c.m_offset + c.m_size;
            ok = ReadDirectory(out, c, path, data, &e);
        } else {
            c.m_path = path + L"\\" + c.m_name;
            out.push_back(c);
        }
    }
    // Reached on failure too, because the loop breaks instead of returning; the caller's list
    // needs its own floor and depth again.
    m_floor = savedFloor;
    --m_depth;
    if (ok && end)
        *end = listStart;
    return ok;
}

// On FALSE, out may already hold entries of the parts read so far, so only the result tells
// whether the list is complete.
BOOL CPackageReader::ParseFileList(PackageEntryArray& out)
{
    out.clear();
    if (!m_data || !m_size)
        return FALSE;
    // Set afresh, so that one reader can parse more than once.
    m_floor = 0;
    m_depth = 0;
    uint32_t end = m_size, base = 0;
    std::string trailer;
    if (!ReadTrailingString(trailer, m_data, &end) || trailer != PACKAGE_TRAILER)
        return FALSE;
    std::vector<CPackageEntry> root;
    if (!ReadEntryList(root, m_data, &end, &base))
        return FALSE;
    const uint32_t listStart = end;
    for (CPackageEntry e : root) {
        if (e.m_offset > 0xFFFFFFFFu - base)
            return FALSE;
        e.m_offset += base;
        if (!AcceptRange(e.m_offset, e.m_size, 0, listStart))
            return FALSE;
        if (e.m_flags == PACKAGE_ENTRY_DIRECTORY) {  // only the exact value at the root
            uint32_t dirEnd = e.m_offset + e.m_size;
            // The lone backslash as parent makes paths such as "\bin\a.dll", while files at the
            // root keep their bare name.
            if (!ReadDirectory(out, e, L"\\", m_data, &dirEnd))
                return FALSE;
        } else {
            e.m_path = e.m_name;
            out.push_back(e);
        }
    }
    return TRUE;
}

namespace {
// Writes size bytes of the payload at offset into target; 0 or a Windows
// error, with nothing left at target then. A new name first: replacing
// truncates, and a truncated file's data is sent to the disk when it is
// closed on some file systems (ext4 under Wine), which makes deleting the
// package folder later wait on the disk for every file. An existing file
// (a package folder used again) is replaced when replace is 1.
uint32_t WritePayloadFile(const uint8_t* data, const std::shared_ptr<CImageFileRange>& file, uint32_t offset,
                          uint32_t size, const wchar_t* target, int replace)
{
    HANDLE f = CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && replace)
        f = CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return LastErrorOr(CL_ERR_FAILED);
    uint32_t at = offset;
    uint32_t error = 0;
    std::vector<uint8_t> buffer;
    // One piece is held at a time, so a large file does not need its size in memory. An empty file
    // skips this and the loop, and is just created.
    if (file && size)
        buffer.resize(size < PACKAGE_WRITE_PIECE ? size : PACKAGE_WRITE_PIECE);
    for (uint32_t left = size; !error && left;) {
        DWORD piece = left < PACKAGE_WRITE_PIECE ? left : PACKAGE_WRITE_PIECE, written = 0;
        const uint8_t* p = data + at;
        // The program's file is preferred as the source; if that read fails, the same bytes come
        // from the payload in memory.
        if (file && file->Read(at, buffer.data(), piece))
            p = buffer.data();
        if (!g_write(f, p, piece, &written, nullptr))
            error = LastErrorOr(CL_ERR_FAILED);
        else if (written != piece)
            error = ERROR_WRITE_FAULT;
        at += piece;
        left -= piece;
    }
    // Written from the program's file: a copy of this file may take its
    // bytes from there again, while the file stays as written.
    FILETIME lastWrite = {};
    const bool known = !error && file && GetFileTime(f, nullptr, nullptr, &lastWrite);
    if (!CloseHandle(f) && !error)
        error = LastErrorOr(CL_ERR_FAILED);
    // Deleted only after the close: the handle was opened without delete sharing, so an earlier
    // deletion would fail.
    if (error)
        DeleteFileW(target);  // never leave a short file that looks whole
    else if (known)
        RememberFileContents(target, size, lastWrite, file, offset);
    return error;
}

// The payload as the source of deferred package files. The payload is the
// program's own resource, readable for the life of the process.
class PayloadSource : public CDeferredSource {
public:
    // The payload's address is borrowed, but the file range is shared, so it lives as long as a
    // deferred file still needs this source.
    PayloadSource(const uint8_t* data, uint32_t size, const std::shared_ptr<CImageFileRange>& file)
        : m_data(data), m_size(size), m_file(file)
    {
    }
    uint32_t WriteTo(uint32_t offset, uint32_t size, const wchar_t* target, int replace) const override
    {
        // Offset and size come back from the deferred list, so they are checked against the
        // payload once more, in a form that cannot overflow.
        if (!target || !*target || offset > m_size || size > m_size - offset)
            return CL_ERR_INVALID_PARAM;
        return WritePayloadFile(m_data, m_file, offset, size, target, replace);
    }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    std::shared_ptr<CImageFileRange> m_file;
};
}

// Replaces an existing file. Entries marked as directories are refused, since PlanTargets has made
// their folders already.
BOOL CPackageReader::WriteEntryFile(const CPackageEntry& entry, const std::wstring& target)
{
    if (!m_data || target.empty() || (entry.m_flags & PACKAGE_ENTRY_DIRECTORY))
        return FALSE;
    if (!AcceptRange(entry.m_offset, entry.m_size, 0, m_size))
        return FALSE;
    return WritePayloadFile(m_data, m_file, entry.m_offset, entry.m_size, target.c_str(), 1) == 0 ? TRUE : FALSE;
}

// An empty filter takes every entry; otherwise the first path that matches in any case is taken
// and the search ends. A filter that matches nothing fails, an empty list without a filter does
// not. Folders made before a failure stay.
BOOL CPackageReader::PlanTargets(const PackageEntryArray& entries, const std::wstring& filter,
                                  const std::wstring& destination, PackageTargets& files)
{
    if (destination.empty())
        return FALSE;
    const std::wstring root = RootOf(destination);
    // Targets and folders in list order; a file's folder is made first (its
    // name need not hold a "."), an empty folder's path ends in a backslash
    // and is made whole.
    std::set<std::wstring> made;
    bool found = false;
    for (const CPackageEntry& e : entries) {
        if (!filter.empty() && _wcsicmp(e.m_path.c_str(), filter.c_str()) != 0)
            continue;
        found = true;
        std::wstring target = Join(destination, e.m_path);
        // Checked before the folder is made, so that no folder appears outside the destination
        // either.
        if (!StaysUnder(target, root))
            return FALSE;
        // "C:\out\bin\a.dll" gives "C:\out\bin\", and "C:\out\empty\" stays whole.
        std::wstring folder = target.substr(0, target.rfind(L'\\') + 1);
        // The set spares a second attempt at a folder that many files share.
        if (made.insert(folder).second && CreateDirTree(folder.c_str()) != 0)
            return FALSE;
        // Keeps the address of the caller's entry, so entries must stay unchanged until the files
        // are written or deferred.
        if (!(e.m_flags & PACKAGE_ENTRY_DIRECTORY))
            files.emplace_back(&e, target);
        if (!filter.empty())
            break;
    }
    return filter.empty() || found ? TRUE : FALSE;
}

// Jobs do not wait for each other's folders, as PlanTargets has made them all. Any failed file
// makes the result FALSE, but files written by then are not removed.
BOOL CPackageReader::WriteTargets(const PackageTargets& files)
{
    uint32_t r = RunParallelJobs(files.size(), [&](size_t i) -> uint32_t {
        return WriteEntryFile(*files[i].first, files[i].second) ? 0 : 1;
    });
    return r == 0 ? TRUE : FALSE;
}

// No file is opened until every target has passed the path check, so a bad name late in the list
// stops the extraction before its first write.
BOOL CPackageReader::ExtractFiles(const PackageEntryArray& entries, const std::wstring& filter,
                                  const std::wstring& destination)
{
    PackageTargets files;
    return PlanTargets(entries, filter, destination, files) && WriteTargets(files);
}

// now is compared with an entry's path in the package, not with its target. Folders are made at
// once for deferred files too.
BOOL CPackageReader::ExtractOnDemand(const PackageEntryArray& entries, const std::wstring& now,
                                     const std::wstring& destination)
{
    PackageTargets files;
    if (!PlanTargets(entries, std::wstring(), destination, files))
        return FALSE;
    // Only bytes that can be read again from the program's file wait: a
    // payload without it (read from memory a caller owns) is written now.
    if (!m_file)
        return WriteTargets(files);
    // One source serves all deferred files; each brings its own size and offset.
    auto source = std::make_shared<PayloadSource>(m_data, m_size, m_file);
    PackageTargets written;
    for (const auto& f : files) {
        if (_wcsicmp(f.first->m_path.c_str(), now.c_str()) == 0)
            written.push_back(f);
        else
            DeferFile(f.second.c_str(), f.first->m_size, f.first->m_offset, source);
    }
    return WriteTargets(written);
}

// The pointer leads into the loaded program, so it must not be freed or written to. An empty
// resource counts as not found, and the outputs are set only on success.
BOOL FindPackageResource(uint32_t id, const uint8_t** data, uint32_t* size)
{
    if (!data || !size)
        return FALSE;
    HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(PACKAGE_RESOURCE_TYPE));
    if (!r)
        return FALSE;
    DWORD n = SizeofResource(nullptr, r);
    HGLOBAL g = n ? LoadResource(nullptr, r) : nullptr;
    const void* p = g ? LockResource(g) : nullptr;
    if (!p)
        return FALSE;
    *data = static_cast<const uint8_t*>(p);
    *size = n;
    return TRUE;
}

// Gives the caller a buffer of its own, to be released with MemFree; on failure the outputs stay
// as they were.
BOOL LoadPackageResource(uint32_t id, uint8_t** data, uint32_t* size)
{
    if (!data || !size)
        return FALSE;
    const uint8_t* p = nullptr;
    uint32_t n = 0;
    if (!FindPackageResource(id, &p, &n))
        return FALSE;
    uint8_t* copy = nullptr;
    if (MemAlloc(&copy, p, n) != 0)
        return FALSE;
    *data = copy;
    *size = n;
    return TRUE;
}

void SetPackageWriteFunction(PackageWriteFn fn) { g_write = fn ? fn : SystemWrite; }

// Writes the resource as it is, without reading it as a package, and straight through WriteFile,
// so SetPackageWriteFunction has no effect here. An existing file is replaced, and on a failed
// write it is deleted rather than left half written.
BOOL SaveResourceToFile(uint32_t id, const wchar_t* path)
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!path || !*path || !FindPackageResource(id, &data, &size))
        return FALSE;
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    bool ok = true;
    for (uint32_t done = 0; ok && done < size;) {
        DWORD piece = size - done < PACKAGE_WRITE_PIECE ? size - done : PACKAGE_WRITE_PIECE, written = 0;
        ok = WriteFile(h, data + done, piece, &written, nullptr) && written == piece;
        done += piece;
    }
    // The close can still report a failed write, so it counts, and it must come before the
    // deletion because the file is open without sharing.
    if (!CloseHandle(h))
        ok = false;
    if (!ok)
        DeleteFileW(path);
    return ok ? TRUE : FALSE;
}
