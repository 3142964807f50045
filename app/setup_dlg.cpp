#include "app/setup_dlg.h"

#include <string>

#include "app/dialog_steps.h"
#include "app/exit_codes.h"
#include "app/resource.h"
#include "app/setup_worker.h"
#include "setup/setup_controller.h"

namespace {
const wchar_t kScriptPath[] = L"\\PackageFiles\\SetupScript.xml";
const uint32_t kPackageResource = 170;

/* The script item's text; FALSE when the item is missing. */
BOOL ScriptText(const char* name, std::wstring& text)
{
    text.clear();
    CSetupController* controller = CSetupController::Instance();
    if (!controller || !name)
        return FALSE;
    MultiCodeString key(name, CP_ACP, MCS_DEFAULT_CODE_PAGE);
    MultiCodeString value;
    if (!controller->GetString(key, value))
        return FALSE;
    const wchar_t* wide = value.GetWide();
    text = wide ? wide : L"";
    return TRUE;
}

bool InstallMode()
{
    CSetupController* controller = CSetupController::Instance();
    return controller && controller->GetMode() == SETUP_MODE_INSTALL;
}
}

CSetupDlg::CSetupDlg(CWnd* parent) : CDialog(IDD_SETUP_DIALOG, parent), m_hIcon(nullptr), m_silent(false)
{
    if (AfxGetApp())
        m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

CSetupDlg::~CSetupDlg() = default;

void CSetupDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
}

BOOL CSetupDlg::SetItemFromScript(int id, const char* name)
{
    CWnd* item = GetDlgItem(id);
    if (item)
        item->SetWindowText(L"");
    std::wstring text;
    BOOL found = ScriptText(name, text);
    if (found && item)
        item->SetWindowText(text.c_str());
    return found;
}

BOOL CSetupDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    /* Reduced to nothing, a silent dialog would still be shown; it is kept
     * hidden altogether, which spares a display server the window (Wine
     * waits up to two seconds at the end for a window manager to withdraw
     * a shown one). */
    if (message == WM_WINDOWPOSCHANGING && m_silent && lParam)
        reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void CSetupDlg::ShowControl(int id, BOOL show)
{
    if (CWnd* item = GetDlgItem(id))
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CSetupDlg::EnableControl(int id, BOOL enable)
{
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(enable);
}

BOOL CSetupDlg::ConfirmOverNewerVersion()
{
    CSetupController* controller = CSetupController::Instance();
    uint32_t state = INSTALLED_VERSION_NONE;
    /* A failed check counts as not newer. */
    if (!controller->CheckInstalledVersion(&state) || state != INSTALLED_VERSION_NEWER)
        return TRUE;
    std::wstring title, warning;
    if (!ScriptText("IDS_MAIN_UI_INSTALL_TITLE", title) || !ScriptText("IDS_INSTAL_HIGHER_WARNING", warning))
        return FALSE;
    return MessageBox(warning.c_str(), title.c_str(), MB_TOPMOST | MB_ICONINFORMATION | MB_YESNO) == IDYES;
}

BOOL CSetupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    RunFlags& flags = AppRunFlags();
    flags.state = RUN_STATE_IDLE;
    flags.cancel = 0;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    flags.exitCode = SETUP_EXIT_CANCELLED;

    CSetupController* controller = CSetupController::Instance();
    /* The package's files wait in the program until needed: most are only
     * copied, and are then written once, at their destination. */
    if (controller)
        controller->SetExtractOnDemand(1);
    if (!controller || !controller->PreparePackage(kPackageResource, kScriptPath, 0)) {
        flags.exitCode = SETUP_EXIT_FAILED;
        OnCancel();
        return FALSE;
    }
    /* Painted while the actions run: written now (a missing picture is
     * simply not drawn). */
    controller->ExtractPackageFile(PackageLogoPath());
    if (!controller->CheckSingleInstance(nullptr)) {
        flags.exitCode = SETUP_EXIT_OTHER_INSTANCE;
        /* A silent run shows no box: nobody would be there to close it. */
        std::wstring title, text;
        if (!controller->IsSilent() && ScriptText("IDS_MAIN_UI_INSTALL_TITLE", title) &&
            ScriptText("IDS_INSTANCE_EXISTED", text))
            MessageBox(text.c_str(), title.c_str(), MB_TOPMOST | MB_ICONERROR);
        OnCancel();
        return FALSE;
    }

    bool install = InstallMode();
    /* A silent uninstallation starts at once too: the installed uninstaller
     * starts its copy hidden, so a dialog waiting for its button would wait
     * unseen for ever with nothing removed. */
    bool startsAtOnce = install || controller->GetMode() == SETUP_MODE_UNINSTALL;
    if (startsAtOnce && controller->IsSilent()) {
        m_silent = true;
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
        ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
        /* Marked as running, so that a close message cannot end the dialog
         * (and the clean-up delete the package) under the worker. */
        flags.state = RUN_STATE_RUNNING;
        if (!AfxBeginThread(WorkerThread, this)) {
            flags.state = RUN_STATE_DONE;
            flags.exitCode = SETUP_EXIT_FAILED;
            OnCancel();
            return FALSE;
        }
        return TRUE;
    }
    if (install && !ConfirmOverNewerVersion()) {
        OnCancel();
        return FALSE;
    }

    std::wstring caption;
    ScriptText(install ? "IDS_MAIN_UI_INSTALL_TITLE" : "IDS_MAIN_UI_UNINSTALL_TITLE", caption);
    SetWindowText(caption.c_str());
    SetItemFromScript(IDC_STATUS_TEXT, install ? "IDS_WELCOME_INSTALL" : "IDS_WELCOME_UNINSTALL");
    SetItemFromScript(IDC_BTN_INSTALL, "IDS_BTN_INSTALL");
    SetItemFromScript(IDC_BTN_CANCEL, "IDS_BTN_CANCEL");
    SetItemFromScript(IDC_BTN_UNINSTALL, "IDS_BTN_UNINSTALL");
    BOOL haveFinish = SetItemFromScript(IDC_BTN_FINISH, "IDS_BTN_FININSH");

    ShowControl(IDC_BTN_INSTALL, install);
    ShowControl(IDC_BTN_UNINSTALL, !install);
    ShowControl(IDC_BTN_CANCEL, TRUE);
    ShowControl(IDC_BTN_FINISH, FALSE);
    m_progress.SetRange(0, 100);

    if (!haveFinish) {
        flags.exitCode = SETUP_EXIT_FAILED;  /* the script lacks a text the run needs */
        OnCancel();
        return FALSE;
    }
    return TRUE;
}

void CSetupDlg::OnStart(int buttonId)
{
    RunFlags& flags = AppRunFlags();
    long idle = RUN_STATE_IDLE;
    /* One run per dialog: a second press (Enter on the disabled button)
     * does nothing. */
    if (!flags.state.compare_exchange_strong(idle, RUN_STATE_RUNNING))
        return;
    bool install = buttonId == IDC_BTN_INSTALL;
    EnableControl(buttonId, FALSE);
    SetButtonsForRun(GetDlgItem(IDC_BTN_CANCEL), GetDlgItem(IDC_BTN_FINISH));
    SetItemFromScript(IDC_STATUS_TEXT, install ? "IDS_TIP_INSTALLING_PRODUCT" : "IDS_TIP_UNINSTALLING_PRODUCT");
    if (!AfxBeginThread(WorkerThread, this)) {
        /* No worker: back to the start, where the user may cancel. */
        EnableControl(buttonId, TRUE);
        EnableControl(IDC_BTN_CANCEL, TRUE);
        flags.state = RUN_STATE_IDLE;
    }
}

void CSetupDlg::OnCancelButton()
{
    if (CSetupController* controller = CSetupController::Instance())
        controller->Cancel();
    RunFlags& flags = AppRunFlags();
    flags.cancel = 1;
    if (flags.state == RUN_STATE_IDLE)
        OnCancel();
}

void CSetupDlg::OnFinish()
{
    RunFlags& flags = AppRunFlags();
    flags.state = RUN_STATE_RUNNING;
    if (CSetupController* controller = CSetupController::Instance()) {
        if (!controller->RunFinishActions() && flags.exitCode == SETUP_EXIT_OK)
            flags.exitCode = SETUP_EXIT_FAILED;
        controller->Cleanup();
    }
    flags.state = RUN_STATE_DONE;
    OnCancel();
}

BOOL CSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        int id = LOWORD(wParam);
        bool install = InstallMode();
        if ((id == IDC_BTN_INSTALL && install) || (id == IDC_BTN_UNINSTALL && !install)) {
            OnStart(id);
            return TRUE;
        }
        if (id == IDC_BTN_CANCEL) {
            OnCancelButton();
            return TRUE;
        }
        if (id == IDC_BTN_FINISH) {
            OnFinish();
            return TRUE;
        }
        if (id == IDC_BTN_INSTALL || id == IDC_BTN_UNINSTALL)
            return TRUE;  /* the other mode's hidden button */
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CSetupDlg::OnClose()
{
    if (AppRunFlags().state == RUN_STATE_RUNNING) {
        /* Never ends the dialog under the worker: the run ends it. */
        if (CloseRequestCancelsRun())
            OnCancelButton();
        return;
    }
    CDialog::OnClose();
}

BOOL CSetupDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        /* Enter presses the focused button, as a click would: a disabled
         * one does nothing. */
        HWND focus = ::GetFocus();
        if (focus && ::IsWindowEnabled(focus) && (focus == m_hWnd || ::IsChild(m_hWnd, focus)))
            SendMessage(WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(focus), BN_CLICKED), reinterpret_cast<LPARAM>(focus));
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CSetupDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        RECT client;
        GetClientRect(&client);
        int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
        int x = (client.right - client.left - cx + 1) / 2;
        int y = (client.bottom - client.top - cy + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
        return;
    }
    CDialog::OnPaint();

    CWnd* frame = GetDlgItem(IDC_PICTURE);
    CSetupController* controller = CSetupController::Instance();
    MultiCodeString dir;
    if (!frame || !controller || !controller->GetPackageDir(dir) || !dir.GetWide() || !*dir.GetWide())
        return;
    RECT rect;
    frame->GetWindowRect(&rect);
    ScreenToClient(&rect);
    std::wstring path = std::wstring(dir.GetWide()) + PackageLogoPath();
    CDC* dc = GetDC();
    if (!dc)
        return;
    m_painter.Draw(dc, &rect, path.c_str(), PAINTER_FIT_GROW);
    ReleaseDC(dc);
}

HCURSOR CSetupDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
