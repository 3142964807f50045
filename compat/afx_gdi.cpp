/*
 * Forwards drawing calls to GDI and gives back the handles it holds. In a CDC, m_owned decides
 * whether the destructor deletes the context; CPaintDC and CClientDC attach a borrowed one, so it
 * stays false, and their own destructors return it with the matching call. A CBitmap owns its
 * handle from Attach until Detach or DeleteObject.
 */
#include "compat/afx_gdi.h"

#include "compat/afx_wnd.h"

CDC::CDC() : m_hDC(nullptr), m_owned(false) {}

CDC::~CDC()
{
    if (m_owned)
        DeleteDC();
}

BOOL CDC::Attach(HDC hDC)
{
    // A context already held is refused, not replaced, so its handle cannot be lost; call Detach
    // or DeleteDC first.
    if (!hDC || m_hDC)
        return FALSE;
    m_hDC = hDC;
    m_owned = false;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = nullptr;
    m_owned = false;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* other)
{
    if (m_hDC)
        return FALSE;
    m_hDC = ::CreateCompatibleDC(other ? other->m_hDC : nullptr);
    m_owned = m_hDC != nullptr;
    return m_owned;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    BOOL ok = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_owned = false;
    return ok;
}

// Answers the object selected before. The caller keeps it and selects it back before deleting the
// new one.
HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    return (m_hDC && object) ? ::SelectObject(m_hDC, object) : nullptr;
}

HGDIOBJ CDC::SelectObject(CBitmap* bitmap)
{
    return bitmap ? SelectObject(static_cast<HGDIOBJ>(bitmap->m_hObject)) : nullptr;
}

int CDC::SetStretchBltMode(int mode) { return m_hDC ? ::SetStretchBltMode(m_hDC, mode) : 0; }

BOOL CDC::SetBrushOrg(int x, int y) { return m_hDC ? ::SetBrushOrgEx(m_hDC, x, y, nullptr) : FALSE; }

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    if (!m_hDC)
        return FALSE;
    // A null source is passed on, which suits raster operations that read no source, such as
    // BLACKNESS.
    return ::BitBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, xSrc, ySrc, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc,
                     int srcWidth, int srcHeight, DWORD rop)
{
    if (!m_hDC)
        return FALSE;
    return ::StretchBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr,
                        xSrc, ySrc, srcWidth, srcHeight, rop);
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    return (m_hDC && icon) ? ::DrawIcon(m_hDC, x, y, icon) : FALSE;
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    if (!m_hDC || !rect)
        return;
    // Opaque text output with no characters just fills the rectangle with the background colour,
    // so no brush is needed. The old colour is restored for later text.
    COLORREF old = ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

COLORREF CDC::GetPixel(int x, int y) const
{
    return m_hDC ? ::GetPixel(m_hDC, x, y) : CLR_INVALID;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_ps(), m_hWnd(wnd ? wnd->m_hWnd : nullptr)
{
    if (m_hWnd)
        Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    // EndPaint is due only when BeginPaint gave a context.
    if (m_hWnd && m_hDC)
        ::EndPaint(m_hWnd, &m_ps);
    Detach();
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr)
{
    if (m_hWnd)
        Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWnd, m_hDC);
    Detach();
}

CBitmap::CBitmap() : m_hObject(nullptr) {}

CBitmap::~CBitmap() { DeleteObject(); }

BOOL CBitmap::Attach(HBITMAP bitmap)
{
    if (!bitmap)
        return FALSE;
    // Attaching the bitmap already held must not delete it, or the handle kept would be dead.
    if (bitmap != m_hObject)
        DeleteObject();
    m_hObject = bitmap;
    return TRUE;
}

HBITMAP CBitmap::Detach()
{
    HBITMAP h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CBitmap::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    if (!dc || !dc->m_hDC || width <= 0 || height <= 0)
        return FALSE;
    // The bitmap takes the colour format of dc; a fresh memory context would give a monochrome
    // one. If creation fails, Attach refuses the null and the previous bitmap stays.
    return Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height));
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    if (!m_hObject || !info)
        return 0;
    return ::GetObjectW(m_hObject, sizeof(BITMAP), info);
}
