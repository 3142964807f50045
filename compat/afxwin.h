/* The window, dialog, drawing and thread classes of the application layer,
 * in one include for the application's code. */
#ifndef COMPAT_AFXWIN_H
#define COMPAT_AFXWIN_H

#include "compat/afx_app.h"
#include "compat/afx_controls.h"
#include "compat/afx_dialog.h"
#include "compat/afx_gdi.h"
#include "compat/afx_thread.h"
#include "compat/afx_wnd.h"

#endif
