// Screen shots of the installer dialog's picture area for the UI tests.
#ifndef TESTS_APP_UI_SHOT_H
#define TESTS_APP_UI_SHOT_H

#include <windows.h>

inline bool IsRed(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; }

// The logo's extent in screen pixels inside and below the picture area:
// pixels that match (the test logos are red); with a second colour, its
// pixels inside the area too, from the same picture.
struct LogoShot { int redInside = 0; int redBelow = 0; int areaPixels = 0; int alsoInside = 0; };
inline LogoShot ShootLogo(HWND dialog, bool (*match)(COLORREF) = IsRed, bool (*also)(COLORREF) = nullptr)
{
    LogoShot shot;
    RECT area;
    GetWindowRect(GetDlgItem(dialog, 1000), &area);
    int w = area.right - area.left, h = area.bottom - area.top + 40;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, area.left, area.top, SRCCOPY);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) {
            COLORREF c = GetPixel(mem, x, y);
            bool hit = match(c);
            if (y < area.bottom - area.top) {
                ++shot.areaPixels;
                shot.redInside += hit;
                shot.alsoInside += also && also(c);
            } else {
                shot.redBelow += hit;
            }
        }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return shot;
}

// Shoots again (brought to the top and repainted) until one shot is
// accepted or ms have passed; answers the last shot. The display is shared
// with other tests' windows, which may cover the dialog at any moment: every
// condition a test checks is taken from one shot, never from two.
template <class Accept>
LogoShot ShootLogoUntil(HWND dialog, DWORD ms, Accept accept, bool (*match)(COLORREF) = IsRed,
                        bool (*also)(COLORREF) = nullptr)
{
    LogoShot shot;
    for (DWORD waited = 0;; waited += 300) {
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        Sleep(300);
        DWORD_PTR r;
        SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &r);
        shot = ShootLogo(dialog, match, also);
        if (accept(shot) || waited >= ms)
            return shot;
    }
}

// Until at least the given share of the area matches.
inline LogoShot ShootLogoWhole(HWND dialog, DWORD ms, bool (*match)(COLORREF) = IsRed, int shareDivisor = 4)
{
    return ShootLogoUntil(dialog, ms, [shareDivisor](const LogoShot& s) { return s.redInside > s.areaPixels / shareDivisor; },
                          match);
}

#endif
