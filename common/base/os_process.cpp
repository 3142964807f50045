/*
 * Works out who the process runs as and how its session relates to the console. OsServiceStateFrom
 * and OsConsoleUserFrom hold the decisions and work on their arguments alone; the other functions
 * gather the facts from Windows and cache some of them. OsIsConsoleUser can take g_userLock while
 * it holds g_consoleLock, so code under g_userLock must never ask for g_consoleLock.
 */
#include "common/base/os_process.h"

#include <windows.h>
#include <wtsapi32.h>

#include "common/base/atomics.h"
#include "common/base/bounded_strings.h"
#include "common/base/memory.h"
#include "common/base/os_version.h"

namespace {
const uint32_t kNameSize = 260;

volatile long g_userLock;
// Empty means not learned yet. Once filled it is not rewritten, which is why OsGetProcessUserName
// may hand out its address after releasing the lock.
char g_userName[kNameSize];

volatile long g_consoleLock;
int g_serviceState = OS_SERVICE_UNKNOWN;
typedef DWORD(WINAPI* ActiveConsoleSessionFn)(void);
HMODULE g_kernel32;
ActiveConsoleSessionFn g_activeConsoleSession;

// Goes from the process token to the user's SID to the account name. Runs under g_userLock; a
// failure leaves g_userName empty, so the next caller tries again.
void LearnUserName()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return;
    DWORD size = 0;
    // This call is meant to fail: it only reports the size, which varies with the SID that follows
    // the TOKEN_USER.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    void* info = nullptr;
    if (size && MemAlloc(&info, nullptr, size) == CL_OK &&
        GetTokenInformation(token, TokenUser, info, size, &size)) {
        char name[kNameSize], domain[kNameSize];
        DWORD nameLen = kNameSize, domainLen = kNameSize;
        SID_NAME_USE use;
        // The domain is not used, but the look-up fails without room for it.
        if (LookupAccountSidA(nullptr, static_cast<TOKEN_USER*>(info)->User.Sid, name, &nameLen,
                              domain, &domainLen, &use))
            StrCopyA(g_userName, kNameSize, name);
    }
    MemFree(&info);
    CloseHandle(token);
}

ActiveConsoleSessionFn ActiveConsoleSession()
{
    /* Kept once found; looked up again while missing. */
    if (!g_kernel32)
        g_kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (g_kernel32 && !g_activeConsoleSession)
        g_activeConsoleSession = reinterpret_cast<ActiveConsoleSessionFn>(
            reinterpret_cast<void*>(GetProcAddress(g_kernel32, "WTSGetActiveConsoleSessionId")));
    return g_activeConsoleSession;
}
}

uint64_t OsGetThreadId(void)
{
    return static_cast<uint64_t>(GetCurrentThreadId());
}

int OsServiceStateFrom(uint32_t sessionId, uint32_t versionCode, const char* userName)
{
    // Since Vista session 0 is kept for services. Before that an interactive user could be in it
    // too, so there the name has to decide.
    if (versionCode >= OS_VERSION_VISTA && sessionId == 0)
        return OS_SERVICE_YES;
    if (!userName)
        return OS_SERVICE_UNKNOWN;
    static const char* const kServiceAccounts[] = {"SYSTEM", "LOCAL SERVICE", "NETWORK SERVICE"};
    for (const char* account : kServiceAccounts)
        if (StrCompareNoCaseA(userName, account) == 0)
            return OS_SERVICE_YES;
    return OS_SERVICE_NO;
}

int OsIsServiceProcess(const char* userName)
{
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
        return OS_SERVICE_UNKNOWN;
    const uint32_t version = OsVersionCode();
    const bool sessionDecides = version >= OS_VERSION_VISTA && session == 0;
    // The token look-up is skipped when the session already settles the answer.
    if (!userName && !sessionDecides)
        userName = OsGetProcessUserName();
    return OsServiceStateFrom(session, version, userName);
}

const char* OsGetProcessUserName(void)
{
    SpinLockAcquire(&g_userLock);
    if (!g_userName[0])
        LearnUserName();
    const char* name = g_userName[0] ? g_userName : nullptr;
    SpinLockRelease(&g_userLock);
    return name;
}

int OsIsRemoteSession(void)
{
    // An unknown service state counts as not a service here, leaving the decision to the session
    // metric.
    return OsIsServiceProcess(nullptr) != OS_SERVICE_YES && GetSystemMetrics(SM_REMOTESESSION) != 0;
}

int OsConsoleUserFrom(int serviceState, const char* processUser, const char* consoleUser)
{
    if (serviceState == OS_SERVICE_YES)
        return 1;
    if (!processUser || !processUser[0] || !consoleUser || !consoleUser[0])
        return 1;
    return StrCompareNoCaseA(processUser, consoleUser) == 0;
}

int OsIsConsoleUser(void)
{
    SpinLockAcquire(&g_consoleLock);
    // Only a definite yes or no is kept; an unknown state is asked for again on the next call.
    if (g_serviceState == OS_SERVICE_UNKNOWN)
        g_serviceState = OsIsServiceProcess(nullptr);
    const int service = g_serviceState;
    const char* processUser = service == OS_SERVICE_YES ? nullptr : OsGetProcessUserName();
    char* consoleUser = nullptr;
    DWORD bytes = 0;
    if (processUser && processUser[0]) {
        ActiveConsoleSessionFn active = ActiveConsoleSession();
        // 0xFFFFFFFF is what Windows returns while no session is attached to the console; a
        // missing function is treated the same way.
        DWORD session = active ? active() : 0xFFFFFFFFu;
        if (session != 0xFFFFFFFFu &&
            !WTSQuerySessionInformationA(WTS_CURRENT_SERVER_HANDLE, session, WTSUserName,
                                         &consoleUser, &bytes))
            consoleUser = nullptr;
    }
    const int answer = OsConsoleUserFrom(service, processUser, consoleUser);
    // The name was allocated by the WTS library, so it goes back there, and only after the
    // comparison has read it.
    if (consoleUser)
        WTSFreeMemory(consoleUser);
    SpinLockRelease(&g_consoleLock);
    return answer;
}
