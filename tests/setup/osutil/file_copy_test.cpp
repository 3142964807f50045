// test-prefixes: win64 win32
// test-depends: ver_table ver_notable ver_none
// Files and folder trees copied into place, over old, newer and busy files.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/base/error_codes.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/file_copy.h"
#include "setup/osutil/parallel_jobs.h"
#include "tests/setup/osutil/file_fixtures.h"

namespace {
// Started as a copy of this program with this switch, the process only
// waits to be ended: a running ".exe" destination.
struct RunningChild {
    RunningChild()
    {
        if (wcsstr(GetCommandLineW(), L"--wait-child")) {
            Sleep(60000);
            ExitProcess(0);
        }
    }
} g_child;

std::wstring Version(const wchar_t* name)
{
    return std::wstring(L"T:\\tests\\setup\\version\\") + name;
}

std::wstring LinkFixture(const wchar_t* name)
{
    BOOL wow = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow);
    return std::wstring(L"T:\\tests\\data\\file_links\\") + (wow ? L"w64\\" : L"w32\\") + name;
}

TEST(NormalizeDirPath, OneTrailingBackslashAndNoDoubles)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"C:\\A", L"C:\\A\\"},
        {L"C:\\A\\", L"C:\\A\\"},
        {L"C:/A/B", L"C:\\A\\B\\"},
        {L"C:\\\\A\\\\\\B", L"C:\\A\\\\B\\"},  // replaced left to right, once
        {L"", L"\\"},
        {nullptr, L"\\"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(NormalizeDirPath(c.in).GetWide(), c.out) << (c.in ? c.in : L"(null)");
}

TEST(CopyFileReplacing, CopiesAndRefusesBadArguments)
{
    TempFolder t(L"copy");
    std::wstring src = t / L"src.txt", dst = t / L"dst.txt";
    ASSERT_TRUE(Put(src, "new"));
    int deferred = 7;
    EXPECT_EQ(CopyFileReplacing(src.c_str(), dst.c_str(), 0, &deferred), 0u);
    EXPECT_EQ(Text(dst), "new");
    EXPECT_EQ(deferred, 0);

    // A read-only old file is replaced.
    ASSERT_TRUE(Put(dst, "old"));
    SetFileAttributesW(dst.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(CopyFileReplacing(src.c_str(), dst.c_str(), 1, nullptr), 0u);
    EXPECT_EQ(Text(dst), "new");

    // Onto itself (also through another spelling): the file stays.
    std::wstring again = t.path() + L"\\.\\SRC.TXT";
    EXPECT_EQ(CopyFileReplacing(src.c_str(), again.c_str(), 0, nullptr), 0u);
    EXPECT_EQ(Text(src), "new");

    EXPECT_EQ(CopyFileReplacing((t / L"missing").c_str(), dst.c_str(), 0, nullptr), (uint32_t)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CopyFileReplacing(t.path().c_str(), dst.c_str(), 0, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CopyFileReplacing(src.c_str(), t.path().c_str(), 0, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CopyFileReplacing(nullptr, dst.c_str(), 0, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CopyFileReplacing(src.c_str(), L"", 0, nullptr), CL_ERR_INVALID_PARAM);
    // A destination folder that does not exist: the system's path error.
    EXPECT_EQ(CopyFileReplacing(src.c_str(), (t / L"no\\dst.txt").c_str(), 0, nullptr),
              (uint32_t)ERROR_PATH_NOT_FOUND);
}

TEST(CopyFileReplacing, ComparesVersionsOnlyWhenAsked)
{
    TempFolder t(L"copyver");
    // ver_table is 1.2.3.4, ver_notable 2.0.65535.7, ver_none has none.
    struct Case {
        const wchar_t* source;
        const wchar_t* installed;
        int compare;
        bool replaced;
    } cases[] = {
        {L"ver_table.dll", L"ver_notable.dll", 1, false},  // older source: the newer file stays
        {L"ver_table.dll", L"ver_notable.dll", 0, true},
        {L"ver_notable.dll", L"ver_table.dll", 1, true},   // newer source
        {L"ver_table.dll", L"ver_table.dll", 1, true},     // same version
        {L"ver_table.dll", L"ver_none.dll", 1, true},      // installed file without a version
        {L"ver_none.dll", L"ver_table.dll", 1, true},      // source without a version
    };
    for (const Case& c : cases) {
        std::wstring dst = t / L"installed.dll";
        ASSERT_TRUE(CopyFileW(Version(c.installed).c_str(), dst.c_str(), FALSE));
        EXPECT_EQ(CopyFileReplacing(Version(c.source).c_str(), dst.c_str(), c.compare, nullptr), 0u) << c.source;
        EXPECT_EQ(Slurp(dst) == Slurp(Version(c.source)), c.replaced) << c.source << " over " << c.installed;
    }
}

TEST(CopyFileReplacing, ARunningProgramIsEndedAndReplaced)
{
    TempFolder t(L"copyexe");
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring tool = t / L"Tool.EXE", src = t / L"new.bin";
    ASSERT_TRUE(CopyFileW(self, tool.c_str(), FALSE));
    ASSERT_TRUE(Put(src, "new program"));
    std::wstring cmd = L"\"" + tool + L"\" --wait-child";
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    WaitForInputIdle(pi.hProcess, 2000);
    Sleep(300);  // let it reach its wait
    EXPECT_EQ(CopyFileReplacing(src.c_str(), tool.c_str(), 0, nullptr), 0u);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(Text(tool), "new program");
    TerminateProcess(pi.hProcess, 0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST(CopyFileReplacing, AnAsideNameThatDoesNotFitIsAnError)
{
    TempFolder t(L"copylong");
    std::wstring src = t / L"src.txt";
    ASSERT_TRUE(Put(src, "new"));
    // 255 characters: fits, but not with "_Discard_1" behind it.
    std::wstring dst = t / std::wstring(255 - t.path().size() - 1, L'x');
    ASSERT_EQ(dst.size(), 255u);
    ASSERT_TRUE(Put(dst, "old"));
    HANDLE held = HoldWithoutShareDelete(dst);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    int deferred = 0;
    EXPECT_EQ(CopyFileReplacing(src.c_str(), dst.c_str(), 0, &deferred), (uint32_t)ERROR_FILENAME_EXCED_RANGE);
    CloseHandle(held);
    EXPECT_EQ(Text(dst), "old");
}

TEST(CopyDirTree, CopiesATreeIntoAnExistingFolder)
{
    TempFolder t(L"copytree");
    std::wstring src = t / L"src", dst = t / L"dst";
    ASSERT_EQ(CreateDirTree((src + L"\\sub 1.2\\deeper\\").c_str()), 0u);
    ASSERT_TRUE(Put(src + L"\\top.txt", "top"));
    ASSERT_TRUE(Put(src + L"\\sub 1.2\\deeper\\deep.txt", "deep"));
    ASSERT_TRUE(CreateDirectoryW(dst.c_str(), nullptr));
    ASSERT_TRUE(Put(dst + L"\\top.txt", "old"));
    ASSERT_TRUE(Put(dst + L"\\mine.txt", "kept"));

    EXPECT_EQ(CopyDirTree((src + L"\\").c_str(), dst.c_str()), 0u);
    EXPECT_EQ(Text(dst + L"\\top.txt"), "top");
    EXPECT_EQ(Text(dst + L"\\sub 1.2\\deeper\\deep.txt"), "deep");
    EXPECT_EQ(Text(dst + L"\\mine.txt"), "kept");
    // Written with forward slashes and doubled backslashes alike.
    std::wstring dst2 = t / L"dst2";
    ASSERT_TRUE(CreateDirectoryW(dst2.c_str(), nullptr));
    std::wstring srcSlashes = src;
    for (auto& c : srcSlashes)
        if (c == L'\\')
            c = L'/';
    EXPECT_EQ(CopyDirTree(srcSlashes.c_str(), (dst2 + L"\\\\").c_str()), 0u);
    EXPECT_EQ(Text(dst2 + L"\\sub 1.2\\deeper\\deep.txt"), "deep");

    EXPECT_EQ(CopyDirTree((t / L"missing").c_str(), dst.c_str()), (uint32_t)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CopyDirTree((src + L"\\top.txt").c_str(), dst.c_str()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CopyDirTree(nullptr, dst.c_str()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CopyDirTree(src.c_str(), L""), CL_ERR_INVALID_PARAM);
}

TEST(CopyDirTree, NoCopyFeedsItself)
{
    TempFolder t(L"copyloop");
    std::wstring src = t / L"src";
    ASSERT_EQ(CreateDirTree((src + L"\\a\\").c_str()), 0u);
    ASSERT_TRUE(Put(src + L"\\a\\f.txt", "f"));
    EXPECT_EQ(CopyDirTree(src.c_str(), (src + L"\\a\\copy").c_str()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CopyDirTree(src.c_str(), src.c_str()), CL_ERR_INVALID_PARAM);
    EXPECT_FALSE(Exists(src + L"\\a\\copy"));

    // A folder link in the source is never followed.
    std::wstring dst = t / L"dst";
    ASSERT_TRUE(CreateDirectoryW(dst.c_str(), nullptr));
    ASSERT_EQ(IsReparsePointPath(LinkFixture(L"copytree\\link").c_str()), 1);
    EXPECT_EQ(CopyDirTree(LinkFixture(L"copytree").c_str(), dst.c_str()), (uint32_t)ERROR_CANT_RESOLVE_FILENAME);
    EXPECT_FALSE(Exists(dst + L"\\link\\keep.txt"));
}

}  // namespace

namespace {
// A source tree of many small files in ten folders, each file's bytes its
// own; the failing copies below come in the middle of it.
std::vector<std::wstring> MakeManyFiles(const std::wstring& root)
{
    std::vector<std::wstring> names;
    auto numbered = [](const wchar_t* prefix, int n, size_t width) {
        std::wstring digits = std::to_wstring(n);
        return prefix + std::wstring(width - digits.size(), L'0') + digits;
    };
    for (int d = 0; d < 10; ++d) {
        std::wstring folder = numbered(L"d", d, 2);
        CreateDirTree((root + L"\\" + folder + L"\\").c_str());
        for (int f = 0; f < 30; ++f) {
            std::wstring name = folder + L"\\" + numbered(L"f", d * 30 + f, 3) + L".bin";
            std::string body(200 + 97 * f, static_cast<char>('a' + d));
            body += std::to_string(d * 30 + f);
            Put(root + L"\\" + name, body);
            names.push_back(name);
        }
    }
    return names;
}

// Every file of the copy is either absent or whole: no short file.
void ExpectNoPartialFile(const std::wstring& src, const std::wstring& dst, const std::vector<std::wstring>& names,
                         int* copied)
{
    *copied = 0;
    for (const std::wstring& n : names) {
        if (!Exists(dst + L"\\" + n) || IsDirectoryPath((dst + L"\\" + n).c_str()))
            continue;
        EXPECT_EQ(Text(dst + L"\\" + n), Text(src + L"\\" + n)) << n;
        ++*copied;
    }
}

struct CopyThreads {
    explicit CopyThreads(unsigned n) { SetParallelJobThreads(n); }
    ~CopyThreads()
    {
        SetParallelJobThreads(0);
        SetFileCopyFunction(nullptr);
    }
};

// Copies half of f150.bin, then reports a full disk: what a copy that
// fails part-way leaves.
BOOL WINAPI FailsHalfWay(const wchar_t* source, const wchar_t* destination, BOOL failIfExists)
{
    if (!wcsstr(source, L"f150.bin"))
        return CopyFileW(source, destination, failIfExists);
    std::string body = Text(source);
    Put(destination, body.substr(0, body.size() / 2));
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
}

TEST(CopyDirTree, ManyFilesOnSeveralThreadsAllArrive)
{
    TempFolder t(L"copymany");
    std::wstring src = t / L"src", dst = t / L"dst";
    auto names = MakeManyFiles(src);
    ASSERT_EQ(CreateDirTree((dst + L"\\d03\\").c_str()), 0u);
    ASSERT_TRUE(Put(dst + L"\\d03\\f095.bin", "an older copy"));  // replaced as before
    CopyThreads use(8);
    EXPECT_EQ(CopyDirTree(src.c_str(), dst.c_str()), 0u);
    int copied = 0;
    ExpectNoPartialFile(src, dst, names, &copied);
    EXPECT_EQ(copied, 300);
}

TEST(CopyDirTree, AFileThatFailsPartWayIsReportedAndLeftOut)
{
    TempFolder t(L"copyfail");
    std::wstring src = t / L"src", dst = t / L"dst";
    auto names = MakeManyFiles(src);
    ASSERT_TRUE(CreateDirectoryW(dst.c_str(), nullptr));
    CopyThreads use(8);
    SetFileCopyFunction(FailsHalfWay);
    EXPECT_EQ(CopyDirTree(src.c_str(), dst.c_str()), (uint32_t)ERROR_DISK_FULL);
    EXPECT_FALSE(Exists(dst + L"\\d05\\f150.bin"));
    int copied = 0;
    ExpectNoPartialFile(src, dst, names, &copied);
    EXPECT_LT(copied, 300);
}

TEST(CopyDirTree, TheFirstFailureOfTheWalkIsTheOneReported)
{
    TempFolder t(L"copyfirst");
    std::wstring src = t / L"src";
    auto names = MakeManyFiles(src);
    // A source that cannot be read (held without sharing) and a destination
    // name taken by a folder: two failures, in the order the system lists
    // the tree. A plain walk on one thread meets one of them first; the
    // threads must answer the same.
    HANDLE held = CreateFileW((src + L"\\d06\\f185.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    uint32_t results[2] = {0, 0};
    for (unsigned threads : {1u, 8u}) {
        CopyThreads use(threads);
        std::wstring dst = t / (L"dst" + std::to_wstring(threads));
        ASSERT_EQ(CreateDirTree((dst + L"\\d02\\f070.bin\\").c_str()), 0u);
        results[threads == 1 ? 0 : 1] = CopyDirTree(src.c_str(), dst.c_str());
        EXPECT_FALSE(Exists(dst + L"\\d06\\f185.bin")) << threads;
        int copied = 0;
        ExpectNoPartialFile(src, dst, names, &copied);
    }
    CloseHandle(held);
    EXPECT_TRUE(results[0] == CL_ERR_INVALID_PARAM || results[0] == ERROR_SHARING_VIOLATION) << results[0];
    EXPECT_EQ(results[1], results[0]);
}
