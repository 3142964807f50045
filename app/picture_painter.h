/* CPicturePainter: draws a picture file into a rectangle of a device
 * context, fitted with its proportions kept and never outside the
 * rectangle. Files whose name ends in "png" (any case) are read as PNG and
 * drawn smoothly through the image class; every other file is loaded by the
 * system as a bitmap and stretched with halftoning.
 *
 * Fitting (W x H the rectangle, w x h the picture): a picture that fits is
 * drawn at its own size, or with bit 0 of fit set as large as the rectangle
 * allows; a larger one is shrunk to the rectangle's width (relatively wider)
 * or height (otherwise). The result is centred horizontally and starts at
 * the rectangle's top. */
#ifndef APP_PICTURE_PAINTER_H
#define APP_PICTURE_PAINTER_H

#include <windows.h>

#include <string>

#include "compat/afx_gdi.h"

#define PAINTER_FIT_GROW 1  /* bit 0 of fit: grow a small picture */

class CPicturePainter {
public:
    CPicturePainter();
    virtual ~CPicturePainter();

    /* TRUE when something was drawn; FALSE for a null argument, an empty
     * rectangle, or a file that cannot be read. */
    BOOL Draw(CDC* dc, const RECT* rect, const wchar_t* path, int fit);
    BOOL DrawBitmapFile(CDC* dc, const RECT* rect, const wchar_t* path, int fit);
    BOOL DrawPngFile(CDC* dc, const RECT* rect, const wchar_t* path, int fit);
    /* Icon of the file at its default size; null when it cannot be loaded. */
    HICON LoadIconFile(const wchar_t* path);

    /* Where a w x h picture goes in rect under fit; FALSE (dest emptied) for
     * an empty rectangle or picture. */
    static BOOL FitRect(const RECT& rect, unsigned w, unsigned h, int fit, RECT* dest);

protected:
    /* The program's folder + "Res", without a trailing backslash. */
    std::wstring m_baseDir;
};

#endif
