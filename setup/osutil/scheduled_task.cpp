#include "setup/osutil/scheduled_task.h"

#include <windows.h>
#include <mstask.h>
#include <string.h>

#include "common/base/error_codes.h"
#include "common/base/memory.h"
#include "setup/osutil/ansi_text.h"
#include "setup/osutil/com_apartment.h"

namespace {
const HRESULT kNoSuchTask = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HRESULT kFileInUse = HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);

const wchar_t* OrEmpty(const wchar_t* text)
{
    return text ? text : L"";
}

/* Every day from today at 00:01, every interval minutes for 24 hours. Trigger
 * times are local, so the begin date is the local date: the UTC date would
 * start the task a day late or early near midnight. */
HRESULT SetDailyTrigger(ITask* task, int intervalMinutes)
{
    WORD index = 0;
    ITaskTrigger* trigger = nullptr;
    HRESULT hr = task->CreateTrigger(&index, &trigger);
    if (FAILED(hr))
        return hr;
    SYSTEMTIME today;
    GetLocalTime(&today);
    TASK_TRIGGER t;
    memset(&t, 0, sizeof(t));
    t.cbTriggerSize = sizeof(t);
    t.wBeginYear = today.wYear;
    t.wBeginMonth = today.wMonth;
    t.wBeginDay = today.wDay;
    t.wStartHour = 0;
    t.wStartMinute = 1;
    t.MinutesDuration = 1440;
    t.MinutesInterval = static_cast<DWORD>(intervalMinutes);
    t.TriggerType = TASK_TIME_TRIGGER_DAILY;
    t.Type.Daily.DaysInterval = 1;
    hr = trigger->SetTrigger(&t);
    trigger->Release();
    return hr;
}

/* A save that failed is the result; SaveCompleted only confirms it, and
 * some systems do not implement it. */
HRESULT SaveTask(ITask* task)
{
    IPersistFile* file = nullptr;
    HRESULT hr = task->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (FAILED(hr))
        return hr;
    hr = file->Save(nullptr, TRUE);
    if (SUCCEEDED(hr)) {
        HRESULT done = file->SaveCompleted(nullptr);
        if (FAILED(done) && done != E_NOTIMPL)
            hr = done;
    }
    file->Release();
    return hr;
}

/* The scheduler service reads a task file soon after it is written and
 * holds it open meanwhile, so a deletion just then is tried again for about
 * a second. A task that does not exist is 0. */
HRESULT DeleteTask(ITaskScheduler* scheduler, const wchar_t* name)
{
    HRESULT hr = scheduler->Delete(name);
    for (int i = 0; i < 40 && hr == kFileInUse; ++i) {
        Sleep(25);
        hr = scheduler->Delete(name);
    }
    return hr == kNoSuchTask ? S_OK : hr;
}

HRESULT CreateTask(ITaskScheduler* scheduler, const wchar_t* name, const wchar_t* application,
                   const wchar_t* parameters, int intervalMinutes, const wchar_t* comment)
{
    HRESULT hr = DeleteTask(scheduler, name);
    if (FAILED(hr))
        return hr;
    ITask* task = nullptr;
    hr = scheduler->NewWorkItem(name, CLSID_CTask, IID_ITask, reinterpret_cast<IUnknown**>(&task));
    if (FAILED(hr))
        return hr;

    /* The flags through the task itself: ITask derives from
     * IScheduledWorkItem, and not every system hands that interface out on
     * request. */
    DWORD flags = 0;
    task->GetFlags(&flags);
    task->SetFlags(flags | TASK_FLAG_RUN_ONLY_IF_LOGGED_ON);
    task->SetApplicationName(application);
    task->SetParameters(OrEmpty(parameters));
    /* No password: the task runs as the logged-on user. Without a user name
     * the account is left alone, since an empty name means the system
     * account. */
    wchar_t user[261];
    DWORD size = 261;
    if (GetUserNameW(user, &size) && user[0])
        task->SetAccountInformation(user, nullptr);
    task->SetComment(OrEmpty(comment));

    hr = SetDailyTrigger(task, intervalMinutes);
    if (SUCCEEDED(hr))
        hr = SaveTask(task);
    task->Release();
    return hr;
}

HRESULT RunOrEndTask(ITaskScheduler* scheduler, const wchar_t* name, uint32_t operation)
{
    ITask* task = nullptr;
    HRESULT hr = scheduler->Activate(name, IID_ITask, reinterpret_cast<IUnknown**>(&task));
    if (FAILED(hr))
        return hr;
    if (operation == TASK_OP_RUN) {
        hr = task->Run();
    } else {
        HRESULT status = 0;
        hr = task->GetStatus(&status);
        if (SUCCEEDED(hr))
            hr = status == SCHED_S_TASK_RUNNING ? task->Terminate() : S_OK;
    }
    task->Release();
    return hr;
}
}

uint32_t ManageScheduledTask(const wchar_t* name, const wchar_t* application, const wchar_t* parameters,
                             int intervalMinutes, uint32_t operation, const wchar_t* comment)
{
    if (!name || !*name || operation > TASK_OP_END)
        return 0;
    if (operation == TASK_OP_CREATE) {
        if (!application || !*application || intervalMinutes == 0)
            return 0;
        if (intervalMinutes < 0)
            return CL_ERR_INVALID_PARAM;
    }

    CComApartment com;
    if (!com.IsReady())
        return static_cast<uint32_t>(com.GetResult());
    ITaskScheduler* scheduler = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                  reinterpret_cast<void**>(&scheduler));
    if (FAILED(hr))
        return static_cast<uint32_t>(hr);
    if (operation == TASK_OP_CREATE)
        hr = CreateTask(scheduler, name, application, parameters, intervalMinutes, comment);
    else if (operation == TASK_OP_DELETE)
        hr = DeleteTask(scheduler, name);
    else
        hr = RunOrEndTask(scheduler, name, operation);
    scheduler->Release();
    return FAILED(hr) ? static_cast<uint32_t>(hr) : 0;
}

uint32_t ManageScheduledTaskA(const char* name, const char* application, const char* parameters,
                              int intervalMinutes, uint32_t operation, const char* comment)
{
    wchar_t* wideName = AnsiToWideNew(name);
    wchar_t* wideApplication = AnsiToWideNew(application);
    wchar_t* wideParameters = AnsiToWideNew(parameters);
    wchar_t* wideComment = AnsiToWideNew(comment);
    uint32_t r = ManageScheduledTask(wideName, wideApplication, wideParameters, intervalMinutes, operation,
                                     wideComment);
    MemFree(&wideName);
    MemFree(&wideApplication);
    MemFree(&wideParameters);
    MemFree(&wideComment);
    return r;
}
