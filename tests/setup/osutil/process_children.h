// The test fixture of the process tests of both builds: a folder of the
// test's own holding copies of the child program, and the children started
// from it, holding until released.
#ifndef TESTS_SETUP_OSUTIL_PROCESS_CHILDREN_H
#define TESTS_SETUP_OSUTIL_PROCESS_CHILDREN_H

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "setup/osutil/process_control.h"
#include "tests/fixtures/fixture_support.h"

/* A folder (with a blank in its name) holding copies of the child program,
 * and the children started from it, holding until released. */
class Children : public ::testing::Test {
protected:
    void SetUp() override { dir_ = fixture::NewTempDir(L"proc ctl"); }
    void TearDown() override
    {
        held_.reset();
        SetProcessControlHooks(nullptr);
        fixture::RemoveDir(dir_ + L"\\sub");
        fixture::RemoveDir(dir_);
    }
    /* A copy of the child named file in dir (or dir\sub). */
    std::wstring Copy(const std::wstring& file, bool sub = false)
    {
        std::wstring d = sub ? dir_ + L"\\sub" : dir_;
        CreateDirectoryW(d.c_str(), nullptr);
        std::wstring p = d + L"\\" + file;
        EXPECT_TRUE(CopyFileW(fixture::Path(L"fixture_child.exe").c_str(), p.c_str(), FALSE));
        return p;
    }
    PROCESS_INFORMATION Hold(const std::wstring& exe, const std::wstring& more = L"")
    {
        PROCESS_INFORMATION pi = held_->Start(exe, dir_, L"-exit 7 " + more, &lastMarker_);
        EXPECT_NE(lastMarker_.find("window="), std::string::npos);
        return pi;
    }
    static bool Running(HANDLE h) { return fixture::Running(h); }
    static bool Ends(HANDLE h) { return fixture::Ends(h); }

    std::wstring dir_;
    std::unique_ptr<fixture::HeldChildren> held_{new fixture::HeldChildren};
    std::string lastMarker_;
};

#endif
