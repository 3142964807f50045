/* CWnd: a thin wrapper of one window handle.
 *
 * A CWnd holds nothing but its HWND, so any thread may call it: every method
 * is one Win32 call on that handle (calls from a thread other than the
 * window's own are delivered by the system as sent messages). Methods on a
 * wrapper without a window, or whose window has gone, fail without acting
 * (FALSE, 0 or null). Child wrappers returned by GetDlgItem belong to the
 * parent wrapper and live as long as it does.
 *
 * The message handlers (On...) are virtual and called by CDialog's dialog
 * procedure on the window's own thread. */
#ifndef COMPAT_AFX_WND_H
#define COMPAT_AFX_WND_H

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>

class CDC;
class CDataExchange;

class CWnd {
public:
    CWnd();
    virtual ~CWnd();

    HWND m_hWnd;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    BOOL Attach(HWND hWnd);
    HWND Detach();

    /* The child control with that identifier; null when there is none. */
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    /* Wrapper of the parent window, valid until the calling thread asks
     * again; null when there is none. */
    CWnd* GetParent() const;
    /* Wrapper of the window that has the keyboard focus on the calling
     * thread, valid until that thread calls again; null when none. */
    static CWnd* GetFocus();

    BOOL ShowWindow(int cmdShow);
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    void SetWindowText(const wchar_t* text);
    /* Copies at most maxCount - 1 characters and a NUL; answers the length. */
    int GetWindowText(wchar_t* text, int maxCount) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, const wchar_t* text);

    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;
    void ScreenToClient(RECT* rect) const;
    void ClientToScreen(RECT* rect) const;
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    HICON SetIcon(HICON icon, BOOL bigIcon);
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    int MessageBox(const wchar_t* text, const wchar_t* caption = nullptr, UINT type = MB_OK) const;

    /* A device context of the client area; give it back with ReleaseDC. */
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    /* Called before a message of this window or of one of its children is
     * dispatched by a modal loop; TRUE means it was handled and is dropped. */
    virtual BOOL PreTranslateMessage(MSG* msg);

protected:
    /* Dispatch of one message to the handlers below. TRUE when handled, with
     * the answer in *result; FALSE leaves it to the default handling. */
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    /* WM_COMMAND; TRUE when handled. */
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    /* Plain validation of the update region: children paint themselves. */
    virtual void OnPaint();
    /* The default closes a dialog as its Cancel button would. */
    virtual void OnClose();
    /* Icon shown while a minimised window is dragged; null for the default. */
    virtual HCURSOR OnQueryDragIcon();
    virtual void OnDestroy();

private:
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    mutable std::mutex m_childLock;
    mutable std::map<HWND, std::unique_ptr<CWnd>> m_children;
};

#endif
