/* CxImage: a picture loaded from a file, with its size, its pixels and a
 * scaled drawing into a device context.
 *
 * Load reads BMP, JPEG and PNG files (GIF is known by its format number but
 * not read). A failed load leaves the object invalid with a reason in
 * GetLastError. Transparency of PNG files is kept and drawn blended over
 * what the device context already shows. */
#ifndef COMPAT_CXIMAGE_H
#define COMPAT_CXIMAGE_H

#include <windows.h>
#include <stdint.h>

#include "compat/image_buffer.h"

enum ENUM_CXIMAGE_FORMATS {
    CXIMAGE_FORMAT_UNKNOWN = 0,  /* Load: told by the file's first bytes */
    CXIMAGE_FORMAT_BMP = 1,
    CXIMAGE_FORMAT_GIF = 2,
    CXIMAGE_FORMAT_JPG = 3,
    CXIMAGE_FORMAT_PNG = 4,
};

class CxImage {
public:
    CxImage();
    virtual ~CxImage();

    /* Reads the file as that format; true on success. A file of another
     * format than the one asked for is refused. */
    bool Load(const wchar_t* fileName, uint32_t imageType = CXIMAGE_FORMAT_UNKNOWN);
    bool IsValid() const;
    void Destroy();
    /* The reason of the last failed Load; "" after a success. */
    const char* GetLastError() const;

    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    uint32_t GetType() const;          /* format of the loaded file, 0 when invalid */
    bool AlphaIsValid() const;         /* the file carried transparency */
    /* Colour at (x, y), top row 0; all zero outside the picture. The alpha
     * byte (rgbReserved) is 255 for opaque pictures, 0 when getAlpha is false. */
    RGBQUAD GetPixelColor(long x, long y, bool getAlpha = true) const;

    /* Draws the picture scaled into the rectangle at (x, y) of width cx and
     * height cy (-1: the picture's own). Only the part inside clipRect (when
     * given) and the context's clip box is computed. smooth averages or
     * interpolates as image_resample.h says; else the nearest pixel is taken.
     * 1 when drawn (also when nothing of it is visible); 0 for an invalid
     * picture, a null context, an empty size or a drawing failure. */
    long Draw(HDC hdc, long x, long y, long cx = -1, long cy = -1, RECT* clipRect = nullptr,
              bool smooth = false) const;

private:
    CxImage(const CxImage&) = delete;
    CxImage& operator=(const CxImage&) = delete;

    ImageBuffer m_image;
    uint32_t m_type;
    const char* m_error;
};

#endif
