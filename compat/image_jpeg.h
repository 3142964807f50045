/* JPEG decoding (greyscale, colour and CMYK, baseline and progressive). */
#ifndef COMPAT_IMAGE_JPEG_H
#define COMPAT_IMAGE_JPEG_H

#include <stdio.h>

#include "compat/image_buffer.h"

/* Decodes the file from its current position. 0 with a reason in *error
 * (a static text) when it is not a JPEG, is damaged, cut short or too
 * large: a cut file is refused rather than shown half grey. */
int JpegDecode(FILE* file, ImageBuffer* out, const char** error);

#endif
