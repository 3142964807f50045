// A folder copy of a file whose bytes the process wrote from its own
// program file: taken from there while the file is as written, from the
// file once it changed or a helper wrote over it.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "setup/osutil/dir_tree.h"
#include "setup/osutil/file_copy.h"
#include "setup/osutil/image_file.h"
#include "setup/osutil/known_contents.h"
#include "tests/setup/osutil/file_fixtures.h"

namespace {
// Initialised data of this program's image: what a package file holds.
struct Pattern {
    uint8_t bytes[3000];
};
// Being constexpr, it lets the compiler compute the bytes, which are then stored in the program
// file instead of being filled in at start-up. The range opened in SetUp needs them there. The
// cast keeps the low byte: index 20 gives 265, stored as 9.
constexpr Pattern MakePattern()
{
    Pattern p{};
    for (int i = 0; i < 3000; ++i)
        p.bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    return p;
}
const Pattern kPattern = MakePattern();
// A heap copy, used to write the package file and to compare results. The range itself has to be
// opened on kPattern, since heap memory has no bytes in the program file.
const std::vector<uint8_t> kBytes(kPattern.bytes, kPattern.bytes + sizeof(kPattern.bytes));

// The structure starts zeroed, so a file that cannot be queried gives a time of zero.
FILETIME LastWrite(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA d = {};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d);
    return d.ftLastWriteTime;
}

void SetLastWrite(const std::wstring& path, const FILETIME& t)
{
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
    CloseHandle(h);
}

class KnownContentsCopy : public ::testing::Test {
protected:
    // Entries left by earlier tests go first. The file is written before it is remembered, because
    // its size and last write time are what a later lookup must match; a time read before the
    // write would make the entry useless.
    void SetUp() override
    {
        ForgetAllFileContents();
        ASSERT_TRUE(m_range->Open(kPattern.bytes, sizeof(kPattern.bytes)));
        ASSERT_EQ(CreateDirTree((m_src.path() + L"\\sub\\").c_str()), 0u);
        m_file = m_src / L"sub\\pkg.bin";
        ASSERT_TRUE(Spill(m_file, kBytes));
        RememberFileContents(m_file.c_str(), sizeof(kPattern.bytes), LastWrite(m_file), m_range, 0);
    }
    // The remembered contents live outside the fixture, so they would otherwise outlast its
    // folders and reach later tests.
    void TearDown() override { ForgetAllFileContents(); }
    uint32_t Copy() { return CopyDirTree((m_src.path() + L"\\").c_str(), (m_dst.path() + L"\\").c_str()); }

    // Shared ownership: the same object is handed over with each remembered entry, and the lookup
    // test gets it back as the source.
    std::shared_ptr<CImageFileRange> m_range = std::make_shared<CImageFileRange>();
    TempFolder m_src{L"known_src"}, m_dst{L"known_dst"};
    std::wstring m_file;
};
}

TEST_F(KnownContentsCopy, AnUnchangedFileIsWrittenFromItsKnownBytesWithItsTimeAndAttributes)
{
    // Held without any sharing, the file itself cannot be read: only the
    // known bytes can make the copy.
    HANDLE held = CreateFileW(m_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The test proves nothing unless this exclusive handle is really held during the copy.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Copy(), 0u);
    CloseHandle(held);
    std::wstring out = m_dst / L"sub\\pkg.bin";
    EXPECT_EQ(Slurp(out), kBytes);
    FILETIME a = LastWrite(m_file), b = LastWrite(out);
    EXPECT_EQ(CompareFileTime(&a, &b), 0);
    EXPECT_EQ(GetFileAttributesW(out.c_str()), GetFileAttributesW(m_file.c_str()));
}

TEST_F(KnownContentsCopy, AFileChangedSinceIsCopiedFromTheFile)
{
    struct Case {
        const char* what;
        // Each case differs from the remembered entry in one respect: the first keeps the 3000
        // bytes and moves the time, the second keeps the time and has 10 bytes.
        size_t size;
        bool sameTime;
    } cases[] = {
        {"other bytes, same size, later time", sizeof(kPattern.bytes), false},
        {"other size, same time", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target is emptied for each case, so that a copy left by the previous one cannot
        // satisfy the comparison.
        RemoveTree(m_dst.path());
        CreateDirectoryW(m_dst.path().c_str(), nullptr);
        FILETIME written = LastWrite(m_file);
        RememberFileContents(m_file.c_str(), sizeof(kPattern.bytes), written, m_range, 0);
        std::vector<uint8_t> other(c.size, 0x5A);
        ASSERT_TRUE(Spill(m_file, other));
        FILETIME later = written;
        // FILETIME counts units of 100 ns, so 10000000 is one second. The low half may wrap:
        // 0xFFFFFFFF becomes 9999999, which is less than before, and the carry then goes into the
        // high half.
        later.dwLowDateTime += 10000000;  // a second on
        if (later.dwLowDateTime < written.dwLowDateTime)
            later.dwHighDateTime++;
        SetLastWrite(m_file, c.sameTime ? written : later);
        EXPECT_EQ(Copy(), 0u);
        EXPECT_EQ(Slurp(m_dst / L"sub\\pkg.bin"), other);
    }
}

TEST_F(KnownContentsCopy, AFileAHelperWroteOverIsCopiedFromTheFileEvenWithTheSameSizeAndTime)
{
    const FILETIME written = LastWrite(m_file);
    std::wstring other = m_src / L"other.bin";
    std::vector<uint8_t> bytes(sizeof(kPattern.bytes), 0x33);
    ASSERT_TRUE(Spill(other, bytes));
    // This call has to drop the entry for its destination. Once the old time is set back, size and
    // time match the entry again, so a surviving entry would put the pattern bytes into the copy
    // instead of the 0x33 ones.
    ASSERT_EQ(CopyFileReplacing(other.c_str(), m_file.c_str(), 0, nullptr), 0u);
    SetLastWrite(m_file, written);  // what a coarse clock could give
    EXPECT_EQ(Copy(), 0u);
    EXPECT_EQ(Slurp(m_dst / L"sub\\pkg.bin"), bytes);

    // Deleted and written again by someone else: forgotten with the delete.
    RememberFileContents(m_file.c_str(), sizeof(kPattern.bytes), written, m_range, 0);
    ASSERT_EQ(DeleteFileOrDefer(m_file.c_str(), nullptr), 0u);
    ASSERT_TRUE(Spill(m_file, bytes));
    // Size and time agree with the entry remembered before the delete, so the right bytes can come
    // only from its having been forgotten.
    SetLastWrite(m_file, written);
    RemoveTree(m_dst.path());
    CreateDirectoryW(m_dst.path().c_str(), nullptr);
    EXPECT_EQ(Copy(), 0u);
    EXPECT_EQ(Slurp(m_dst / L"sub\\pkg.bin"), bytes);
}

TEST_F(KnownContentsCopy, ForgottenContentsAndOtherSpellingsOfThePath)
{
    // Another spelling of the same path finds it.
    KnownContents k;
    std::wstring upper = m_file;
    CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    EXPECT_TRUE(FindFileContents(upper.c_str(), sizeof(kPattern.bytes), LastWrite(m_file), &k));
    EXPECT_EQ(k.source.get(), m_range.get());
    // The same path and time with 3001 bytes instead of 3000 is a miss: the size has to match
    // exactly.
    EXPECT_FALSE(FindFileContents(upper.c_str(), sizeof(kPattern.bytes) + 1, LastWrite(m_file), &k));
    ForgetAllFileContents();
    EXPECT_FALSE(FindFileContents(m_file.c_str(), sizeof(kPattern.bytes), LastWrite(m_file), &k));
    EXPECT_FALSE(FindFileContents(nullptr, 0, LastWrite(m_file), &k));
}
