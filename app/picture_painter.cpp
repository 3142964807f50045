/*
 * Draw picks a loader by the end of the path; each loader checks its arguments, reads the file,
 * lets FitRect work out the target and stretches the whole picture into it. The drawing methods
 * keep nothing between calls, so the file is read again each time.
 */
#include "app/picture_painter.h"

#include <wchar.h>

#include <vector>

#include "compat/cximage.h"

CPicturePainter::CPicturePainter()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        // A result equal to the buffer size means the path was cut off, so the buffer doubles from
        // 260 characters until the path fits. After a try at 32768 or more the constructor gives
        // up and m_baseDir stays empty.
        DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return;
        if (n < path.size())
            break;
        if (path.size() >= 32768)
            return;
        path.resize(path.size() * 2);
    }
    std::wstring dir(path.data());
    size_t slash = dir.rfind(L'\\');
    if (slash == std::wstring::npos)
        return;
    m_baseDir = dir.substr(0, slash + 1) + L"Res";
}

CPicturePainter::~CPicturePainter() = default;

BOOL CPicturePainter::FitRect(const RECT& rect, unsigned w, unsigned h, int fit, RECT* dest)
{
    // Emptied first, so that every FALSE return leaves an empty rectangle.
    SetRectEmpty(dest);
    // Widened before subtracting, so that extreme coordinates cannot overflow a LONG.
    long long W = static_cast<long long>(rect.right) - rect.left;
    long long H = static_cast<long long>(rect.bottom) - rect.top;
    if (W <= 0 || H <= 0 || w == 0 || h == 0)
        return FALSE;
    double ratio = static_cast<double>(w) / h;
    long long x, nw, nh;
    if (w <= W && h <= H) {
        /* Grown by the smaller of the two factors, so the picture stays
         * inside the rectangle (growing by the width alone ran over the
         * texts below it). */
        double s = 1.0;
        // For a 100 x 50 picture in a 300 x 100 rectangle the factors are 3 and 2; 2 wins, giving
        // 200 x 100 with 50 pixels free on either side.
        if (fit & PAINTER_FIT_GROW) {
            double sw = static_cast<double>(W) / w, sh = static_cast<double>(H) / h;
            s = sw < sh ? sw : sh;
        }
        nw = static_cast<long long>(w * s);
        nh = static_cast<long long>(h * s);
        if (nw > W) nw = W;   /* rounding of the factor must not add a pixel */
        if (nh > H) nh = H;
        x = rect.left + (W - nw) / 2;
    } else if (ratio > static_cast<double>(W) / H) {
        nw = W;
        nh = static_cast<long long>(W / ratio);
        x = rect.left;
    } else {
        nw = static_cast<long long>(H * ratio);
        nh = H;
        x = rect.left + static_cast<long long>((W - H * ratio) * 0.5);
    }
    // Shrinking can round a side to nothing: 1000 x 1 in 100 x 100 gives a height of 0.
    if (nw <= 0 || nh <= 0)
        return FALSE;
    dest->left = static_cast<LONG>(x);
    dest->top = rect.top;
    dest->right = static_cast<LONG>(x + nw);
    dest->bottom = static_cast<LONG>(rect.top + nh);
    return TRUE;
}

BOOL CPicturePainter::Draw(CDC* dc, const RECT* rect, const wchar_t* path, int fit)
{
    if (!path)
        return FALSE;
    size_t n = wcslen(path);
    // The length test keeps the pointer from starting before the string. No dot is required.
    if (n >= 3 && _wcsicmp(path + n - 3, L"PNG") == 0)
        return DrawPngFile(dc, rect, path, fit);
    return DrawBitmapFile(dc, rect, path, fit);
}

BOOL CPicturePainter::DrawBitmapFile(CDC* dc, const RECT* rect, const wchar_t* path, int fit)
{
    if (!dc || !dc->GetSafeHdc() || !rect || !path)
        return FALSE;
    CBitmap bitmap;
    if (!bitmap.Attach(static_cast<HBITMAP>(::LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE))))
        return FALSE;
    BITMAP info;
    RECT dest;
    if (!bitmap.GetBitmap(&info) || info.bmWidth <= 0 || info.bmHeight <= 0 ||
        !FitRect(*rect, static_cast<unsigned>(info.bmWidth), static_cast<unsigned>(info.bmHeight), fit, &dest))
        return FALSE;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return FALSE;
    HGDIOBJ old = memory.SelectObject(&bitmap);
    dc->SetStretchBltMode(HALFTONE);
    dc->SetBrushOrg(0, 0);   /* halftoning needs the brush origin set after the mode */
    BOOL drawn = dc->StretchBlt(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, &memory,
                                0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // GDI cannot delete a bitmap that is still selected into a device context, so the old one goes
    // back before the locals are destroyed.
    memory.SelectObject(old);
    return drawn;
}

BOOL CPicturePainter::DrawPngFile(CDC* dc, const RECT* rect, const wchar_t* path, int fit)
{
    if (!dc || !dc->GetSafeHdc() || !rect || !path)
        return FALSE;
    CxImage image;
    if (!image.Load(path, CXIMAGE_FORMAT_PNG))
        return FALSE;
    RECT dest;
    if (!FitRect(*rect, image.GetWidth(), image.GetHeight(), fit, &dest))
        return FALSE;
    return image.Draw(dc->GetSafeHdc(), dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top,
                      nullptr, true) != 0;
}

HICON CPicturePainter::LoadIconFile(const wchar_t* path)
{
    if (!path)
        return nullptr;
    // Loaded without LR_SHARED, so the caller owns the icon and must destroy it.
    return static_cast<HICON>(::LoadImageW(nullptr, path, IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
}
