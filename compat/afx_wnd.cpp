/*
 * Forwards window operations to Win32 through m_hWnd, mostly after a null test, and routes
 * messages to virtual handlers. OnWndMsg receives a message from the dialog procedure, calls the
 * handler and reports whether default handling should follow. Child wrappers are cached by handle
 * under a lock, while the parent and focus wrappers are one per thread.
 */
#include "compat/afx_wnd.h"

#include "compat/afx_gdi.h"

CWnd::CWnd() : m_hWnd(nullptr) {}

// Frees the cached child wrappers but leaves the window itself alone.
CWnd::~CWnd() = default;

BOOL CWnd::Attach(HWND hWnd)
{
    if (!hWnd || m_hWnd)
        return FALSE;
    m_hWnd = hWnd;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    return h;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    if (!m_hWnd)
        return nullptr;
    HWND child = ::GetDlgItem(m_hWnd, id);
    if (!child)
        return nullptr;
    // Several threads may ask at once, and the lookup below can insert into the map.
    std::lock_guard<std::mutex> lock(m_childLock);
    // Indexing makes an empty slot for a new handle. Later calls for the same handle get the same
    // wrapper, whose address does not move when the map grows.
    std::unique_ptr<CWnd>& slot = m_children[child];
    if (!slot) {
        slot.reset(new CWnd);
        slot->m_hWnd = child;
    }
    return slot.get();
}

int CWnd::GetDlgCtrlID() const { return m_hWnd ? ::GetDlgCtrlID(m_hWnd) : 0; }

CWnd* CWnd::GetParent() const
{
    // Shared by all CWnd objects on this thread, so asking another object for its parent also
    // changes what an earlier pointer refers to.
    static thread_local CWnd parent;
    parent.m_hWnd = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    return parent.m_hWnd ? &parent : nullptr;
}

CWnd* CWnd::GetFocus()
{
    static thread_local CWnd focus;
    focus.m_hWnd = ::GetFocus();
    return focus.m_hWnd ? &focus : nullptr;
}

BOOL CWnd::ShowWindow(int cmdShow) { return m_hWnd ? ::ShowWindow(m_hWnd, cmdShow) : FALSE; }

// As in Win32, the answer is the earlier state and not success: nonzero when the window was
// disabled before.
BOOL CWnd::EnableWindow(BOOL enable) { return m_hWnd ? ::EnableWindow(m_hWnd, enable) : FALSE; }

BOOL CWnd::IsWindowVisible() const { return m_hWnd ? ::IsWindowVisible(m_hWnd) : FALSE; }

BOOL CWnd::IsWindowEnabled() const { return m_hWnd ? ::IsWindowEnabled(m_hWnd) : FALSE; }

BOOL CWnd::IsIconic() const { return m_hWnd ? ::IsIconic(m_hWnd) : FALSE; }

void CWnd::SetWindowText(const wchar_t* text)
{
    if (m_hWnd)
        ::SetWindowTextW(m_hWnd, text ? text : L"");
}

int CWnd::GetWindowText(wchar_t* text, int maxCount) const
{
    if (!text || maxCount <= 0)
        return 0;
    // Terminated first, so the caller can read the buffer even when there is no window.
    text[0] = 0;
    return m_hWnd ? ::GetWindowTextW(m_hWnd, text, maxCount) : 0;
}

int CWnd::GetWindowTextLength() const { return m_hWnd ? ::GetWindowTextLengthW(m_hWnd) : 0; }

void CWnd::SetDlgItemText(int id, const wchar_t* text)
{
    if (m_hWnd)
        ::SetDlgItemTextW(m_hWnd, id, text ? text : L"");
}

void CWnd::GetClientRect(RECT* rect) const
{
    if (!rect)
        return;
    // Failure gives an empty rectangle, so the caller never reads unset fields.
    if (!m_hWnd || !::GetClientRect(m_hWnd, rect))
        SetRectEmpty(rect);
}

void CWnd::GetWindowRect(RECT* rect) const
{
    if (!rect)
        return;
    if (!m_hWnd || !::GetWindowRect(m_hWnd, rect))
        SetRectEmpty(rect);
}

void CWnd::ScreenToClient(RECT* rect) const
{
    // A RECT is laid out as two points, mapped together. With the client origin at screen (100,
    // 50), the rectangle (110, 70, 150, 90) becomes (10, 20, 50, 40).
    if (m_hWnd && rect)
        ::MapWindowPoints(HWND_DESKTOP, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::ClientToScreen(RECT* rect) const
{
    if (m_hWnd && rect)
        ::MapWindowPoints(m_hWnd, HWND_DESKTOP, reinterpret_cast<POINT*>(rect), 2);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!m_hWnd)
        return FALSE;
    // A null insertAfter equals HWND_TOP, so the window moves to the top of the order unless flags
    // has SWP_NOZORDER.
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

namespace {
BOOL ModifyLong(HWND hWnd, int index, DWORD remove, DWORD add, UINT flags)
{
    if (!hWnd)
        return FALSE;
    DWORD old = static_cast<DWORD>(::GetWindowLongW(hWnd, index));
    // The add bits go in last and win over remove: old 5, remove 1, add 2 gives 6. FALSE means no
    // change was made, which includes bits that were already as asked.
    DWORD now = (old & ~remove) | add;
    if (now == old)
        return FALSE;
    ::SetWindowLongW(hWnd, index, static_cast<LONG>(now));
    // Style changes to the frame show only after SWP_FRAMECHANGED, which a caller passes in flags.
    // The zero position and size are ignored because of the other flags.
    if (flags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    if (!m_hWnd)
        return nullptr;
    // Answers the icon that was set before, or null.
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL,
                                                  reinterpret_cast<LPARAM>(icon)));
}

void CWnd::Invalidate(BOOL erase)
{
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::UpdateWindow()
{
    if (m_hWnd)
        ::UpdateWindow(m_hWnd);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // Waits until the window's thread has handled the message; PostMessage below only queues it.
    return m_hWnd ? ::SendMessageW(m_hWnd, message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_hWnd ? ::PostMessageW(m_hWnd, message, wParam, lParam) : FALSE;
}

int CWnd::MessageBox(const wchar_t* text, const wchar_t* caption, UINT type) const
{
    // Works without a window too: the box then has no owner.
    return ::MessageBoxW(m_hWnd, text ? text : L"", caption, type);
}

CDC* CWnd::GetDC()
{
    if (!m_hWnd)
        return nullptr;
    CDC* dc = new CDC;
    // Attach refuses a null context and marks a real one as not owned, so deleting the wrapper
    // does not delete the window's context.
    if (!dc->Attach(::GetDC(m_hWnd))) {
        delete dc;
        return nullptr;
    }
    return dc;
}

int CWnd::ReleaseDC(CDC* dc)
{
    if (!dc)
        return 0;
    // The wrapper is deleted whatever ReleaseDC answers, so the pointer is dead after this call.
    int released = ::ReleaseDC(m_hWnd, dc->Detach());
    delete dc;
    return released;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (message) {
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_PAINT:
        OnPaint();
        return TRUE;
    case WM_CLOSE:
        OnClose();
        return TRUE;
    case WM_QUERYDRAGICON:
        *result = reinterpret_cast<LRESULT>(OnQueryDragIcon());
        // Without an icon the message goes on to the default handling.
        return *result != 0;
    case WM_DESTROY:
        OnDestroy();
        return FALSE; /* the system's own clean-up still runs */
    default:
        return FALSE;
    }
}

BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }

void CWnd::OnPaint()
{
    PAINTSTRUCT ps;
    // The pair validates the update region; without it Windows would keep sending WM_PAINT.
    if (::BeginPaint(m_hWnd, &ps))
        ::EndPaint(m_hWnd, &ps);
}

void CWnd::OnClose()
{
    HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
    // Sent as a Cancel click, so OnCommand handles both ways of closing. If the dialog has no such
    // button, cancel is null and the command still goes out.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

HCURSOR CWnd::OnQueryDragIcon() { return nullptr; }

void CWnd::OnDestroy() {}
