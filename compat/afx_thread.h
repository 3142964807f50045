/* Worker threads: CWinThread and AfxBeginThread.
 *
 * AfxBeginThread starts proc(param) on a new thread (through the C run
 * time, so the thread may use it freely) and answers its CWinThread, or null
 * when the thread could not be made. By default the object deletes itself,
 * closing its handle, when the thread ends: the caller must not use the
 * pointer afterwards. To wait for the thread, start it with CREATE_SUSPENDED,
 * set m_bAutoDelete to FALSE, call ResumeThread, and delete the object after
 * the wait. */
#ifndef COMPAT_AFX_THREAD_H
#define COMPAT_AFX_THREAD_H

#include <windows.h>

typedef UINT (*AFX_THREADPROC)(LPVOID param);

class CWinThread {
public:
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    virtual ~CWinThread();

    HANDLE m_hThread;
    DWORD m_nThreadID;
    BOOL m_bAutoDelete;

    DWORD ResumeThread();
    BOOL SetThreadPriority(int priority);

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, LPSECURITY_ATTRIBUTES);
    static unsigned __stdcall Start(void* self);
    AFX_THREADPROC m_proc;
    LPVOID m_param;
};

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0,
                           LPSECURITY_ATTRIBUTES security = nullptr);

#endif
