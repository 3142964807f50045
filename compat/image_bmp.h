/* BMP decoding through the system's own bitmap loader (every bit depth and
 * compression it reads); the result is opaque. */
#ifndef COMPAT_IMAGE_BMP_H
#define COMPAT_IMAGE_BMP_H

#include "compat/image_buffer.h"

/* 0 with a reason in *error (a static text) when the system cannot read the
 * file as a bitmap or it is too large. */
int BmpDecode(const wchar_t* path, ImageBuffer* out, const char** error);

#endif
