/*
 * Runs a modal dialog on the calling thread. DoModal creates the window from the template,
 * disables its owner, pumps messages until EndDialog or a quit, then destroys the window and
 * unbinds the control wrappers. DialogProc finds the CDialog again through the pointer stored at
 * WM_INITDIALOG and hands later messages to OnWndMsg. EndDialog and the loop share the atomics
 * m_ended and m_result, which is what lets another thread end the dialog.
 */
#include "compat/afx_dialog.h"

#include <algorithm>

#include "compat/afx_app.h"

namespace {
CDialog::ShowWindowProc g_showWindow = ::ShowWindow;

/* A program started with a hidden show state (as a launcher starts a hidden
 * copy) gets that state on its first ShowWindow, whatever the call asks.
 * A dialog that waits for the user must be seen, so it asks twice. */
void ShowForUser(HWND hWnd)
{
    g_showWindow(hWnd, SW_SHOWNORMAL);
    if (!::IsWindowVisible(hWnd))
        g_showWindow(hWnd, SW_SHOWNORMAL);
}

// For these messages Windows takes the dialog procedure's return value as the answer itself; for
// others it wants TRUE, with the answer in DWLP_MSGRESULT.
bool ReturnsValueDirectly(UINT message)
{
    switch (message) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: case WM_COMPAREITEM: case WM_VKEYTOITEM:
    case WM_CHARTOITEM: case WM_QUERYDRAGICON: case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}
}

void CDialog::SetShowWindowProc(ShowWindowProc proc) { g_showWindow = proc ? proc : ::ShowWindow; }

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (!dx || !dx->m_pDlgWnd)
        return;
    CDialog* dialog = dx->m_pDlgWnd;
    HWND child = dialog->m_hWnd ? ::GetDlgItem(dialog->m_hWnd, id) : nullptr;
    if (!child) {
        dx->m_bFailed = TRUE;
        return;
    }
    // UpdateData may run many times for one window, so a wrapper already on this control is left
    // alone.
    if (control.m_hWnd == child)
        return;
    // Attach refuses a wrapper that still holds a handle, so the old one is dropped first.
    control.Detach();
    control.Attach(child);
    // Listed once however often it is rebound. The list holds plain pointers, so a bound wrapper
    // must outlive DoModal.
    if (std::find(dialog->m_bound.begin(), dialog->m_bound.end(), &control) == dialog->m_bound.end())
        dialog->m_bound.push_back(&control);
}

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_pParentWnd(parent), m_ended(false), m_result(IDCANCEL), m_running(false)
{
}

CDialog::~CDialog()
{
    if (m_hWnd && !m_running)
        ::DestroyWindow(m_hWnd);
}

INT_PTR CDialog::DoModal()
{
    if (m_running || m_hWnd)
        return -1;
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    // Reset before the window is created: OnInitDialog runs inside CreateDialogParamW and may
    // already call EndDialog, whose result a later reset would lose.
    m_ended = false;
    m_result = IDCANCEL;
    m_running = true;
    HWND hWnd = ::CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDHelp), owner,
                                     DialogProc, reinterpret_cast<LPARAM>(this));
    if (!hWnd) {
        m_running = false;
        m_hWnd = nullptr;
        return -1;
    }
    // An owner that was already disabled is not touched, so it stays disabled after the dialog
    // closes.
    bool ownerDisabled = owner && ::IsWindowEnabled(owner);
    if (ownerDisabled)
        ::EnableWindow(owner, FALSE);
    if (!m_ended)
        ShowForUser(hWnd);
    RunModalLoop();
    // Enabled before the dialog is destroyed, since Windows cannot activate a disabled owner and
    // would pick another window.
    if (ownerDisabled)
        ::EnableWindow(owner, TRUE);
    ::DestroyWindow(hWnd);
    m_hWnd = nullptr;
    for (CWnd* control : m_bound)
        control->Detach();
    m_bound.clear();
    m_running = false;
    return m_result;
}

void CDialog::RunModalLoop()
{
    MSG msg;
    while (!m_ended) {
        // The null filter takes messages for all windows of this thread, so the others stay alive
        // while the dialog is up.
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {               /* WM_QUIT */
            m_result = IDABORT;
            return;
        }
        if (got == -1) {
            m_result = -1;
            return;
        }
        bool ours = msg.hwnd && (msg.hwnd == m_hWnd || ::IsChild(m_hWnd, msg.hwnd));
        if (ours && PreTranslateMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void CDialog::EndDialog(int result)
{
    // The result is stored before the flag, so a loop that sees m_ended also finds this result.
    m_result = result;
    m_ended = true;
    if (m_hWnd)
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0); /* wakes the loop when called from another thread */
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    return m_hWnd && msg && ::IsDialogMessageW(m_hWnd, msg);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    // A failed exchange keeps the dialog open.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
    // BN_CLICKED is 0, so the commands IsDialogMessage makes from Enter and Escape pass as well as
    // real clicks.
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* dialog;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        // Set here because CreateDialogParamW has not returned yet and OnInitDialog needs the
        // handle to find controls.
        dialog->m_hWnd = hWnd;
        return dialog->OnInitDialog();
    }
    dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hWnd, DWLP_USER));
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG has stored the pointer.
    if (!dialog)
        return FALSE;
    if (message == WM_NCDESTROY)
        ::SetWindowLongPtrW(hWnd, DWLP_USER, 0);
    LRESULT result = 0;
    if (!dialog->OnWndMsg(message, wParam, lParam, &result))
        return FALSE;
    if (ReturnsValueDirectly(message))
        return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}
