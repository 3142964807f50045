// The worker's progress formula, the table of failures a run passes over,
// the per-user settings folder check, and the callback's answers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/setup_worker.h"
#include "app/user_settings.h"

namespace {

// The top step is reached early: once done + 1 equals total the bar reads 100, so 3 of 4 gives 100
// instead of 75, and a run of one action reads 100 from its start.
TEST(ProgressPercent, ReachesFullOnceAllButTheLastAreDone)
{
    // A total of zero answers 0 and must not divide. Other values round down, so 1 of 3 gives 33.
    // The last case needs arithmetic wider than 32 bits: 0xFFFFFFF0 times 100 overflows uint32_t,
    // while the true quotient is just below 100 and so gives 99.
    struct Case { uint32_t done, total; int percent; } cases[] = {
        {0, 4, 0}, {1, 4, 25}, {2, 4, 50}, {3, 4, 100}, {4, 4, 100},
        {0, 1, 100}, {1, 1, 100}, {1, 3, 33}, {0, 0, 0}, {0xFFFFFFF0u, 0xFFFFFFFFu, 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << " of " << c.total;
}

TEST(FailurePassedOver, FollowsTheTable)
{
    // The result counts as well as the name: DelRegister is passed over with 2 but not with 5. A
    // null name must answer FALSE without being read.
    struct Case { const wchar_t* name; int32_t result; BOOL passed; } cases[] = {
        {L"AddTrustedSite", 5, TRUE}, {L"DelTrustedSite", -1, TRUE}, {L"KillProcess", 87, TRUE},
        {L"SetAppTaskScheduler", 1, TRUE}, {L"DelRegister", 2, TRUE}, {L"DelRegister", 5, FALSE},
        {L"killprocess", 5, FALSE}, {L"File", 2, FALSE}, {L"StartProcess", 1, FALSE}, {nullptr, 1, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFailurePassedOver(c.name, c.result), c.passed) << (c.name ? c.name : L"(null)");
}

// The application-data folder for the settings tests: a folder of the
// test's own, or a failing lookup.
std::wstring g_appData;
BOOL TestAppData(wchar_t path[MAX_PATH])
{
    // The global is read at call time, so SetUp can choose the folder before or after installing
    // this lookup.
    wcscpy(path, g_appData.c_str());
    return TRUE;
}
BOOL FailingAppData(wchar_t path[MAX_PATH])
{
    // Leaves an empty path as well as answering FALSE, so a caller that ignored the answer would
    // build a path starting at the drive root.
    path[0] = 0;
    return FALSE;
}

class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps test processes running at the same time out of each other's folder.
        g_appData = std::wstring(temp) + L"qv_worker_test_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(g_appData.c_str(), nullptr);
        folder = g_appData + L"\\KRVA(T6)";
        SetAppDataLookup(TestAppData);
        // The once-per-run state outlives a single test in this process, so without this an
        // earlier test's removal would make the next one answer FALSE.
        RearmUserSettingsCheck();
    }
    void TearDown() override
    {
        // Later tests in the same process must not go on using this fixture's lookup.
        SetAppDataLookup(nullptr);
        // RemoveDirectoryW takes only empty folders, so files go first, then the inner folder,
        // then the outer one. Whatever a test never made or already removed just fails here, and
        // that is ignored.
        DeleteFileW((folder + L"\\KRVA(T6)Info.ini").c_str());
        DeleteFileW((folder + L"\\other.txt").c_str());
        RemoveDirectoryW(folder.c_str());
        RemoveDirectoryW(g_appData.c_str());
    }
    void MakeSettings()
    {
        CreateDirectoryW(folder.c_str(), nullptr);
        // The second file shows that removal takes the whole folder with its other contents, not
        // the settings file alone.
        for (const wchar_t* name : {L"\\KRVA(T6)Info.ini", L"\\other.txt"}) {
            HANDLE h = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            // A failed ASSERT leaves only this helper; the calling test carries on.
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            CloseHandle(h);
        }
    }
    bool FolderExists() const { return GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES; }
    std::wstring folder;
};

TEST_F(SettingsFolder, NamesTheFolderAndReportsTheSettingsFile)
{
    wchar_t out[MAX_PATH];
    // FALSE means only that the settings file is absent; the folder's path is filled in all the
    // same.
    EXPECT_FALSE(GetUserSettingsFolder(out));
    EXPECT_EQ(std::wstring(out), folder);
    MakeSettings();
    EXPECT_TRUE(GetUserSettingsFolder(out));
}

TEST_F(SettingsFolder, RemovedOncePerRun)
{
    MakeSettings();
    EXPECT_TRUE(RemoveUserSettingsOncePerRun());
    EXPECT_FALSE(FolderExists());
    MakeSettings();
    EXPECT_FALSE(RemoveUserSettingsOncePerRun());  // same run: left alone
    EXPECT_TRUE(FolderExists());
    RearmUserSettingsCheck();                       // next run
    EXPECT_TRUE(RemoveUserSettingsOncePerRun());
    EXPECT_FALSE(FolderExists());
}

TEST_F(SettingsFolder, FolderWithoutSettingsFileIsKept)
{
    // The folder exists but holds no settings file, and that file is what permits the removal.
    CreateDirectoryW(folder.c_str(), nullptr);
    EXPECT_FALSE(RemoveUserSettingsOncePerRun());
    EXPECT_TRUE(FolderExists());
}

TEST_F(SettingsFolder, FailedLookupTouchesNothing)
{
    // The drive root's "KRVA(T6)" must not be taken for the settings folder.
    std::wstring root = L"C:\\KRVA(T6)";
    CreateDirectoryW(root.c_str(), nullptr);
    HANDLE h = CreateFileW((root + L"\\KRVA(T6)Info.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    // The drive root may not be writable. The survival check below is then skipped, while the
    // checks on the answers still run.
    bool made = h != INVALID_HANDLE_VALUE;
    if (made)
        CloseHandle(h);
    SetAppDataLookup(FailingAppData);
    // Starts non-empty so that the check for an empty text shows the call cleared it.
    wchar_t out[MAX_PATH] = L"x";
    EXPECT_FALSE(GetUserSettingsFolder(out));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(RemoveUserSettingsOncePerRun());
    if (made) {
        EXPECT_NE(GetFileAttributesW((root + L"\\KRVA(T6)Info.ini").c_str()), INVALID_FILE_ATTRIBUTES);
        DeleteFileW((root + L"\\KRVA(T6)Info.ini").c_str());
    }
    RemoveDirectoryW(root.c_str());
}

TEST(OnActionProgress, CancelAbortsAndMissingInfoDoesNotCrash)
{
    AppRunFlags().cancel = 1;
    CProgressInfo info;
    EXPECT_EQ(OnActionProgress(&info, nullptr), PROGRESS_ABORT);
    // Cleared first, so that the second abort can come only from the missing info and not from the
    // cancel flag.
    AppRunFlags().cancel = 0;
    EXPECT_EQ(OnActionProgress(nullptr, nullptr), PROGRESS_ABORT);
}

}
