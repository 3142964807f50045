/* CSetupDlg: the installer's one dialog (template 102).
 *
 * Opening it prepares the package, takes the single-instance lock, asks
 * about a newer installed version and fills its texts from the setup script;
 * a silent installation instead starts the run at once with the dialog
 * reduced to nothing. Install or Uninstall starts the run on the worker
 * (app/setup_worker.h); while a run goes on Escape and the disabled buttons
 * do nothing and the close box closes nothing (in the earlier build it
 * counts as Cancel, app/dialog_steps.h), so a started run always ends by
 * itself.
 * Finish runs the finish set and the clean-up and closes the dialog. */
#ifndef APP_SETUP_DLG_H
#define APP_SETUP_DLG_H

#include <windows.h>

#include "app/picture_painter.h"
#include "compat/afxwin.h"

class CSetupDlg : public CDialog {
public:
    explicit CSetupDlg(CWnd* parent = nullptr);
    ~CSetupDlg() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    /* Sets control id to the script item name (empty when the item is
     * missing); TRUE when the item exists. Any thread. */
    BOOL SetItemFromScript(int id, const char* name);
    CProgressCtrl& Progress() { return m_progress; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnClose() override;
    HCURSOR OnQueryDragIcon() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void OnStart(int buttonId);
    void OnCancelButton();
    void OnFinish();
    /* The warning about a newer installed version; FALSE: do not go on. */
    BOOL ConfirmOverNewerVersion();
    void ShowControl(int id, BOOL show);
    void EnableControl(int id, BOOL enable);

    HICON m_hIcon;
    bool m_silent;  /* a silent installation or uninstallation: the dialog is never shown */
    CProgressCtrl m_progress;
    CPicturePainter m_painter;
};

#endif
