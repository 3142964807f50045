/* CDialog: a dialog from a template of the program's resources, run modally
 * by a message loop of its own; and the dialog-data exchange that binds
 * control wrappers to its controls.
 *
 * DoModal creates the dialog (WM_INITDIALOG calls OnInitDialog), shows it
 * unless OnInitDialog already ended it, and runs the loop: every message of
 * the dialog or one of its controls goes first to PreTranslateMessage (the
 * default, IsDialogMessage, gives Tab, Enter and Escape their dialog
 * meaning). The loop ends after EndDialog, which any thread may call, or on
 * a WM_QUIT, which a worker thread may post to the dialog's window; the
 * dialog is then destroyed on the loop's thread. The quit message is
 * consumed: it ends this dialog and nothing else. */
#ifndef COMPAT_AFX_DIALOG_H
#define COMPAT_AFX_DIALOG_H

#include <windows.h>

#include <atomic>
#include <vector>

#include "compat/afx_wnd.h"

class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog), m_bFailed(FALSE) {}
    BOOL m_bSaveAndValidate;  /* TRUE: controls to members; FALSE: members to controls */
    CDialog* m_pDlgWnd;
    BOOL m_bFailed;           /* set by an exchange that could not be done */
};

/* Binds control to the dialog's control id (rebinding it when the dialog was
 * created anew). A missing control marks the exchange failed. */
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    /* The EndDialog result; IDABORT when a WM_QUIT ended the loop; -1 when
     * the template could not be made into a dialog or a loop already runs. */
    virtual INT_PTR DoModal();
    /* Ends the modal loop with result; safe from any thread. */
    void EndDialog(int result);
    /* Runs DoDataExchange; FALSE when an exchange failed. */
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    BOOL PreTranslateMessage(MSG* msg) override;

    /* Test seam: the ShowWindow that DoModal uses to show the dialog (null
     * restores the system's). */
    typedef BOOL (WINAPI *ShowWindowProc)(HWND, int);
    static void SetShowWindowProc(ShowWindowProc proc);

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx);
    virtual void OnOK();
    virtual void OnCancel();
    /* IDOK and IDCANCEL clicks go to OnOK and OnCancel. */
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDHelp;         /* the template id */
    CWnd* m_pParentWnd;

private:
    friend void DDX_Control(CDataExchange*, int, CWnd&);
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void RunModalLoop();

    std::atomic<bool> m_ended;
    std::atomic<int> m_result;
    bool m_running;
    std::vector<CWnd*> m_bound;  /* wrappers bound by DDX_Control, detached at the end */
};

#endif
