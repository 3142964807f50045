/*
 * Checks a picture's sides and pixel count before reserving zeroed memory for it: 8000 x 4000
 * passes, 8000 x 5000 exceeds the 33554432 pixels allowed.
 */
#include "compat/image_buffer.h"

#include <new>

int ImageSizeAllowed(uint32_t width, uint32_t height)
{
    return width > 0 && height > 0 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE &&
           static_cast<uint64_t>(width) * height <= IMAGE_MAX_PIXELS;
}

int ImageBufferAllocate(ImageBuffer* image, uint32_t width, uint32_t height)
{
    if (!image || !ImageSizeAllowed(width, height))
        return 0;
    try {
        image->bgra.assign(static_cast<size_t>(width) * height * 4, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Set once the memory is there; hasAlpha is left to the caller.
    image->width = width;
    image->height = height;
    return 1;
}
