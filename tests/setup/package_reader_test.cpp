// The package payload: the packer's output read back and extracted (all at
// once, or each file when something needs it), and a table of malformed
// payloads that must be refused without writing outside the destination.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/base/memory.h"
#include "setup/osutil/deferred_files.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/file_copy.h"
#include "setup/osutil/image_file.h"
#include "setup/osutil/parallel_jobs.h"
#include "setup/package_reader.h"

namespace {
using Bytes = std::vector<uint8_t>;

std::wstring TempDir(const wchar_t* tag)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring d = std::wstring(base) + L"pkgtest_" + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    DeleteDirTree(d.c_str(), nullptr);
    EXPECT_EQ(CreateDirTree(d.c_str()), 0u);
    return d;
}

Bytes ReadFileBytes(const std::wstring& p)
{
    std::ifstream in(p.c_str(), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int CountEntries(const std::wstring& dir)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"*").c_str(), &fd);
    int n = 0;
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) ++n;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
}

// Builds payloads by hand, for the malformed cases.
struct Builder {
    Bytes b;
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); }
    void Str(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); U32(static_cast<uint32_t>(s.size())); }
    void Entry(uint32_t off, uint32_t size, uint8_t flags, const std::string& name)
    {
        U32(off); U32(size); b.push_back(flags); Str(name);
    }
    uint32_t Pos() const { return static_cast<uint32_t>(b.size()); }
    void Raw(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
    void Trailer() { Str("This is a file list ."); }
};

// One file "f.txt" ("hello") inside folder "D", as the packer lays it out.
Bytes SmallPayload(const std::string& fileName = "f.txt", const std::string& dirName = "D")
{
    Builder p;
    p.Raw("hello");                       // 0..5
    uint32_t dirStart = 0;
    p.Entry(0, 5, 0, fileName);
    p.U32(0); p.U32(1);                   // D's list
    uint32_t dirSize = p.Pos() - dirStart;
    p.Entry(dirStart, dirSize, 0x80, dirName);
    p.U32(0); p.U32(1);                   // root list
    p.Trailer();
    return p.b;
}

class PackageReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadPackageResource(PACKAGE_RESOURCE_ID, &m_data, &m_size));
        m_reader.SetData(m_data, m_size);
    }
    void TearDown() override { MemFree(&m_data); }
    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    CPackageReader m_reader;
};
}

TEST_F(PackageReader, ListsEveryFileAndEmptyFolderOfThePackedTree)
{
    PackageEntryArray entries;
    ASSERT_TRUE(m_reader.ParseFileList(entries));
    std::set<std::wstring> paths;
    for (const auto& e : entries) paths.insert(e.m_path);
    const std::set<std::wstring> expected = {
        L"readme.txt",
        L"\\Empty\\Inner\\",
        L"\\PackageFiles\\SetupScript.xml",
        L"\\PackageFiles\\Reg\\",
        L"\\PackageFiles\\bin\\LICENSE",
        L"\\PackageFiles\\bin\\empty.dat",
        L"\\PackageFiles\\bin\\bytes.bin",
        L"\\PackageFiles\\bin\\large.bin",
        L"\\PackageFiles\\deep\\a\\b\\c\\file.txt",
    };
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(entries.size(), expected.size());
}

namespace {
// Extracts everything the reader holds and compares it with the packed tree.
void ExpectTheSameBytesAndFolders(CPackageReader& reader, const wchar_t* tag)
{
    PackageEntryArray entries;
    ASSERT_TRUE(reader.ParseFileList(entries));
    std::wstring dest = TempDir(tag);
    ASSERT_TRUE(reader.ExtractFiles(entries, L"", dest));
    const std::wstring src = L"T:\\tests\\data\\pkg_roundtrip";
    for (const auto& e : entries) {
        std::wstring out = dest + (e.m_path[0] == L'\\' ? e.m_path.substr(1) : e.m_path);
        if (e.IsDirectory()) {
            EXPECT_TRUE(IsDirectoryPath(out.c_str())) << out.c_str();
            EXPECT_EQ(CountEntries(out), 0);
        } else {
            std::wstring orig = src + (e.m_path[0] == L'\\' ? e.m_path : L"\\" + e.m_path);
            Bytes want = ReadFileBytes(orig);
            EXPECT_FALSE(IsDirectoryPath(out.c_str())) << "LICENSE has no dot and must stay a file";
            EXPECT_EQ(ReadFileBytes(out), want) << out.c_str();
            if (e.m_name == L"large.bin") { EXPECT_EQ(want.size(), 100000u); }
        }
    }
    EXPECT_EQ(DeleteDirTree(dest.c_str(), nullptr), 0u);
}
}

TEST_F(PackageReader, ExtractsTheSameBytesAndFolders)
{
    ExpectTheSameBytesAndFolders(m_reader, L"all");
}

// In place, the contents come from the program's file at the resource's
// place rather than through the image's pages: the same bytes.
TEST_F(PackageReader, ExtractsTheSameBytesFromTheResourceInPlace)
{
    const uint8_t* inPlace = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(FindPackageResource(PACKAGE_RESOURCE_ID, &inPlace, &size));
    CImageFileRange range;
    EXPECT_TRUE(range.Open(inPlace, size));  // the way the reader reads it
    CPackageReader reader;
    reader.SetData(inPlace, size);
    ExpectTheSameBytesAndFolders(reader, L"inplace");
}

TEST_F(PackageReader, TheResourceIsReadInPlaceAndTheCopyHoldsTheSameBytes)
{
    const uint8_t* inPlace = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(FindPackageResource(PACKAGE_RESOURCE_ID, &inPlace, &size));
    ASSERT_EQ(size, m_size);
    EXPECT_NE(inPlace, m_data);
    EXPECT_EQ(memcmp(inPlace, m_data, size), 0);
    // Inside the program's own image, not a copy on the heap.
    HMODULE self = GetModuleHandleW(nullptr);
    MEMORY_BASIC_INFORMATION info = {};
    ASSERT_TRUE(VirtualQuery(inPlace, &info, sizeof(info)));
    EXPECT_EQ(info.AllocationBase, static_cast<void*>(self));
    EXPECT_EQ(info.Type, static_cast<DWORD>(MEM_IMAGE));
}

TEST_F(PackageReader, ExtractsTheScriptAloneWhatEverItsCase)
{
    PackageEntryArray entries;
    ASSERT_TRUE(m_reader.ParseFileList(entries));
    std::wstring dest = TempDir(L"one");
    ASSERT_TRUE(m_reader.ExtractFiles(entries, L"\\packagefiles\\setupscript.xml", dest));
    EXPECT_EQ(CountEntries(dest), 1);
    EXPECT_EQ(CountEntries(dest + L"PackageFiles\\"), 1);
    EXPECT_FALSE(ReadFileBytes(dest + L"PackageFiles\\SetupScript.xml").empty());
    EXPECT_FALSE(m_reader.ExtractFiles(entries, L"\\PackageFiles\\missing.xml", dest));
    DeleteDirTree(dest.c_str(), nullptr);
}

TEST(PackageReaderFormat, OnlyATrailerAndAnEmptyRootList)
{
    Builder p;
    p.U32(0); p.U32(0);
    p.Trailer();
    CPackageReader r;
    r.SetData(p.b.data(), p.Pos());
    PackageEntryArray entries;
    EXPECT_TRUE(r.ParseFileList(entries));
    EXPECT_TRUE(entries.empty());
    std::wstring dest = TempDir(L"empty");
    EXPECT_TRUE(r.ExtractFiles(entries, L"", dest));
    DeleteDirTree(dest.c_str(), nullptr);
}

TEST(PackageReaderFormat, SmallPayloadReadsAndEveryTruncationIsRefused)
{
    Bytes good = SmallPayload();
    CPackageReader r;
    r.SetData(good.data(), static_cast<uint32_t>(good.size()));
    PackageEntryArray entries;
    ASSERT_TRUE(r.ParseFileList(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].m_path, L"\\D\\f.txt");
    for (size_t cut = 1; cut < good.size(); ++cut) {
        // a prefix (the end is gone) and a suffix (the start is gone)
        Bytes head(good.begin(), good.begin() + cut);
        Bytes tail(good.begin() + cut, good.end());
        for (const Bytes* b : {&head, &tail}) {
            CPackageReader t;
            t.SetData(b->data(), static_cast<uint32_t>(b->size()));
            PackageEntryArray e;
            EXPECT_FALSE(t.ParseFileList(e)) << "cut at " << cut;
        }
    }
}

TEST(PackageReaderFormat, MalformedPayloadsAreRefused)
{
    struct Case { const char* what; Bytes payload; };
    std::vector<Case> cases;

    Bytes wrongTrailer = SmallPayload();
    wrongTrailer[wrongTrailer.size() - 6] = 'X';
    cases.push_back({"wrong trailer", wrongTrailer});

    for (const char* bad : {"..", ".", "a\\..\\..\\x", "C:x", "f.txt:stream", "con", "LPT1.txt", "x/y", "a?", "trail."}) {
        cases.push_back({bad, SmallPayload(bad)});
        cases.push_back({bad, SmallPayload("f.txt", bad)});
    }
    cases.push_back({"name of 260", SmallPayload(std::string(260, 'n'))});
    cases.push_back({"empty name", SmallPayload("")});

    {   // file range past the end
        Builder p; p.Raw("abc"); p.Entry(0, 4000, 0, "f.txt"); p.U32(0); p.U32(1); p.Trailer();
        cases.push_back({"size past the end", p.b});
    }
    {   // offset + size overflows
        Builder p; p.Raw("abc"); p.Entry(0xFFFFFFF0u, 0x20, 0, "f.txt"); p.U32(0); p.U32(1); p.Trailer();
        cases.push_back({"offset overflow", p.b});
    }
    {   // base + offset overflows
        Builder p; p.Raw("abc"); p.Entry(0x10, 1, 0, "f.txt"); p.U32(0xFFFFFFFFu); p.U32(1); p.Trailer();
        cases.push_back({"base overflow", p.b});
    }
    {   // a folder whose list is the root list itself
        Builder p; p.Raw("pad");
        uint32_t listEnd = p.Pos() + 4 + 4 + 1 + 1 + 4 + 8;  // one entry named "L", then base and count
        p.Entry(0, listEnd, 0x80, "L"); p.U32(0); p.U32(1); p.Trailer();
        cases.push_back({"self-referring folder", p.b});
    }
    {   // a count far larger than the entries there
        Builder p; p.Raw("hello"); p.Entry(0, 5, 0, "f.txt"); p.U32(0); p.U32(1000000); p.Trailer();
        cases.push_back({"bogus count", p.b});
    }
    {   // the trailer's length field larger than what lies before it
        Builder p; p.U32(0); p.U32(0); p.Raw("This is a file list ."); p.U32(4000);
        cases.push_back({"trailer length", p.b});
    }

    std::wstring parent = TempDir(L"bad");
    std::wstring dest = parent + L"dest\\";
    for (const auto& c : cases) {
        CPackageReader r;
        r.SetData(c.payload.data(), static_cast<uint32_t>(c.payload.size()));
        PackageEntryArray entries;
        BOOL parsed = r.ParseFileList(entries);
        BOOL extracted = parsed && r.ExtractFiles(entries, L"", dest);
        EXPECT_FALSE(extracted) << c.what;
        EXPECT_FALSE(parsed) << c.what;
        EXPECT_LE(CountEntries(parent), 1) << "nothing beside the destination: " << c.what;
    }
    DeleteDirTree(parent.c_str(), nullptr);
}

TEST(PackageReaderFormat, DeepNestingIsBoundedNotAStackOverflow)
{
    // 200 nested folders, each holding the next: refused by the depth limit.
    Builder p;
    uint32_t start = 0, size = 0;
    p.U32(0); p.U32(0);                      // innermost empty list
    size = p.Pos();
    for (int i = 0; i < 200; ++i) {
        p.Entry(start, size, 0x80, "d");
        p.U32(0); p.U32(1);
        size = p.Pos() - start;
    }
    p.Entry(start, size, 0x80, "top"); p.U32(0); p.U32(1);
    p.Trailer();
    CPackageReader r;
    r.SetData(p.b.data(), p.Pos());
    PackageEntryArray entries;
    EXPECT_FALSE(r.ParseFileList(entries));
}

TEST(PackageReaderFormat, NestedFlagsAndRootFlagsDiffer)
{
    // At the root only 0x80 is a folder: 0x81 is a file there.
    Builder p; p.Raw("abc"); p.Entry(0, 3, 0x81, "odd"); p.U32(0); p.U32(1); p.Trailer();
    CPackageReader r;
    r.SetData(p.b.data(), p.Pos());
    PackageEntryArray entries;
    ASSERT_TRUE(r.ParseFileList(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].m_path, L"odd");
}

TEST(PackageReaderFormat, ArgumentsAndMissingResource)
{
    uint8_t* d = nullptr;
    uint32_t n = 0;
    EXPECT_FALSE(LoadPackageResource(171, &d, &n));
    EXPECT_FALSE(LoadPackageResource(170, nullptr, &n));
    const uint8_t* inPlace = nullptr;
    EXPECT_FALSE(FindPackageResource(171, &inPlace, &n));
    EXPECT_FALSE(FindPackageResource(170, nullptr, &n));
    EXPECT_FALSE(FindPackageResource(170, &inPlace, nullptr));
    CPackageReader r;
    PackageEntryArray e;
    EXPECT_FALSE(r.ParseFileList(e));  // no data
    EXPECT_FALSE(r.WriteEntryFile(CPackageEntry(L"x", 0, 0, 0), L"C:\\x"));
}

namespace {
// prefix + n with leading zeros to width digits
std::wstring Numbered(const wchar_t* prefix, int n, size_t width)
{
    std::wstring digits = std::to_wstring(n);
    return prefix + std::wstring(width > digits.size() ? width - digits.size() : 0, L'0') + digits;
}
std::string Narrow(const std::wstring& ascii) { return std::string(ascii.begin(), ascii.end()); }

// Ten folders of thirty files, each file's bytes its own; file 125 spans
// three write pieces and its second piece starts with "FAILHERE".
struct ManyFiles {
    Bytes payload;
    std::vector<std::pair<std::wstring, Bytes>> files;  // path under the destination, bytes
    ManyFiles()
    {
        Builder p;
        std::vector<std::pair<uint32_t, uint32_t>> dirs;
        for (int d = 0; d < 10; ++d) {
            uint32_t dirStart = p.Pos();
            std::vector<std::pair<uint32_t, uint32_t>> at;
            for (int f = 0; f < 30; ++f) {
                int n = d * 30 + f;
                Bytes body(n == 125 ? 2 * PACKAGE_WRITE_PIECE + 777 : 100 + 37 * f, static_cast<uint8_t>(n));
                if (n == 125)
                    memcpy(&body[PACKAGE_WRITE_PIECE], "FAILHERE", 8);
                at.push_back({p.Pos(), static_cast<uint32_t>(body.size())});
                p.b.insert(p.b.end(), body.begin(), body.end());
                files.push_back({Numbered(L"d", d, 2) + L"\\" + Numbered(L"f", n, 3) + L".bin", body});
            }
            for (int f = 0; f < 30; ++f)
                p.Entry(at[f].first, at[f].second, 0, Narrow(Numbered(L"f", d * 30 + f, 3) + L".bin"));
            p.U32(0); p.U32(30);
            dirs.push_back({dirStart, p.Pos() - dirStart});
        }
        for (int d = 0; d < 10; ++d)
            p.Entry(dirs[d].first, dirs[d].second, 0x80, Narrow(Numbered(L"d", d, 2)));
        p.U32(0); p.U32(10);
        p.Trailer();
        payload = p.b;
    }
    // Every file is absent or whole; the count of whole ones.
    int Whole(const std::wstring& dest) const
    {
        int whole = 0;
        for (const auto& f : files) {
            std::wstring out = dest + f.first;
            if (GetFileAttributesW(out.c_str()) == INVALID_FILE_ATTRIBUTES)
                continue;
            EXPECT_EQ(ReadFileBytes(out), f.second) << out.c_str();
            ++whole;
        }
        return whole;
    }
};

BOOL WINAPI FailsAtTheMarkedPiece(HANDLE file, const void* data, DWORD size, DWORD* written, OVERLAPPED* o)
{
    if (size >= 8 && memcmp(data, "FAILHERE", 8) == 0) {
        WriteFile(file, data, size / 2, written, o);  // part of it reached the disk
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return WriteFile(file, data, size, written, o);
}

class PackageReaderMany : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_reader.SetData(m_many.payload.data(), static_cast<uint32_t>(m_many.payload.size()));
        ASSERT_TRUE(m_reader.ParseFileList(m_entries));
        ASSERT_EQ(m_entries.size(), 300u);
        SetParallelJobThreads(8);
    }
    void TearDown() override
    {
        SetParallelJobThreads(0);
        SetPackageWriteFunction(nullptr);
    }
    ManyFiles m_many;
    CPackageReader m_reader;
    PackageEntryArray m_entries;
};
}

TEST_F(PackageReaderMany, EveryFileOnSeveralThreadsOrOne)
{
    for (unsigned threads : {8u, 1u}) {
        SetParallelJobThreads(threads);
        std::wstring dest = TempDir(L"many");
        EXPECT_TRUE(m_reader.ExtractFiles(m_entries, L"", dest));
        EXPECT_EQ(m_many.Whole(dest), 300) << threads;
        DeleteDirTree(dest.c_str(), nullptr);
    }
}

TEST_F(PackageReaderMany, AWriteThatFailsPartWayFailsTheExtractionAndLeavesNoShortFile)
{
    SetPackageWriteFunction(FailsAtTheMarkedPiece);
    std::wstring dest = TempDir(L"manyfail");
    EXPECT_FALSE(m_reader.ExtractFiles(m_entries, L"", dest));
    EXPECT_EQ(GetFileAttributesW((dest + L"d04\\f125.bin").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_LT(m_many.Whole(dest), 300);
    DeleteDirTree(dest.c_str(), nullptr);
}

TEST_F(PackageReaderMany, ADestinationFileHeldOpenFailsTheExtraction)
{
    std::wstring dest = TempDir(L"manyheld");
    ASSERT_EQ(CreateDirTree((dest + L"d06\\").c_str()), 0u);
    std::wstring heldPath = dest + L"d06\\f190.bin";
    HANDLE held = CreateFileW(heldPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(held, "mine", 4, &written, nullptr));
    EXPECT_FALSE(m_reader.ExtractFiles(m_entries, L"", dest));
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(heldPath), (Bytes{'m', 'i', 'n', 'e'}));  // not ours to touch
    DeleteFileW(heldPath.c_str());
    EXPECT_LT(m_many.Whole(dest), 300);
    DeleteDirTree(dest.c_str(), nullptr);
}

TEST_F(PackageReaderMany, AFolderUsedAgainHasItsOldFilesReplacedWhole)
{
    std::wstring dest = TempDir(L"manyagain");
    ASSERT_TRUE(m_reader.ExtractFiles(m_entries, L"", dest));
    // An old file longer than the new one: nothing of its tail may stay.
    std::wstring old = dest + L"d03\\f100.bin";
    HANDLE h = CreateFileW(old.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Bytes junk(50000, 0xEE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, junk.data(), static_cast<DWORD>(junk.size()), &written, nullptr));
    CloseHandle(h);
    EXPECT_TRUE(m_reader.ExtractFiles(m_entries, L"", dest));
    EXPECT_EQ(m_many.Whole(dest), 300);
    DeleteDirTree(dest.c_str(), nullptr);
}

namespace {
// Both trees hold the same names, folders and bytes (names without regard
// to case, as the system compares them).
void ExpectSameTree(const std::wstring& got, const std::wstring& want)
{
    auto list = [](const std::wstring& dir) {
        std::map<std::wstring, bool> names;  // upper-case name -> folder
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((dir + L"*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L".."))
                continue;
            std::wstring n = fd.cFileName;
            CharUpperBuffW(&n[0], static_cast<DWORD>(n.size()));
            names[n] = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        } while (FindNextFileW(h, &fd));
        FindClose(h);
        return names;
    };
    auto a = list(got), b = list(want);
    EXPECT_EQ(a, b) << got.c_str();
    for (const auto& n : b) {
        if (!a.count(n.first))
            continue;
        if (n.second)
            ExpectSameTree(got + n.first + L"\\", want + n.first + L"\\");
        else
            EXPECT_EQ(ReadFileBytes(got + n.first), ReadFileBytes(want + n.first)) << (got + n.first).c_str();
    }
}

void Put(const std::wstring& path, const std::string& text)
{
    std::ofstream(path.c_str(), std::ios::binary) << text;
}

const wchar_t kTree[] = L"T:\\tests\\data\\pkg_roundtrip\\";
const wchar_t kScriptEntry[] = L"\\PackageFiles\\SetupScript.xml";

// Fails the one write of large.bin (100,000 bytes, one piece) half-way.
BOOL WINAPI FailsTheLargeFile(HANDLE file, const void* data, DWORD size, DWORD* written, OVERLAPPED* o)
{
    if (size == 100000) {
        WriteFile(file, data, size / 2, written, o);
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return WriteFile(file, data, size, written, o);
}

// The payload read in place, its files written only when needed.
class PackageOnDemand : public ::testing::Test {
protected:
    void SetUp() override
    {
        const uint8_t* inPlace = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(FindPackageResource(PACKAGE_RESOURCE_ID, &inPlace, &size));
        m_reader.SetData(inPlace, size);
        ASSERT_TRUE(m_reader.ParseFileList(m_entries));
        m_pkg = TempDir(L"demand");
        m_out = TempDir(L"demandout");
        ASSERT_EQ(DeferredFileCount(), 0u);
        ASSERT_TRUE(m_reader.ExtractOnDemand(m_entries, kScriptEntry, m_pkg));
    }
    void TearDown() override
    {
        SetPackageWriteFunction(nullptr);
        EXPECT_EQ(DeleteDirTree(m_pkg.c_str(), nullptr), 0u);
        EXPECT_EQ(DeleteDirTree(m_out.c_str(), nullptr), 0u);
        EXPECT_EQ(DeferredFileCount(), 0u) << "a deleted package folder leaves nothing waiting";
    }
    CPackageReader m_reader;
    PackageEntryArray m_entries;
    std::wstring m_pkg, m_out;
};
}

// Only the script and the folders are written at once; a folder copy takes
// the other files straight from the payload and leaves the package folder
// as it was; writing them all later gives the packed tree.
TEST_F(PackageOnDemand, OnlyTheScriptAtOnceAndAFolderCopyWritesTheRestAtItsDestination)
{
    EXPECT_FALSE(ReadFileBytes(m_pkg + L"PackageFiles\\SetupScript.xml").empty());
    EXPECT_EQ(DeferredFileCount(), 6u);
    EXPECT_TRUE(IsDeferredFile((m_pkg + L"PackageFiles\\bin\\large.bin").c_str()));
    EXPECT_EQ(GetFileAttributesW((m_pkg + L"readme.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(IsDirectoryPath((m_pkg + L"Empty\\Inner").c_str()));
    EXPECT_TRUE(IsDirectoryPath((m_pkg + L"PackageFiles\\deep\\a\\b\\c").c_str()));
    EXPECT_FALSE(IsEmptyDirectory((m_pkg + L"PackageFiles\\bin").c_str())) << "its files are only waiting";

    EXPECT_EQ(CopyDirTree(m_pkg.c_str(), m_out.c_str()), 0u);
    ExpectSameTree(m_out, kTree);
    EXPECT_EQ(DeferredFileCount(), 6u);
    EXPECT_EQ(GetFileAttributesW((m_pkg + L"PackageFiles\\bin\\bytes.bin").c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_EQ(WriteAllDeferredFiles(), 0u);
    EXPECT_EQ(DeferredFileCount(), 0u);
    ExpectSameTree(m_pkg, kTree);
}

// A single-file copy, a copy onto an existing destination and a file
// written meanwhile all need or meet the real file: each gets the
// package's bytes.
TEST_F(PackageOnDemand, TheFileItselfIsWrittenWhereACopyNeedsIt)
{
    std::wstring bytes = m_pkg + L"PackageFiles\\bin\\bytes.bin";
    Bytes want = ReadFileBytes(std::wstring(kTree) + L"PackageFiles\\bin\\bytes.bin");
    ASSERT_FALSE(want.empty());
    int deferred = 0;
    EXPECT_EQ(CopyFileReplacing(bytes.c_str(), (m_out + L"one.bin").c_str(), 1, &deferred), 0u);
    EXPECT_EQ(ReadFileBytes(m_out + L"one.bin"), want);
    EXPECT_EQ(ReadFileBytes(bytes), want);
    EXPECT_FALSE(IsDeferredFile(bytes.c_str()));
    EXPECT_EQ(WriteDeferredFile(bytes.c_str()), 0u) << "nothing left to do";

    // A destination that exists: the whole replacement, from the real file.
    std::wstring license = m_pkg + L"PackageFiles\\bin\\LICENSE";
    ASSERT_EQ(CreateDirTree((m_out + L"tree\\PackageFiles\\bin\\").c_str()), 0u);
    Put(m_out + L"tree\\PackageFiles\\bin\\LICENSE", std::string(70000, 'x'));
    // A file the walk also meets on disk, not yet whole: the payload's bytes.
    Put(m_pkg + L"PackageFiles\\bin\\large.bin", "half");
    EXPECT_EQ(CopyDirTree((m_pkg + L"PackageFiles").c_str(), (m_out + L"tree\\PackageFiles").c_str()), 0u);
    ExpectSameTree(m_out + L"tree\\PackageFiles\\", std::wstring(kTree) + L"PackageFiles\\");
    EXPECT_FALSE(IsDeferredFile(license.c_str()));
    EXPECT_TRUE(IsDeferredFile((m_pkg + L"PackageFiles\\bin\\large.bin").c_str()));
}

// What the file helpers write or delete at a waiting path is what stays:
// the package's bytes never come back over it.
TEST_F(PackageOnDemand, APathWrittenOrDeletedMeanwhileIsNoLongerWaiting)
{
    std::wstring readme = m_pkg + L"readme.txt", license = m_pkg + L"PackageFiles\\bin\\LICENSE";
    Put(m_out + L"mine.txt", "mine");
    int deferred = 0;
    EXPECT_EQ(CopyFileReplacing((m_out + L"mine.txt").c_str(), readme.c_str(), 0, &deferred), 0u);
    EXPECT_EQ(DeleteFileOrDefer(license.c_str(), &deferred), 0u);
    EXPECT_EQ(DeferredFileCount(), 4u);
    EXPECT_EQ(WriteAllDeferredFiles(), 0u);
    EXPECT_EQ(ReadFileBytes(readme), (Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(GetFileAttributesW(license.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadFileBytes(m_pkg + L"PackageFiles\\deep\\a\\b\\c\\file.txt"),
              ReadFileBytes(std::wstring(kTree) + L"PackageFiles\\deep\\a\\b\\c\\file.txt"));
}

// A write that fails part-way, at the destination and then for the file
// itself: the copy reports it, no short file is left at either place, and
// the file still waits; the other files are whole or absent.
TEST_F(PackageOnDemand, AFailedWriteFailsTheCopyAndLeavesNoShortFile)
{
    SetPackageWriteFunction(FailsTheLargeFile);
    std::wstring large = L"PackageFiles\\bin\\large.bin";
    EXPECT_EQ(CopyDirTree(m_pkg.c_str(), m_out.c_str()), static_cast<uint32_t>(ERROR_DISK_FULL));
    EXPECT_EQ(GetFileAttributesW((m_out + large).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW((m_pkg + large).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(IsDeferredFile((m_pkg + large).c_str()));
    for (const auto& e : m_entries) {
        std::wstring out = m_out + (e.m_path[0] == L'\\' ? e.m_path.substr(1) : e.m_path);
        if (e.IsDirectory() || GetFileAttributesW(out.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(kTree + (e.m_path[0] == L'\\' ? e.m_path.substr(1) : e.m_path)))
            << out.c_str();
    }
    EXPECT_EQ(WriteAllDeferredFiles(), static_cast<uint32_t>(ERROR_DISK_FULL));
    EXPECT_EQ(GetFileAttributesW((m_pkg + large).c_str()), INVALID_FILE_ATTRIBUTES);
    SetPackageWriteFunction(nullptr);
    EXPECT_EQ(WriteAllDeferredFiles(), 0u);
    ExpectSameTree(m_pkg, kTree);
}
