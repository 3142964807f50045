/* Scheduled tasks of the system's task scheduler (the Task Scheduler 1.0
 * interfaces): create, delete, run and end a task by name. COM is entered
 * for the call and left before it returns, so any thread may call.
 *
 * Results: 0, or the failing call's HRESULT (negative values only; success
 * codes such as S_FALSE give 0), or CL_ERR_INVALID_PARAM for a negative
 * interval. */
#ifndef SETUP_OSUTIL_SCHEDULED_TASK_H
#define SETUP_OSUTIL_SCHEDULED_TASK_H

#include <stdint.h>

#define TASK_OP_CREATE 0u
#define TASK_OP_DELETE 1u
#define TASK_OP_RUN    2u
#define TASK_OP_END    3u

/* TASK_OP_CREATE: replaces any task of the name by one that starts the
 * application (it may be written in double quotes) with the parameters,
 * every day from today (the local date) at 00:01, repeated every interval
 * minutes for 24 hours, for the current user and only while that user is
 * logged on, with the comment. Null parameters or comment read as empty.
 * TASK_OP_DELETE: removes the task; a task that does not exist is 0.
 * TASK_OP_RUN: starts the task now; TASK_OP_END ends it when it is running
 * and is 0 otherwise; either gives the scheduler's error for a task that
 * does not exist. Any other operation does nothing and answers 0.
 *
 * A null or empty name, or for a creation a null or empty application or
 * an interval of 0, does nothing and answers 0: callers that need these
 * check them first. */
uint32_t ManageScheduledTask(const wchar_t* name, const wchar_t* application, const wchar_t* parameters,
                             int intervalMinutes, uint32_t operation, const wchar_t* comment);

/* The same for texts in the ANSI code page; a text that cannot be
 * converted is passed on as null. */
uint32_t ManageScheduledTaskA(const char* name, const char* application, const char* parameters,
                              int intervalMinutes, uint32_t operation, const char* comment);

#endif
