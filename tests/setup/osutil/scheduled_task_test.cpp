// Scheduled tasks: what a creation leaves in the scheduler and on disk,
// deletion, running and ending, and the calls that do nothing.
// test-prefixes: win64 win32
// test-timezones: Etc/GMT-14 Etc/GMT+12
#include <gtest/gtest.h>

#include <windows.h>
#include <mstask.h>

#include <string>

#include "setup/osutil/scheduled_task.h"

namespace {
// Started by the scheduler as "--task-child MARKER": writes its id and
// command line to MARKER (whole, through a rename) and waits to be ended.
struct TaskChild {
    // The constructor of a global object runs before main, so a process started with the marker
    // switch never reaches the tests: it reports itself, sleeps and exits from here. Without the
    // switch it returns at once and the test run goes on as usual.
    TaskChild()
    {
        const wchar_t* line = GetCommandLineW();
        const wchar_t* arg = wcsstr(line, L"--task-child ");
        if (!arg)
            return;
        // The switch with its trailing space is 13 characters, and all that follows it is the
        // marker path. The path may therefore hold spaces without quotes, but no further argument
        // may come after it.
        std::wstring marker(arg + 13);
        std::wstring aside = marker + L".tmp";
        // The id stands first and ends with a newline, so the test can read it with strtoul, which
        // stops there.
        std::string body = std::to_string(GetCurrentProcessId()) + "\n";
        char narrow[4096];
        // The length -1 makes the conversion include the terminating null that the append relies
        // on. If the line does not fit into the buffer, the marker holds the id alone.
        if (WideCharToMultiByte(CP_UTF8, 0, line, -1, narrow, sizeof narrow, nullptr, nullptr))
            body += narrow;
        HANDLE f = CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(f, body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
        CloseHandle(f);
        // The handle must be closed before this, because it was opened without sharing and would
        // block the rename. A reader polling for the marker finds either no file or the finished
        // one.
        MoveFileExW(aside.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING);
        // Keeps the program alive long enough to be seen running and ended, yet lets it go away by
        // itself if no end request arrives.
        Sleep(60000);
        // Returning instead would let main run the whole test suite inside the child.
        ExitProcess(0);
    }
} g_taskChild;

// The process id keeps test runs that overlap from touching each other's tasks. For process 1234,
// "create" gives "QvTaskTest create 1234".
std::wstring Unique(const wchar_t* what)
{
    return std::wstring(L"QvTaskTest ") + what + L" " + std::to_wstring(GetCurrentProcessId());
}

// With Windows in C:\Windows, the task "QvTaskTest create 1234" is expected at
// C:\Windows\Tasks\QvTaskTest create 1234.job.
std::wstring JobFile(const std::wstring& name)
{
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows) + L"\\Tasks\\" + name + L".job";
}

// Any failure to read the attributes counts as absent, not just a missing file.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What the scheduler holds for a task, read back through its own interfaces.
struct TaskFacts {
    // Starts as a failure, so that a scheduler object that could not be created matches neither
    // S_OK nor the file-not-found result the tests look for.
    HRESULT activate = E_FAIL;
    std::wstring application, parameters, comment;
    DWORD flags = 0;
    HRESULT status = 0;
    WORD triggers = 0;
    TASK_TRIGGER trigger = {};
};

// Takes over a string the scheduler interfaces allocated: it is copied and then freed here, so the
// caller must not use the pointer again. A null pointer gives an empty string.
std::wstring TakeText(LPWSTR text)
{
    std::wstring s = text ? text : L"";
    CoTaskMemFree(text);
    return s;
}

// Activates the task anew on each call, so a caller can poll it for a changing status. When a step
// fails, the fields behind it keep their defaults; callers check activate or compare against
// values that differ from those defaults.
TaskFacts ReadTask(const std::wstring& name)
{
    TaskFacts f;
    CoInitialize(nullptr);
    ITaskScheduler* s = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                   reinterpret_cast<void**>(&s)))) {
        ITask* t = nullptr;
        // The result is kept even on failure, since the delete test expects a certain error for a
        // task that is gone.
        f.activate = s->Activate(name.c_str(), IID_ITask, reinterpret_cast<IUnknown**>(&t));
        if (SUCCEEDED(f.activate)) {
            LPWSTR text = nullptr;
            if (SUCCEEDED(t->GetApplicationName(&text)))
                f.application = TakeText(text);
            if (SUCCEEDED(t->GetParameters(&text)))
                f.parameters = TakeText(text);
            if (SUCCEEDED(t->GetComment(&text)))
                f.comment = TakeText(text);
            t->GetFlags(&f.flags);
            t->GetStatus(&f.status);
            t->GetTriggerCount(&f.triggers);
            ITaskTrigger* tr = nullptr;
            if (f.triggers && SUCCEEDED(t->GetTrigger(0, &tr))) {
                // The size has to be filled in before the call, as the interface uses it to tell
                // the structure's version.
                f.trigger.cbTriggerSize = sizeof(f.trigger);
                tr->GetTrigger(&f.trigger);
                tr->Release();
            }
            t->Release();
        }
        s->Release();
    }
    CoUninitialize();
    return f;
}

// A missing file and an empty one both give an empty string, which the polling caller takes as
// "not yet". One read is enough: the child writes a short id line and at most 4095 bytes of
// command line.
std::string ReadSmallFile(const std::wstring& path)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return std::string();
    char buffer[8192];
    DWORD got = 0;
    ReadFile(f, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(f);
    return std::string(buffer, got);
}

// Gives the task a working folder, which some schedulers need to start it.
HRESULT PrepareToRun(const std::wstring& name, const std::wstring& folder)
{
    CoInitialize(nullptr);
    ITaskScheduler* s = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                  reinterpret_cast<void**>(&s));
    if (SUCCEEDED(hr)) {
        ITask* t = nullptr;
        hr = s->Activate(name.c_str(), IID_ITask, reinterpret_cast<IUnknown**>(&t));
        if (SUCCEEDED(hr)) {
            hr = t->SetWorkingDirectory(folder.c_str());
            IPersistFile* file = nullptr;
            if (SUCCEEDED(hr))
                hr = t->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
            if (SUCCEEDED(hr)) {
                // The new folder lives only in the loaded object until it is saved. A null file
                // name saves to the file the task came from.
                hr = file->Save(nullptr, TRUE);
                file->Release();
            }
            t->Release();
        }
        s->Release();
    }
    CoUninitialize();
    return hr;
}

// Thread routine that takes over the handle it is given; the thread's creator must not close that
// handle as well.
DWORD WINAPI CloseLater(void* handle)
{
    Sleep(200);
    CloseHandle(handle);
    return 0;
}

// Deletes the task on every way out of a test, including the early return of a failed ASSERT.
// Deleting a task that is already gone returns 0, so tests may delete it themselves first.
struct TaskCleanup {
    std::wstring name;
    ~TaskCleanup() { ManageScheduledTask(name.c_str(), nullptr, nullptr, 0, TASK_OP_DELETE, nullptr); }
};
}

TEST(ScheduledTask, CreateLeavesADailyTaskThatRepeatsAllDayAndReplacesAnOlderOne)
{
    TaskCleanup task{Unique(L"create")};
    const wchar_t* name = task.name.c_str();
    // Differs from the second creation in program, parameters, interval and comment, so anything
    // left over from it would show in the checks below.
    ASSERT_EQ(ManageScheduledTask(name, L"C:\\windows\\notepad.exe", L"first", 5, TASK_OP_CREATE, L"old"), 0u);

    SYSTEMTIME before;
    GetLocalTime(&before);
    ASSERT_EQ(ManageScheduledTask(name, L"\"C:\\Program Files\\Qv Tools\\QvKeyTool.exe\"", L"-check /all", 1,
                                  TASK_OP_CREATE, L"Key check"),
              0u);
    SYSTEMTIME after;
    GetLocalTime(&after);
    EXPECT_TRUE(Exists(JobFile(task.name)));

    TaskFacts f = ReadTask(task.name);
    ASSERT_EQ(f.activate, S_OK);
    // Looks for the path inside the text instead of comparing the whole, so the check holds
    // whether or not the quotes are kept.
    EXPECT_NE(f.application.find(L"C:\\Program Files\\Qv Tools\\QvKeyTool.exe"), std::wstring::npos)
        << std::string(f.application.begin(), f.application.end());
    EXPECT_EQ(f.parameters, L"-check /all");
    EXPECT_EQ(f.comment, L"Key check");
    EXPECT_TRUE(f.flags & TASK_FLAG_RUN_ONLY_IF_LOGGED_ON);
    ASSERT_EQ(f.triggers, 1);  // the older task's trigger went with it
    const TASK_TRIGGER& t = f.trigger;
    EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_DAILY);
    EXPECT_EQ(t.Type.Daily.DaysInterval, 1);
    EXPECT_EQ(t.wStartHour, 0);
    EXPECT_EQ(t.wStartMinute, 1);
    // 1440 minutes are 24 hours. Starting at 00:01 and repeating every minute for that long, one
    // day's run lasts until the next day's begins.
    EXPECT_EQ(t.MinutesDuration, 1440u);
    EXPECT_EQ(t.MinutesInterval, 1u);
    EXPECT_EQ(t.rgFlags & TASK_TRIGGER_FLAG_HAS_END_DATE, 0u);
    // Today in local time (either side of a midnight passing during the call).
    bool sameAsBefore = t.wBeginYear == before.wYear && t.wBeginMonth == before.wMonth && t.wBeginDay == before.wDay;
    bool sameAsAfter = t.wBeginYear == after.wYear && t.wBeginMonth == after.wMonth && t.wBeginDay == after.wDay;
    EXPECT_TRUE(sameAsBefore || sameAsAfter) << t.wBeginYear << "-" << t.wBeginMonth << "-" << t.wBeginDay;
}


TEST(ScheduledTask, DeleteRemovesTheTaskAndAMissingTaskIsNoError)
{
    TaskCleanup task{Unique(L"delete")};
    const wchar_t* name = task.name.c_str();
    ASSERT_EQ(ManageScheduledTask(name, L"C:\\windows\\notepad.exe", nullptr, 10, TASK_OP_CREATE, nullptr), 0u);
    ASSERT_TRUE(Exists(JobFile(task.name)));
    EXPECT_EQ(ManageScheduledTask(name, nullptr, nullptr, 0, TASK_OP_DELETE, nullptr), 0u);
    EXPECT_FALSE(Exists(JobFile(task.name)));
    // Win32 error 2 becomes 0x80070002 here, the same value the run and end requests return below.
    EXPECT_EQ(ReadTask(task.name).activate, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ManageScheduledTask(name, nullptr, nullptr, 0, TASK_OP_DELETE, nullptr), 0u);

    // Running or ending a task that does not exist is the scheduler's error.
    EXPECT_EQ(ManageScheduledTask(name, nullptr, nullptr, 0, TASK_OP_RUN, nullptr), 0x80070002u);
    EXPECT_EQ(ManageScheduledTask(name, nullptr, nullptr, 0, TASK_OP_END, nullptr), 0x80070002u);
}

TEST(ScheduledTask, DeleteWaitsBrieflyForATaskFileHeldOpen)
{
    TaskCleanup task{Unique(L"held")};
    const wchar_t* name = task.name.c_str();
    ASSERT_EQ(ManageScheduledTask(name, L"C:\\windows\\notepad.exe", nullptr, 10, TASK_OP_CREATE, nullptr), 0u);
    std::wstring job = JobFile(task.name);
    // Sharing is granted for reading but not for deletion, so the task file cannot be deleted
    // while this handle is open.
    auto hold = [&job]() {
        return CreateFileW(job.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    };

    // Held for good: the sharing violation is the result and the task stays.
    HANDLE f = hold();
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // 0x80070020 is Win32 error 32, the sharing violation, as an HRESULT. That the call returns at
    // all shows its waiting has a limit.
    EXPECT_EQ(ManageScheduledTask(name, nullptr, nullptr, 0, TASK_OP_DELETE, nullptr), 0x80070020u);
    EXPECT_TRUE(Exists(job));

    // Let go a moment later, as the scheduler service does after reading it.
    HANDLE closer = CreateThread(nullptr, 0, CloseLater, f, 0, nullptr);
    // The handle closes about 200 ms after the thread starts, so success here means the deletion
    // was still being tried by then.
    EXPECT_EQ(ManageScheduledTask(name, nullptr, nullptr, 0, TASK_OP_DELETE, nullptr), 0u);
    EXPECT_FALSE(Exists(job));
    WaitForSingleObject(closer, INFINITE);
    CloseHandle(closer);
}

TEST(ScheduledTask, RunStartsTheProgramAndEndEndsIt)
{
    // Wine's scheduler service takes run and end requests through the task
    // file, rewrites that file itself, and now and then loses a request that
    // came just then: each request is made again (at most three times) when
    // nothing happened within ten seconds. The time-zone runs check dates.
    if (GetEnvironmentVariableW(L"TZ", nullptr, 0))
        GTEST_SKIP() << "time-zone run";
    TaskCleanup task{Unique(L"run")};
    const wchar_t* name = task.name.c_str();
    wchar_t self[MAX_PATH], temp[MAX_PATH];
    // The task runs this very test program; the switch in its parameters makes g_taskChild take
    // over in the new process.
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    GetTempPathW(MAX_PATH, temp);
    std::wstring marker = std::wstring(temp) + task.name + L".marker";
    // A marker left by an earlier run with the same process id would otherwise pass for the
    // child's start.
    DeleteFileW(marker.c_str());
    ASSERT_EQ(ManageScheduledTask(name, self, (L"--task-child " + marker).c_str(), 60, TASK_OP_CREATE, nullptr), 0u);

    // Not running yet: ending it does nothing.
    EXPECT_EQ(ManageScheduledTask(name, nullptr, nullptr, 0, TASK_OP_END, nullptr), 0u);

    ASSERT_EQ(PrepareToRun(task.name, temp), S_OK);
    std::string seen;
    for (int attempt = 0; attempt < 3 && seen.empty(); ++attempt) {
        ASSERT_EQ(ManageScheduledTask(name, nullptr, nullptr, 0, TASK_OP_RUN, nullptr), 0u);
        // 100 polls of 100 ms make up the ten seconds of one attempt.
        for (int i = 0; i < 100 && seen.empty(); ++i, Sleep(100))
            seen = ReadSmallFile(marker);
    }
    ASSERT_FALSE(seen.empty()) << "the task's program did not start";
    DeleteFileW(marker.c_str());
    EXPECT_NE(seen.find("--task-child"), std::string::npos) << seen;
    DWORD pid = static_cast<DWORD>(strtoul(seen.c_str(), nullptr, 10));
    // Waiting needs no more than SYNCHRONIZE access. The open handle also keeps the id from being
    // given to another process before the wait below.
    HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(child, nullptr);

    // The scheduler notes the start a moment after the program runs.
    HRESULT status = 0;
    // The end request has to wait for this status, since ending a task that is not running returns
    // 0 and does nothing. The pauses add up to at most 30 seconds.
    for (int i = 0; i < 300 && (status = ReadTask(task.name).status) != SCHED_S_TASK_RUNNING; ++i)
        Sleep(100);
    EXPECT_EQ(status, SCHED_S_TASK_RUNNING);
    DWORD wait = WAIT_TIMEOUT;
    for (int attempt = 0; attempt < 3 && wait != WAIT_OBJECT_0; ++attempt) {
        EXPECT_EQ(ManageScheduledTask(name, nullptr, nullptr, 0, TASK_OP_END, nullptr), 0u);
        // The process handle is signalled once the child has exited. Three waits come to 30
        // seconds, half of the child's own 60-second sleep.
        wait = WaitForSingleObject(child, 10000);
    }
    EXPECT_EQ(wait, WAIT_OBJECT_0) << "the task's program is still running";
    CloseHandle(child);
}

TEST(ScheduledTask, CallsWithoutNameOrCreationDataDoNothing)
{
    TaskCleanup task{Unique(L"nothing")};
    const wchar_t* name = task.name.c_str();
    const wchar_t* app = L"C:\\windows\\notepad.exe";
    // Each case lacks one thing a creation needs or carries an operation the function does not act
    // on. All are expected to return 0, as success does, so the missing job file is the real
    // evidence that nothing happened.
    const struct {
        const wchar_t* name;
        const wchar_t* app;
        int interval;
        uint32_t op;
    } cases[] = {
        {nullptr, app, 1, TASK_OP_CREATE}, {L"", app, 1, TASK_OP_CREATE}, {name, nullptr, 1, TASK_OP_CREATE},
        {name, L"", 1, TASK_OP_CREATE},    {name, app, 0, TASK_OP_CREATE}, {name, app, 1, 4},
        {nullptr, nullptr, 0, TASK_OP_RUN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ManageScheduledTask(c.name, c.app, nullptr, c.interval, c.op, nullptr), 0u) << c.op;
        EXPECT_FALSE(Exists(JobFile(task.name)));
    }

    // A negative interval is refused before an existing task is touched.
    ASSERT_EQ(ManageScheduledTask(name, app, nullptr, 30, TASK_OP_CREATE, L"kept"), 0u);
    // Unlike an interval of 0, which is ignored with result 0, a negative one is an error. The
    // comment still reading "kept" shows that the old task was not replaced.
    EXPECT_EQ(ManageScheduledTask(name, app, nullptr, -5, TASK_OP_CREATE, L"new"), 0xE0600007u);
    EXPECT_EQ(ReadTask(task.name).comment, L"kept");
}

TEST(ScheduledTask, AnsiTwinPassesItsTextsOn)
{
    TaskCleanup task{Unique(L"ansi")};
    // Copying character by character is enough because Unique builds the name from ASCII text and
    // digits.
    std::string name(task.name.begin(), task.name.end());
    ASSERT_EQ(ManageScheduledTaskA(name.c_str(), "C:\\windows\\notepad.exe", "-x", 15, TASK_OP_CREATE, "narrow"), 0u);
    TaskFacts f = ReadTask(task.name);
    EXPECT_EQ(f.parameters, L"-x");
    EXPECT_EQ(f.comment, L"narrow");
    EXPECT_EQ(f.trigger.MinutesInterval, 15u);
    EXPECT_EQ(ManageScheduledTaskA(name.c_str(), nullptr, nullptr, 0, TASK_OP_DELETE, nullptr), 0u);
    EXPECT_FALSE(Exists(JobFile(task.name)));
    EXPECT_EQ(ManageScheduledTaskA(nullptr, "C:\\windows\\notepad.exe", nullptr, 1, TASK_OP_CREATE, nullptr), 0u);
}
