/* The run of the main action set on a worker thread, and its progress
 * callback.
 *
 * WorkerThread hands the dialog to the engine in a property bag, runs the
 * mode's main set with OnActionProgress, then puts the dialog into its final
 * state: the result text and Finish, or in a silent run the finish set, the
 * clean-up and the end of the dialog. The callback moves the progress bar
 * and passes over the failures of the actions that may fail harmlessly.
 * The per-user settings check is in app/user_settings.h.
 * Both set the dialog's controls directly; the run state and the cancel
 * flag are the only data the two threads share, and they are atomic. */
#ifndef APP_SETUP_WORKER_H
#define APP_SETUP_WORKER_H

#include <windows.h>
#include <stdint.h>

#include <atomic>

#include "setup/progress_info.h"
#include "setup/property_bag.h"

#define RUN_STATE_IDLE 0
#define RUN_STATE_RUNNING 1
#define RUN_STATE_DONE 2

/* The flags shared by the user-interface thread and the worker, and the
 * process exit code the run has come to (app/exit_codes.h; a dialog that
 * ends before any run counts as cancelled). */
struct RunFlags {
    std::atomic<long> state{RUN_STATE_IDLE};
    std::atomic<long> cancel{0};
    std::atomic<long> exitCode{1};
};
RunFlags& AppRunFlags();

/* The worker given to AfxBeginThread with the CSetupDlg as parameter.
 * Answers RunActions' TRUE or FALSE, (UINT)-1 after a cancel, FALSE for a
 * null parameter. */
UINT WorkerThread(LPVOID dialog);

/* The run's progress callback: PROGRESS_CONTINUE or PROGRESS_ABORT, never
 * PROGRESS_RETRY. */
int OnActionProgress(CProgressInfo* info, CPropertyBag* bag);

/* The bar's position after done of total actions: 100 once all but the
 * last are done, else done * 100 / total; 0 for an empty set. */
int ProgressPercent(uint32_t done, uint32_t total);

/* TRUE when a failure of the named action (result not 0) may be passed
 * over: the trusted-site, KillProcess and scheduled-task actions whatever
 * the result, DelRegister when the key or value did not exist (2). Names
 * compare case-sensitively. */
BOOL IsFailurePassedOver(const wchar_t* actionName, int32_t result);

#endif
