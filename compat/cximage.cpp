/*
 * Loads a PNG, JPEG or BMP file into a buffer of four-byte pixels and draws it, scaled, on a
 * device context. Load chooses the decoder by the first bytes of the file and keeps the image only
 * when decoding succeeds. m_type also serves as the validity flag: while it is unknown, the size
 * getters, GetPixelColor and Draw act as if there were no image. Draw resamples just the visible
 * part into a temporary bitmap, then blends or copies it.
 */
#include "compat/cximage.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "compat/image_bmp.h"
#include "compat/image_jpeg.h"
#include "compat/image_png.h"
#include "compat/image_resample.h"

namespace {
// Each length test comes before its bytes are read, so a short file matches nothing it is too
// short for. GIF is recognised although Load has no decoder for it and answers "format not
// supported".
uint32_t FormatOfSignature(const unsigned char* head, size_t length)
{
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length >= 8 && memcmp(head, png, 8) == 0)
        return CXIMAGE_FORMAT_PNG;
    if (length >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return CXIMAGE_FORMAT_JPG;
    if (length >= 2 && head[0] == 'B' && head[1] == 'M')
        return CXIMAGE_FORMAT_BMP;
    if (length >= 3 && memcmp(head, "GIF", 3) == 0)
        return CXIMAGE_FORMAT_GIF;
    return CXIMAGE_FORMAT_UNKNOWN;
}
}

CxImage::CxImage() : m_type(CXIMAGE_FORMAT_UNKNOWN), m_error("") {}

CxImage::~CxImage() = default;

void CxImage::Destroy()
{
    m_image = ImageBuffer();
    m_type = CXIMAGE_FORMAT_UNKNOWN;
}

bool CxImage::IsValid() const { return m_type != CXIMAGE_FORMAT_UNKNOWN; }

const char* CxImage::GetLastError() const { return m_error; }

uint32_t CxImage::GetWidth() const { return IsValid() ? m_image.width : 0; }

uint32_t CxImage::GetHeight() const { return IsValid() ? m_image.height : 0; }

uint32_t CxImage::GetType() const { return m_type; }

bool CxImage::AlphaIsValid() const { return IsValid() && m_image.hasAlpha; }

bool CxImage::Load(const wchar_t* fileName, uint32_t imageType)
{
    // The old image goes first, so after a failed load the object is empty rather than showing the
    // previous file.
    Destroy();
    if (!fileName || !*fileName) {
        m_error = "no file name";
        return false;
    }
    // This test relies on PNG having the highest format number.
    if (imageType > CXIMAGE_FORMAT_PNG) {
        m_error = "unknown format";
        return false;
    }
    FILE* file = _wfopen(fileName, L"rb");
    if (!file) {
        m_error = "file cannot be opened";
        return false;
    }
    unsigned char head[8];
    // Fewer than 8 bytes is no error here; got tells the signature check how many are valid.
    size_t got = fread(head, 1, sizeof(head), file);
    uint32_t found = FormatOfSignature(head, got);
    if (imageType == CXIMAGE_FORMAT_UNKNOWN)
        imageType = found;
    ImageBuffer image;
    const char* error = "file is not of the format asked for";
    int ok = 0;
    // The content must match the format asked for; the file extension plays no part. The rewind
    // puts back the bytes read for the signature.
    if (found == imageType && fseek(file, 0, SEEK_SET) == 0) {
        switch (imageType) {
        case CXIMAGE_FORMAT_PNG: ok = PngDecode(file, &image, &error); break;
        case CXIMAGE_FORMAT_JPG: ok = JpegDecode(file, &image, &error); break;
        case CXIMAGE_FORMAT_BMP: ok = BmpDecode(fileName, &image, &error); break;
        default: error = "format not supported"; break;
        }
    } else if (got == 0) {
        error = "empty file";
    }
    fclose(file);
    if (!ok) {
        m_error = error;
        return false;
    }
    // Decoding went into a local buffer, so a decoder that fails halfway leaves nothing in the
    // members.
    m_image = std::move(image);
    m_type = imageType;
    m_error = "";
    return true;
}

RGBQUAD CxImage::GetPixelColor(long x, long y, bool getAlpha) const
{
    RGBQUAD q = {0, 0, 0, 0};
    if (!IsValid() || x < 0 || y < 0 || static_cast<uint32_t>(x) >= m_image.width ||
        static_cast<uint32_t>(y) >= m_image.height)
        return q;
    // Pixels lie row by row, 4 bytes each: with width 10, x 3 and y 2 the offset is (2 * 10 + 3) *
    // 4 = 92. The cast widens y before the multiplication.
    const uint8_t* p = m_image.bgra.data() + (static_cast<size_t>(y) * m_image.width + x) * 4;
    q.rgbBlue = p[0];
    q.rgbGreen = p[1];
    q.rgbRed = p[2];
    q.rgbReserved = getAlpha ? p[3] : 0;
    return q;
}

// Answers 1 when the image was drawn or lies wholly outside the clip, 0 on failure or for a zero
// width or height.
long CxImage::Draw(HDC hdc, long x, long y, long cx, long cy, RECT* clipRect, bool smooth) const
{
    if (!IsValid() || !hdc)
        return 0;
    // A negative width or height stands for the image's own.
    if (cx < 0)
        cx = static_cast<long>(m_image.width);
    if (cy < 0)
        cy = static_cast<long>(m_image.height);
    if (cx == 0 || cy == 0)
        return 0;
    /* The destination in 64 bits: x + cx may pass LONG_MAX. */
    long long left = x, top = y, right = left + cx, bottom = top + cy;
    RECT box;
    if (::GetClipBox(hdc, &box) == ERROR)
        return 0;
    // The visible part is the overlap of destination, clip box and clipRect. With x -20, cx 100
    // and a box from 0 to 50, vl is 0 and vr is 50, so columns 20 to 70 of the scaled image are
    // needed.
    long long vl = std::max<long long>(left, box.left), vt = std::max<long long>(top, box.top);
    long long vr = std::min<long long>(right, box.right), vb = std::min<long long>(bottom, box.bottom);
    if (clipRect) {
        vl = std::max<long long>(vl, clipRect->left);
        vt = std::max<long long>(vt, clipRect->top);
        vr = std::min<long long>(vr, clipRect->right);
        vb = std::min<long long>(vb, clipRect->bottom);
    }
    if (vl >= vr || vt >= vb)
        return 1;
    const uint32_t partWidth = static_cast<uint32_t>(vr - vl), partHeight = static_cast<uint32_t>(vb - vt);
    // Checked before the bitmap is created, as its memory grows with the visible area and not with
    // cx and cy.
    if (!ImageSizeAllowed(partWidth, partHeight))
        return 0;

    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = static_cast<LONG>(partWidth);
    // A negative height makes the rows run from top to bottom.
    bmi.bmiHeader.biHeight = -static_cast<LONG>(partHeight);
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP part = ::CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!part)
        return 0;
    long drawn = 0;
    // The full cx by cy size is passed along with the visible window inside it, so clipping does
    // not change the scale.
    if (ImageResample(m_image, static_cast<uint32_t>(cx), static_cast<uint32_t>(cy),
                      static_cast<uint32_t>(vl - left), static_cast<uint32_t>(vt - top),
                      static_cast<uint32_t>(vr - left), static_cast<uint32_t>(vb - top), smooth,
                      static_cast<uint8_t*>(bits))) {
        ::GdiFlush();
        HDC mem = ::CreateCompatibleDC(hdc);
        if (mem) {
            // The old bitmap is kept to be selected back, because part must be out of the context
            // before it is deleted.
            HGDIOBJ old = ::SelectObject(mem, part);
            if (m_image.hasAlpha) {
                // The constant 255 leaves transparency to each pixel's alpha. AlphaBlend expects
                // colours already multiplied by that alpha, so the resampled bits must be in that
                // form.
                BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
                drawn = ::AlphaBlend(hdc, static_cast<int>(vl), static_cast<int>(vt), partWidth, partHeight,
                                     mem, 0, 0, partWidth, partHeight, blend) ? 1 : 0;
            } else {
                drawn = ::BitBlt(hdc, static_cast<int>(vl), static_cast<int>(vt), partWidth, partHeight,
                                 mem, 0, 0, SRCCOPY) ? 1 : 0;
            }
            ::SelectObject(mem, old);
            ::DeleteDC(mem);
        }
    }
    ::DeleteObject(part);
    return drawn;
}
