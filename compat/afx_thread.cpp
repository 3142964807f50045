/*
 * Starts a worker thread and ties a CWinThread to its life. AfxBeginThread fills in the handle, id
 * and priority while the thread is suspended, then lets it run unless the caller asked for it
 * suspended; Start runs the procedure on the new thread and afterwards deletes the object if
 * m_bAutoDelete is set.
 */
#include "compat/afx_thread.h"

#include <process.h>

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param)
    : m_hThread(nullptr), m_nThreadID(0), m_bAutoDelete(TRUE), m_proc(proc), m_param(param)
{
}

CWinThread::~CWinThread()
{
    if (m_hThread)
        ::CloseHandle(m_hThread);
}

DWORD CWinThread::ResumeThread() { return m_hThread ? ::ResumeThread(m_hThread) : static_cast<DWORD>(-1); }

BOOL CWinThread::SetThreadPriority(int priority)
{
    return m_hThread ? ::SetThreadPriority(m_hThread, priority) : FALSE;
}

unsigned __stdcall CWinThread::Start(void* self)
{
    CWinThread* thread = static_cast<CWinThread*>(self);
    UINT code = thread->m_proc(thread->m_param);
    // Read only after the procedure returns. The exit code is already in a local, since the object
    // may go here.
    if (thread->m_bAutoDelete)
        delete thread;
    return code;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize,
                           DWORD createFlags, LPSECURITY_ATTRIBUTES security)
{
    if (!proc)
        return nullptr;
    CWinThread* thread = new CWinThread(proc, param);
    unsigned id = 0;
    /* Always made suspended: the object must be complete before the thread
     * can read it or delete it. */
    uintptr_t h = _beginthreadex(security, stackSize, CWinThread::Start, thread, CREATE_SUSPENDED, &id);
    if (!h) {
        delete thread;
        return nullptr;
    }
    thread->m_hThread = reinterpret_cast<HANDLE>(h);
    thread->m_nThreadID = id;
    ::SetThreadPriority(thread->m_hThread, priority);
    // Once resumed, a short procedure may delete the object at once, so nothing below reads its
    // members.
    if (!(createFlags & CREATE_SUSPENDED))
        ::ResumeThread(thread->m_hThread);
    return thread;
}
