/* The decoded form of a picture: 8-bit BGRA rows, top row first, alpha not
 * premultiplied; and the size limit every decoder applies before it
 * allocates, so a hostile header cannot make us reserve gigabytes. */
#ifndef COMPAT_IMAGE_BUFFER_H
#define COMPAT_IMAGE_BUFFER_H

#include <stdint.h>

#include <vector>

#define IMAGE_MAX_SIDE   32767u
#define IMAGE_MAX_PIXELS (1u << 25)  /* 128 MB of BGRA */

struct ImageBuffer {
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;     /* the file carried transparency */
    std::vector<uint8_t> bgra; /* width * height * 4 bytes */
};

/* TRUE (1) when a picture of that size may be decoded. */
int ImageSizeAllowed(uint32_t width, uint32_t height);

/* Sizes the buffer (pixels zeroed); 0 when the size is not allowed or the
 * memory cannot be had. */
int ImageBufferAllocate(ImageBuffer* image, uint32_t width, uint32_t height);

#endif
