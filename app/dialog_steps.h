/* The dialog's and the worker's steps in which the installer builds differ:
 * the picture, the buttons during and after a run, the window's close
 * request during a run, the per-user settings check and the shell
 * notification at a run's end. The dialog (app/setup_dlg.h) and the worker
 * (app/setup_worker.h) run the same sequence in both builds; each build
 * links its own definitions. */
#ifndef APP_DIALOG_STEPS_H
#define APP_DIALOG_STEPS_H

#include <windows.h>

#include "compat/afxwin.h"

/* The picture's path below the package folder (beginning with "\"). */
const wchar_t* PackageLogoPath();

/* At a run's start (the pressed button is already disabled): Cancel and
 * Finish as they stay during the run. Either may be null. */
void SetButtonsForRun(CWnd* cancel, CWnd* finish);

/* TRUE when the window's close request during a run counts as Cancel (the
 * run stops before its next action); FALSE when it is ignored. Either way
 * the dialog stays until the worker ends it. */
BOOL CloseRequestCancelsRun();

/* At a run's end: the Finish button shown and usable. */
void ShowFinishButton(CWnd* finish);

/* On the worker thread: before a run, before each progress report, and
 * once the run has put the dialog into its final state. */
void AtRunStart();
void BeforeProgressReport();
void AtRunEnd();

#endif
