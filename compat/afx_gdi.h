/* Device contexts and bitmaps: CDC, its paint and client forms, and CBitmap.
 *
 * A CDC owns its HDC only when it made it (CreateCompatibleDC); the paint and
 * client forms give theirs back to the window when they are destroyed;
 * Attach/Detach wrap a context owned elsewhere. A CBitmap deletes the bitmap
 * it holds when it is destroyed, unless it was detached. */
#ifndef COMPAT_AFX_GDI_H
#define COMPAT_AFX_GDI_H

#include <windows.h>

class CWnd;
class CBitmap;

class CDC {
public:
    CDC();
    virtual ~CDC();

    HDC m_hDC;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC hDC);
    HDC Detach();

    /* A memory context compatible with other (the screen for null). */
    BOOL CreateCompatibleDC(CDC* other);
    BOOL DeleteDC();

    HGDIOBJ SelectObject(HGDIOBJ object);
    HGDIOBJ SelectObject(CBitmap* bitmap);
    int SetStretchBltMode(int mode);
    BOOL SetBrushOrg(int x, int y);
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, DWORD rop);
    BOOL DrawIcon(int x, int y, HICON icon);
    void FillSolidRect(const RECT* rect, COLORREF color);
    COLORREF GetPixel(int x, int y) const;

private:
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    bool m_owned;  /* made by CreateCompatibleDC: deleted with the object */
};

/* BeginPaint at construction, EndPaint at destruction (WM_PAINT only). */
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

private:
    HWND m_hWnd;
};

/* GetDC at construction, ReleaseDC at destruction. */
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

class CBitmap {
public:
    CBitmap();
    virtual ~CBitmap();

    HBITMAP m_hObject;

    operator HBITMAP() const { return m_hObject; }
    /* Takes ownership; a bitmap held before is deleted. */
    BOOL Attach(HBITMAP bitmap);
    HBITMAP Detach();
    BOOL DeleteObject();
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    /* Size and format of the bitmap; 0 without one. */
    int GetBitmap(BITMAP* info) const;

private:
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;
};

#endif
