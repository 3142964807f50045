/* Control wrappers used by the dialog: the progress bar.
 *
 * Like CWnd they hold only a window handle and may be called from any
 * thread; without a window they do nothing and answer 0. */
#ifndef COMPAT_AFX_CONTROLS_H
#define COMPAT_AFX_CONTROLS_H

#include <windows.h>

#include "compat/afx_wnd.h"

class CProgressCtrl : public CWnd {
public:
    /* PBM_SETRANGE: a 16-bit range. */
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    /* Answers the previous position. */
    int SetPos(int pos);
    int GetPos() const;
};

#endif
