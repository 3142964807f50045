/* Facts about the calling thread and process: thread id, whether it is a
 * service, its user, and its session. */
#ifndef COMMON_BASE_OS_PROCESS_H
#define COMMON_BASE_OS_PROCESS_H

#include <stdint.h>

/* The calling thread's id, zero-extended. */
uint64_t OsGetThreadId(void);

/* Answers of OsIsServiceProcess. */
#define OS_SERVICE_NO      0
#define OS_SERVICE_YES     1
#define OS_SERVICE_UNKNOWN 2

/* Whether the process is a service: session 0 on Vista or later (or on a
 * version the library does not know), else a user name of "SYSTEM", "LOCAL
 * SERVICE" or "NETWORK SERVICE" in any case. userName null: the process's
 * own user. OS_SERVICE_UNKNOWN when the session or the user cannot be
 * learned. */
int OsIsServiceProcess(const char* userName);

/* The rule of OsIsServiceProcess on given facts; a null userName gives
 * OS_SERVICE_UNKNOWN unless the session alone decides. */
int OsServiceStateFrom(uint32_t sessionId, uint32_t versionCode, const char* userName);

/* The account name of the process's user, learned once and kept; not to be
 * freed. Null when it cannot be learned (the next call tries again). */
const char* OsGetProcessUserName(void);

/* Non-zero when the process is not a service and runs in a remote session. */
int OsIsRemoteSession(void);

/* Zero only when the active console session belongs to another user than
 * the process; non-zero whenever that cannot be told. */
int OsIsConsoleUser(void);

/* The rule of OsIsConsoleUser on given facts: the process's service state,
 * its user name and the console session's user name (null when unknown). */
int OsConsoleUserFrom(int serviceState, const char* processUser, const char* consoleUser);

#endif
