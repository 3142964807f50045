// Test helpers for drawing code: a 32-bit DIB to draw into and read back
// pixel by pixel, and a tolerant colour comparison.
#ifndef TESTS_COMPAT_TEST_CANVAS_H
#define TESTS_COMPAT_TEST_CANVAS_H

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <algorithm>
#include <string>

namespace {
/* A path in the build tree (the drive the test harness maps it to). */
inline std::wstring BuildFile(const wchar_t* relative)
{
    const wchar_t* build = _wgetenv(L"QV_BUILD_DIR");
    std::wstring path = build ? build : L"T:\\";
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    return path + relative;
}

struct Rgba {
    int r, g, b, a;
};

::testing::AssertionResult Near(const RGBQUAD& q, Rgba want, int tolerance)
{
    int d[4] = {q.rgbRed - want.r, q.rgbGreen - want.g, q.rgbBlue - want.b, q.rgbReserved - want.a};
    for (int v : d)
        if (abs(v) > tolerance)
            return ::testing::AssertionFailure()
                   << "got (" << int(q.rgbRed) << "," << int(q.rgbGreen) << "," << int(q.rgbBlue) << ","
                   << int(q.rgbReserved) << ") want (" << want.r << "," << want.g << "," << want.b << ","
                   << want.a << ")";
    return ::testing::AssertionSuccess();
}

/* A 32-bit top-down DIB selected into a memory context, filled with bg. */
class Canvas {
public:
    Canvas(int w, int h, Rgba bg) : w_(w), h_(h)
    {
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
        bmi.bmiHeader.biWidth = w;
        bmi.bmiHeader.biHeight = -h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bmp_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bmp_);
        for (int i = 0; i < w * h; ++i)
            bits_[i] = RGB(bg.b, bg.g, bg.r);  // BGRX in memory
    }
    ~Canvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    RGBQUAD At(int x, int y) const
    {
        GdiFlush();
        DWORD v = bits_[y * w_ + x];
        RGBQUAD q = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), 255};
        return q;
    }
    /* Bounding box of the pixels that differ from bg. */
    RECT Changed(Rgba bg) const
    {
        RECT r = {w_, h_, 0, 0};
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (!Near(At(x, y), {bg.r, bg.g, bg.b, 255}, 0)) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bmp_;
    HGDIOBJ old_;
    DWORD* bits_ = nullptr;
};

}

#endif
