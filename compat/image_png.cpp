/*
 * Uses libpng's simplified API in two steps: the first reads the header, which gives the size to
 * allocate, and the second converts the pixels to BGRA in the caller's buffer.
 */
#include "compat/image_png.h"

#include <string.h>

#include <png.h>

int PngDecode(FILE* file, ImageBuffer* out, const char** error)
{
    png_image png;
    memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&png, file)) {
        *error = "not a readable PNG file";
        return 0;
    }
    // Must be read before png.format is overwritten with the wanted output format.
    bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    if (!ImageBufferAllocate(out, png.width, png.height)) {
        png_image_free(&png);
        *error = "picture too large";
        return 0;
    }
    png.format = PNG_FORMAT_BGRA;
    // A stride of 0 means tightly packed rows, as ImageBuffer holds them. This call releases
    // libpng's state itself, even on failure.
    if (!png_image_finish_read(&png, nullptr, out->bgra.data(), 0, nullptr)) {
        out->bgra.clear();
        *error = "damaged PNG file";
        return 0;
    }
    out->hasAlpha = alpha;
    return 1;
}
