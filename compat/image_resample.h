/* Scaling of a BGRA picture to a destination size.
 *
 * Smooth scaling averages every source pixel a destination pixel covers
 * when shrinking and interpolates linearly between the nearest two when
 * growing; otherwise the nearest source pixel is taken. Colours are weighted
 * by their alpha, so transparent pixels do not darken their neighbours. */
#ifndef COMPAT_IMAGE_RESAMPLE_H
#define COMPAT_IMAGE_RESAMPLE_H

#include <stdint.h>

#include "compat/image_buffer.h"

/* Part of the scaled picture: columns [x0, x1) and rows [y0, y1) of a
 * destWidth x destHeight scaling of src, written to out as premultiplied
 * BGRA rows of (x1 - x0) pixels (out holds (x1-x0)*(y1-y0)*4 bytes).
 * 0 for an empty source or destination, or a part outside it. */
int ImageResample(const ImageBuffer& src, uint32_t destWidth, uint32_t destHeight,
                  uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, bool smooth, uint8_t* out);

#endif
