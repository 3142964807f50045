/*
 * The system loads the file into a DIB section, then GetDIBits converts it to 32-bit rows straight
 * into the caller's buffer, sized from the loaded bitmap. The return value alone tells success,
 * since *error is filled in before the work is tried.
 */
#include "compat/image_bmp.h"

#include <windows.h>

int BmpDecode(const wchar_t* path, ImageBuffer* out, const char** error)
{
    HBITMAP bitmap = static_cast<HBITMAP>(
        ::LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!bitmap) {
        *error = "not a readable BMP file";
        return 0;
    }
    BITMAP info;
    int ok = 0;
    *error = "picture too large";
    if (::GetObjectW(bitmap, sizeof(info), &info) && info.bmWidth > 0 && info.bmHeight > 0 &&
        ImageBufferAllocate(out, static_cast<uint32_t>(info.bmWidth), static_cast<uint32_t>(info.bmHeight))) {
        BITMAPINFO want = {};
        want.bmiHeader.biSize = sizeof(want.bmiHeader);
        want.bmiHeader.biWidth = info.bmWidth;
        want.bmiHeader.biHeight = -info.bmHeight; /* top row first */
        want.bmiHeader.biPlanes = 1;
        want.bmiHeader.biBitCount = 32;
        want.bmiHeader.biCompression = BI_RGB;
        HDC screen = ::GetDC(nullptr);
        // GetDIBits returns the number of rows copied, so anything short of the full height counts
        // as damage.
        ok = ::GetDIBits(screen, bitmap, 0, info.bmHeight, out->bgra.data(), &want, DIB_RGB_COLORS) ==
             info.bmHeight;
        ::ReleaseDC(nullptr, screen);
        if (ok) {
            // The fourth byte of a 32-bit BI_RGB pixel carries no alpha and is usually 0, which
            // would make the picture fully transparent.
            for (size_t i = 3; i < out->bgra.size(); i += 4)
                out->bgra[i] = 255;
            out->hasAlpha = false;
        } else {
            out->bgra.clear();
            *error = "damaged BMP file";
        }
    }
    ::DeleteObject(bitmap);
    return ok;
}
