#include "setup/osutil/file_copy.h"

#include <windows.h>
#include <stdlib.h>
#include <wchar.h>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/base/error_codes.h"
#include "setup/osutil/deferred_files.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/file_version.h"
#include "setup/osutil/known_contents.h"
#include "setup/osutil/last_error.h"
#include "setup/osutil/parallel_jobs.h"
#include "setup/osutil/process_control.h"
#include "setup/version_parts.h"

namespace {
FileCopyFn g_copy = CopyFileW;

/* A copy onto a name that does not exist (any more): when it fails, what it
 * may have written there is removed, never left short. */
uint32_t CopyOntoFreeName(const wchar_t* source, const wchar_t* destination);

bool Exists(const wchar_t* p)
{
    return GetFileAttributesW(p) != INVALID_FILE_ATTRIBUTES;
}

bool IsExe(const wchar_t* path)
{
    wchar_t ext[_MAX_EXT] = {0};
    _wsplitpath(path, nullptr, nullptr, nullptr, ext);
    return _wcsicmp(ext, L".exe") == 0;
}

/* Both names reach the same file (by volume and file index, so links,
 * short names and case all count): replacing it would delete the source. */
bool SameFile(const wchar_t* a, const wchar_t* b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    HANDLE ha = CreateFileW(a, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (ha == INVALID_HANDLE_VALUE)
        return false;
    HANDLE hb = CreateFileW(b, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    bool same = false;
    if (hb != INVALID_HANDLE_VALUE) {
        same = GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib) &&
               ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
               ia.nFileIndexLow == ib.nFileIndexLow;
        CloseHandle(hb);
    }
    CloseHandle(ha);
    return same;
}

/* Names compared as the system compares them: without regard to case. */
std::wstring Upper(std::wstring s)
{
    if (!s.empty())
        CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
    return s;
}

/* The full path, with "\" at the end, in upper case: for the
 * destination-inside-source test. */
std::wstring FullFolderKey(const std::wstring& path)
{
    wchar_t full[MAX_PATH];
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    std::wstring k = n && n < MAX_PATH ? std::wstring(full, n) : path;
    if (k.empty() || k.back() != L'\\')
        k += L'\\';
    return Upper(k);
}
}

namespace {
uint32_t CopyOntoFreeName(const wchar_t* source, const wchar_t* destination)
{
    if (g_copy(source, destination, FALSE))
        return 0;
    uint32_t e = LastErrorOr(CL_ERR_FAILED);
    DeleteFileW(destination);
    return e;
}
}

void SetFileCopyFunction(FileCopyFn fn) { g_copy = fn ? fn : CopyFileW; }

MultiCodeString NormalizeDirPath(const wchar_t* path)
{
    MultiCodeString p(path ? path : L"");
    p.AppendWide(L"\\");
    p.ReplaceAll(L"\\\\", L"\\");
    p.ReplaceAll(L"/", L"\\");
    return p;
}

uint32_t CopyFileReplacing(const wchar_t* source, const wchar_t* destination, int compare, int* deferred)
{
    if (deferred)
        *deferred = 0;
    if (!source || !*source || !destination || !*destination)
        return CL_ERR_INVALID_PARAM;
    /* A package file still in the payload is written first: the version
     * read, the same-file test and the copy all need the file itself. */
    uint32_t written = WriteDeferredFile(source);
    if (written)
        return written;
    if (!Exists(source))
        return ERROR_FILE_NOT_FOUND;
    if (IsDirectoryPath(source) || IsDirectoryPath(destination))
        return CL_ERR_INVALID_PARAM;
    ForgetFileContents(destination);
    DropDeferredFile(destination);

    if (Exists(destination)) {
        if (SameFile(source, destination))
            return 0;
        if (compare == 1) {
            VersionParts s, d;
            if (GetFileVersionParts(source, &s) == 0 && GetFileVersionParts(destination, &d) == 0 &&
                CompareVersion(s, d) < 0)
                return 0; /* the installed file is newer: keep it */
        }
        SetFileAttributesW(destination, FILE_ATTRIBUTE_NORMAL);
        if (IsExe(destination))
            KillProcessByPath(destination);
        DeleteFileOrDefer(destination, deferred);
    }

    if (Exists(destination)) {
        /* Still there: it could not be deleted nor moved to a temporary
         * file. A free aside name; one that does not fit is an error, never
         * a cut name that would be the same for every n. The restart list
         * is read and rewritten: one copy at a time. */
        SerializedStep serialized;
        std::wstring aside;
        for (int n = 1; aside.empty(); ++n) {
            std::wstring name = std::wstring(destination) + L"_Discard_" + std::to_wstring(n);
            if (name.size() >= MAX_PATH)
                return ERROR_FILENAME_EXCED_RANGE;
            if (!Exists(name.c_str()))
                aside = name;
        }
        if (_wrename(destination, aside.c_str()) == 0) {
            MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
            return CopyOntoFreeName(source, destination);
        }
        /* Not even renamable: the new copy waits under the aside name and
         * takes the old one's place at the restart, after the old one is
         * deleted (the system keeps the order of these entries). */
        uint32_t r = CopyOntoFreeName(source, aside.c_str());
        if (r)
            return r;
        if (!MoveFileExW(destination, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ||
            !MoveFileExW(aside.c_str(), destination, MOVEFILE_DELAY_UNTIL_REBOOT))
            return LastErrorOr(CL_ERR_FAILED);
        return 0;
    }
    return CopyOntoFreeName(source, destination);
}

namespace {
struct CopyItem {
    std::wstring source, destination;
    uint64_t size;
    FILETIME lastWrite;
    DWORD attributes;
    /* A source still in the payload: its bytes are there, at offset. */
    std::shared_ptr<const CDeferredSource> deferred;
    uint32_t offset;
};

struct CopyWalk {
    std::vector<CopyItem> files;
    uint32_t error = 0;  // what ended the walk; every file listed before it is to be copied
};

/* The walk of one folder, in the order the system lists its entries, then
 * the folder's files still in the payload: folders are made at once, files
 * listed for the copy. Stops at the first failure. src and dst end in "\". */
void WalkForCopy(const std::wstring& src, const std::wstring& dst, CopyWalk& walk)
{
    std::wstring pattern = src + L"*";
    if (pattern.size() >= MAX_PATH) {
        walk.error = ERROR_FILENAME_EXCED_RANGE;
        return;
    }
    /* Taken before the system's list: a file written meanwhile is listed
     * by both, and only this one is sure to be whole. */
    std::vector<DeferredFile> waiting = DeferredFilesIn(src.c_str());
    std::unordered_set<std::wstring> waitingNames;
    for (const DeferredFile& f : waiting)
        waitingNames.insert(Upper(f.name));
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
        walk.error = LastErrorOr(CL_ERR_FAILED);
        return;
    }
    do {
        if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L".."))
            continue;
        std::wstring s = src + fd.cFileName, d = dst + fd.cFileName;
        bool folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!folder && !waitingNames.empty() && waitingNames.count(Upper(fd.cFileName)))
            continue;
        if (s.size() >= MAX_PATH || d.size() + (folder ? 1 : 0) >= MAX_PATH) {
            walk.error = ERROR_FILENAME_EXCED_RANGE;
        } else if (folder && (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            walk.error = ERROR_CANT_RESOLVE_FILENAME; /* a folder link may lead back up */
        } else if (folder) {
            walk.error = CreateDirTree((d + L"\\").c_str());
            if (walk.error == 0)
                WalkForCopy(s + L"\\", d + L"\\", walk);
        } else {
            walk.files.push_back({s, d, (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow, fd.ftLastWriteTime,
                                  fd.dwFileAttributes, nullptr, 0});
        }
    } while (walk.error == 0 && FindNextFileW(h, &fd));
    FindClose(h);
    for (size_t i = 0; walk.error == 0 && i < waiting.size(); ++i) {
        std::wstring s = src + waiting[i].name, d = dst + waiting[i].name;
        if (s.size() >= MAX_PATH || d.size() >= MAX_PATH)
            walk.error = ERROR_FILENAME_EXCED_RANGE;
        else
            walk.files.push_back({s, d, waiting[i].size, FILETIME(), FILE_ATTRIBUTE_NORMAL, waiting[i].source,
                                  waiting[i].offset});
    }
}

/* One file of a folder copy. A destination that does not exist yet needs
 * no version read, no kill check and no aside name: the copy is made when
 * the name is free; when it is not, the whole replacement runs. */
/* A new destination written from the source's known bytes, with what
 * CopyFileW gives it: the source's attributes and last-write time. false
 * when the name is taken or anything fails (nothing is left then): the
 * ordinary copy decides. */
bool CopyFromKnownContents(const CopyItem& file, const KnownContents& known)
{
    HANDLE h = CreateFileW(file.destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           file.attributes ? file.attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const uint32_t kPiece = 1u << 20;
    std::vector<uint8_t> buffer(file.size < kPiece ? static_cast<size_t>(file.size) : kPiece);
    bool ok = true;
    for (uint64_t at = 0; ok && at < file.size;) {
        uint32_t piece = file.size - at < kPiece ? static_cast<uint32_t>(file.size - at) : kPiece;
        DWORD written = 0;
        ok = known.source->Read(known.offset + static_cast<uint32_t>(at), buffer.data(), piece) &&
             WriteFile(h, buffer.data(), piece, &written, nullptr) && written == piece;
        at += piece;
    }
    ok = ok && SetFileTime(h, nullptr, nullptr, &file.lastWrite);
    if (!CloseHandle(h))
        ok = false;
    if (!ok)
        DeleteFileW(file.destination.c_str());
    return ok;
}

uint32_t CopyOneFile(const CopyItem& file)
{
    const std::wstring& source = file.source;
    const std::wstring& destination = file.destination;
    ForgetFileContents(destination.c_str());
    DropDeferredFile(destination.c_str());
    if (file.deferred) {
        /* A new destination straight from the payload; a name that is
         * taken (or any trouble) gets the source written and the ordinary
         * replacement below. */
        if (file.deferred->WriteTo(file.offset, static_cast<uint32_t>(file.size), destination.c_str(), 0) == 0)
            return 0;
        uint32_t written = WriteDeferredFile(source.c_str());
        if (written)
            return written;
    }
    KnownContents known;
    if (file.size <= 0xFFFFFFFFu && FindFileContents(source.c_str(), file.size, file.lastWrite, &known) &&
        CopyFromKnownContents(file, known))
        return 0;
    if (g_copy(source.c_str(), destination.c_str(), TRUE))
        return 0;
    /* Taken, or the copy failed part-way (the replacement then removes
     * what it left): the specified steps decide. */
    return CopyFileReplacing(source.c_str(), destination.c_str(), 0, nullptr);
}
}

uint32_t CopyDirTree(const wchar_t* source, const wchar_t* destination)
{
    if (!source || !*source || !destination || !*destination)
        return CL_ERR_INVALID_PARAM;
    if (!Exists(source))
        return ERROR_FILE_NOT_FOUND;
    if (!IsDirectoryPath(source))
        return CL_ERR_INVALID_PARAM;
    std::wstring src = NormalizeDirPath(source).GetWide();
    std::wstring dst = NormalizeDirPath(destination).GetWide();
    if (FullFolderKey(dst).rfind(FullFolderKey(src), 0) == 0)
        return CL_ERR_INVALID_PARAM;
    /* The folders first, in walk order; then the files, which are
     * independent once their folders exist, by a few threads. A failed
     * file is reported before a later failure of the walk, as a walk that
     * copied as it went would have. */
    CopyWalk walk;
    WalkForCopy(src, dst, walk);
    uint32_t r = RunParallelJobs(walk.files.size(), [&](size_t i) -> uint32_t {
        return CopyOneFile(walk.files[i]);
    });
    return r ? r : walk.error;
}
