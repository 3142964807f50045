// The package payload carried as the program's resource (type 256, id 170)
// and its extraction into the package folder.
//
// The payload is read from its end: the trailer "This is a file list ."
// (text, then its length), before it the root entry list (entries, base,
// count), and before that file contents and the lists of sub-folders, each
// list after everything it refers to. Numbers are u32 little-endian; a
// string is its bytes followed by its length; an entry is offset, size, a
// flags byte (0x80 folder) and its name.
//
// Everything is checked against the payload: offsets and sizes must lie
// inside it, a folder's list inside the region that holds the folder, names
// must be plain file names; extraction never writes outside the destination.
#ifndef SETUP_PACKAGE_READER_H
#define SETUP_PACKAGE_READER_H

#include <windows.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CImageFileRange;

#define PACKAGE_RESOURCE_TYPE 256
#define PACKAGE_RESOURCE_ID 170
#define PACKAGE_ENTRY_DIRECTORY 0x80
#define PACKAGE_TRAILER "This is a file list ."
// Deeper folders than this are refused (a loop in the lists, or a bomb).
#define PACKAGE_MAX_DEPTH 64
// Bytes an extracted file is written in at most per call.
#define PACKAGE_WRITE_PIECE (1u << 20)

class CPackageEntry {
public:
    CPackageEntry();
    CPackageEntry(const std::wstring& name, uint32_t size, uint32_t offset, uint8_t flags);
    virtual ~CPackageEntry() {}

    bool IsDirectory() const { return (m_flags & PACKAGE_ENTRY_DIRECTORY) != 0; }

    std::wstring m_name;   // as stored
    std::wstring m_path;   // under the destination folder
    uint32_t m_size;       // file size or the folder's subtree size; -1 unset
    uint32_t m_offset;     // absolute offset in the payload; -1 unset
    uint8_t m_flags;       // 0x80 folder, 0 file
};

// Every file of the tree and every empty folder, in list order.
typedef std::vector<CPackageEntry> PackageEntryArray;

class CPackageReader {
public:
    CPackageReader();
    virtual ~CPackageReader() {}

    // Attaches the payload (not owned); ignored when either is 0. When the
    // bytes lie in a loaded program image (the resource read in place), file
    // contents are read from the program's file at that place, so that the
    // payload's pages never become resident; the image is the fall-back.
    void SetData(const uint8_t* data, uint32_t size);

    // Lists the payload's entries; FALSE for a payload that breaks the rules.
    BOOL ParseFileList(PackageEntryArray& out);

    // The backward readers: each reads the structure ending at *end, checks
    // that it lies at or above the region's floor, and moves *end down over it.
    BOOL ReadTrailingString(std::string& out, const uint8_t* data, uint32_t* end);
    BOOL ReadEntryList(std::vector<CPackageEntry>& out, const uint8_t* data, uint32_t* end, uint32_t* base);
    BOOL ReadEntry(CPackageEntry& out, const uint8_t* data, uint32_t* end);
    BOOL ReadDirectory(PackageEntryArray& out, const CPackageEntry& directory,
                       const std::wstring& parentPath, const uint8_t* data, uint32_t* end);

    // Writes the entries under destination. An empty filter writes all; else
    // only the entry whose path equals the filter (without regard to case).
    // Every target is checked and every folder made first, in list order;
    // then the files, which are independent, are written by a few threads
    // (RunParallelJobs). FALSE at the first target outside destination or
    // folder that cannot be made (nothing written then), or when a file
    // cannot be written: files not yet started are not written, and the
    // failed file is removed, never left short.
    BOOL ExtractFiles(const PackageEntryArray& entries, const std::wstring& filter,
                      const std::wstring& destination);

    // As ExtractFiles for the whole list, but only the file whose path
    // equals now (without regard to case) is written at once; every other
    // file is deferred (DeferFile): written when something needs it, or
    // straight to a folder copy's destination. The payload must stay
    // readable for the life of the process (the program's resource). When
    // its bytes cannot be read from the program's file, all files are
    // written at once.
    BOOL ExtractOnDemand(const PackageEntryArray& entries, const std::wstring& now,
                         const std::wstring& destination);

    // Writes one file entry's bytes to target, replacing it, from the
    // payload in pieces of PACKAGE_WRITE_PIECE bytes. A failed write or
    // close removes the file. Safe to call from several threads at once.
    BOOL WriteEntryFile(const CPackageEntry& entry, const std::wstring& target);

private:
    typedef std::vector<std::pair<const CPackageEntry*, std::wstring>> PackageTargets;
    // Checks every target of the entries the filter lets through and makes
    // their folders; the files' targets in list order.
    BOOL PlanTargets(const PackageEntryArray& entries, const std::wstring& filter,
                     const std::wstring& destination, PackageTargets& files);
    BOOL WriteTargets(const PackageTargets& files);
    BOOL ReadU32(const uint8_t* data, uint32_t* end, uint32_t* value);
    BOOL AcceptRange(uint32_t offset, uint32_t size, uint32_t floor, uint32_t ceiling) const;

    const uint8_t* m_data;
    uint32_t m_size;
    std::shared_ptr<CImageFileRange> m_file;  // the payload in the program's file, when found
    uint32_t m_floor;  // lowest offset the structure being read may reach
    int m_depth;
};

// 1 when name is a plain file name that stays where it is put: not empty,
// not "." or "..", no separator, drive or stream colon, wildcard, control
// character or device name, no trailing dot or blank.
int IsSafeEntryName(const std::wstring& name);

// Test seam: the function extraction writes file contents with (WriteFile's
// shape; null restores WriteFile), so that a test can fail a write half-way.
typedef BOOL(WINAPI* PackageWriteFn)(HANDLE file, const void* data, DWORD size, DWORD* written,
                                     OVERLAPPED* overlapped);
void SetPackageWriteFunction(PackageWriteFn fn);

// Copies resource (256, id) of the program into a new MemAlloc buffer.
BOOL LoadPackageResource(uint32_t id, uint8_t** data, uint32_t* size);
// Resource (256, id) of the program in place: the locked resource of the
// program's own image, valid for the life of the process and read only;
// nothing to free. The reader only reads, so the package needs no copy.
BOOL FindPackageResource(uint32_t id, const uint8_t** data, uint32_t* size);
// Writes resource (256, id) to a new file.
BOOL SaveResourceToFile(uint32_t id, const wchar_t* path);

#endif
