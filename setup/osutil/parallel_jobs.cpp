/*
 * Spreads indexed jobs over the calling thread and short-lived helpers. All of them run Work on
 * one Shared record, drawing indexes from an atomic counter until it passes count or a failure is
 * flagged. SerializedStep is separate: it holds one process-wide lock for steps that must not
 * overlap.
 */
#include "setup/osutil/parallel_jobs.h"

#include <windows.h>
#include <process.h>

#include <atomic>
#include <vector>

#include "common/base/os_wow64.h"

namespace {
std::atomic<unsigned> g_threads(0);

CRITICAL_SECTION* StepLock()
{
    static CRITICAL_SECTION lock;
    static const bool ready = [] {
        InitializeCriticalSection(&lock);
        return true;
    }();
    (void)ready;
    return &lock;
}

struct Shared {
    const std::function<uint32_t(size_t)>* job;
    size_t count;
    int redirectionOff;
    std::atomic<size_t> next;
    std::atomic<bool> failed;
    CRITICAL_SECTION lock;  // guards the two fields below
    size_t firstFailed;
    uint32_t firstError;
};

void Work(Shared* s)
{
    for (;;) {
        // Tested before an index is taken, never after: a taken index is always run, so every job
        // below a failed one has run too.
        if (s->failed.load())
            return;
        size_t i = s->next.fetch_add(1);
        if (i >= s->count)
            return;
        uint32_t r = (*s->job)(i);
        if (r == 0)
            continue;
        EnterCriticalSection(&s->lock);
        // Jobs may fail out of order: if job 5 fails first and job 3, already running, fails
        // later, 3 replaces 5.
        if (i < s->firstFailed) {
            s->firstFailed = i;
            s->firstError = r;
        }
        LeaveCriticalSection(&s->lock);
        s->failed.store(true);
    }
}

unsigned __stdcall Helper(void* param)
{
    Shared* s = static_cast<Shared*>(param);
    // Redirection is a per-thread setting, so a new thread does not inherit the caller's.
    if (s->redirectionOff)
        OsSetFsRedirection(1);
    Work(s);
    if (s->redirectionOff)
        OsSetFsRedirection(0);
    return 0;
}
}

unsigned ParallelJobThreads(void)
{
    unsigned n = g_threads.load();
    return n ? n : PARALLEL_JOB_THREADS_DEFAULT;
}

void SetParallelJobThreads(unsigned threads) { g_threads.store(threads); }

uint32_t RunParallelJobs(size_t count, const std::function<uint32_t(size_t)>& job)
{
    Shared s;
    s.job = &job;
    s.count = count;
    s.redirectionOff = OsFsRedirectionIsOff();
    s.next.store(0);
    s.failed.store(false);
    InitializeCriticalSection(&s.lock);
    // No index reaches count, so this value means "no failure" and any real failure is lower.
    s.firstFailed = count;
    s.firstError = 0;

    size_t helpers = ParallelJobThreads() - 1;
    // The caller takes a share itself: 3 jobs with 8 threads need 2 helpers, not 7, and 0 jobs
    // need none.
    if (helpers > count - (count ? 1 : 0))
        helpers = count ? count - 1 : 0;
    std::vector<HANDLE> started;
    for (size_t k = 0; k < helpers; ++k) {
        /* Small stacks: the jobs only call the file functions. */
        uintptr_t h = _beginthreadex(nullptr, 256 * 1024, Helper, &s, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!h)
            break;  /* fewer helpers; the calling thread still works */
        started.push_back(reinterpret_cast<HANDLE>(h));
    }
    Work(&s);
    // The helpers use s and job through pointers into this call, so it must outlast them.
    for (HANDLE h : started) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    DeleteCriticalSection(&s.lock);
    return s.firstFailed < count ? s.firstError : 0;
}

SerializedStep::SerializedStep() { EnterCriticalSection(StepLock()); }
SerializedStep::~SerializedStep() { LeaveCriticalSection(StepLock()); }
