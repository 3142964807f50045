/* PNG decoding (every colour type, bit depth, palette transparency and
 * interlacing, converted to 8-bit sRGB BGRA). */
#ifndef COMPAT_IMAGE_PNG_H
#define COMPAT_IMAGE_PNG_H

#include <stdio.h>

#include "compat/image_buffer.h"

/* Decodes the file from its current position. 0 with a reason in *error
 * (a static text) when it is not a PNG, is damaged or too large. */
int PngDecode(FILE* file, ImageBuffer* out, const char** error);

#endif
