/*
 * Scales in two passes, columns first and then rows, and computes just the requested part of the
 * destination. BuildTaps works out for one axis which source pixels feed each destination pixel
 * and how strongly. The first pass turns the needed source rows into premultiplied floats, and the
 * second blends those rows and rounds to bytes.
 */
#include "compat/image_resample.h"

#include <math.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {
struct Tap {
    uint32_t index;
    float weight;
};

/* For each destination index in [first, last): the source indices it draws
 * from and their weights (summing to 1). */
struct Taps {
    std::vector<uint32_t> start;  /* into taps, one more entry than indices */
    std::vector<Tap> taps;
};

void BuildTaps(uint32_t srcSize, uint32_t destSize, uint32_t first, uint32_t last, bool smooth, Taps* out)
{
    const double scale = static_cast<double>(srcSize) / destSize;
    out->start.clear();
    out->taps.clear();
    for (uint32_t i = first; i < last; ++i) {
        out->start.push_back(static_cast<uint32_t>(out->taps.size()));
        if (!smooth) {
            // Takes the source pixel under the destination pixel's centre: from 10 to 4 pixels the
            // scale is 2.5, so index 0 reads 1 (1.25) and index 3 reads 8 (8.75).
            double c = (i + 0.5) * scale;
            uint32_t j = std::min<uint32_t>(static_cast<uint32_t>(c), srcSize - 1);
            out->taps.push_back({j, 1.0f});
        } else if (scale <= 1.0) {
            // Measured between pixel centres. From 2 to 4 pixels, index 1 gives c = 0.25: source 0
            // weighs 0.75 and source 1 weighs 0.25. Index 0 gives c = -0.25, and both taps clamp
            // to source 0, so the weights still sum to 1.
            double c = (i + 0.5) * scale - 0.5;
            double f = c - floor(c);
            long j = static_cast<long>(floor(c));
            uint32_t a = static_cast<uint32_t>(std::clamp<long>(j, 0, srcSize - 1));
            uint32_t b = static_cast<uint32_t>(std::clamp<long>(j + 1, 0, srcSize - 1));
            out->taps.push_back({a, static_cast<float>(1.0 - f)});
            out->taps.push_back({b, static_cast<float>(f)});
        } else {
            // Each source pixel weighs as much as its overlap with [lo, hi). From 5 to 2 pixels,
            // index 0 covers 0 to 2.5, giving weights 0.4, 0.4 and 0.2.
            double lo = i * scale, hi = std::min<double>((i + 1) * scale, srcSize);
            uint32_t j0 = static_cast<uint32_t>(lo);
            uint32_t j1 = std::min<uint32_t>(static_cast<uint32_t>(ceil(hi)), srcSize);
            for (uint32_t j = j0; j < j1; ++j) {
                double w = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
                if (w > 0)
                    out->taps.push_back({j, static_cast<float>(w / scale)});
            }
        }
    }
    // Closing entry, so that the taps of index i run from start[i] to start[i + 1] for the last
    // index too.
    out->start.push_back(static_cast<uint32_t>(out->taps.size()));
}

// Rounds to nearest and clamps, since float sums can land slightly outside 0 to 255.
uint8_t ToByte(float v)
{
    v = v + 0.5f;
    return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v);
}
}

int ImageResample(const ImageBuffer& src, uint32_t destWidth, uint32_t destHeight,
                  uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, bool smooth, uint8_t* out)
{
    // Also ensures that both tap lists have entries, which the row range below relies on.
    if (!out || src.width == 0 || src.height == 0 || destWidth == 0 || destHeight == 0 ||
        src.bgra.size() < static_cast<size_t>(src.width) * src.height * 4 ||
        x0 >= x1 || y0 >= y1 || x1 > destWidth || y1 > destHeight)
        return 0;
    try {
        Taps cols, rows;
        BuildTaps(src.width, destWidth, x0, x1, smooth, &cols);
        BuildTaps(src.height, destHeight, y0, y1, smooth, &rows);
        const uint32_t partWidth = x1 - x0, partHeight = y1 - y0;

        /* Source rows the part needs, scaled horizontally first. */
        uint32_t rowLo = src.height, rowHi = 0;
        for (const Tap& t : rows.taps) {
            rowLo = std::min(rowLo, t.index);
            rowHi = std::max(rowHi, t.index + 1);
        }
        // Holds one scaled line per needed source row, so rows shared by several destination rows
        // are scaled across once.
        std::vector<float> across(static_cast<size_t>(rowHi - rowLo) * partWidth * 4);
        for (uint32_t sy = rowLo; sy < rowHi; ++sy) {
            const uint8_t* line = src.bgra.data() + static_cast<size_t>(sy) * src.width * 4;
            float* dst = across.data() + static_cast<size_t>(sy - rowLo) * partWidth * 4;
            for (uint32_t x = 0; x < partWidth; ++x, dst += 4) {
                float b = 0, g = 0, r = 0, a = 0;
                for (uint32_t k = cols.start[x]; k < cols.start[x + 1]; ++k) {
                    const uint8_t* p = line + static_cast<size_t>(cols.taps[k].index) * 4;
                    // Weighting by alpha keeps hidden colours out: opaque red and a fully
                    // transparent pixel at 0.5 each give r = 127.5 and a = 127.5, pure red at half
                    // alpha.
                    float wa = cols.taps[k].weight * p[3];
                    b += wa * p[0];
                    g += wa * p[1];
                    r += wa * p[2];
                    a += wa;
                }
                dst[0] = b / 255.0f;
                dst[1] = g / 255.0f;
                dst[2] = r / 255.0f;
                dst[3] = a;
            }
        }
        for (uint32_t y = 0; y < partHeight; ++y) {
            uint8_t* dst = out + static_cast<size_t>(y) * partWidth * 4;
            for (uint32_t x = 0; x < partWidth; ++x, dst += 4) {
                float v[4] = {0, 0, 0, 0};
                for (uint32_t k = rows.start[y]; k < rows.start[y + 1]; ++k) {
                    const float* p = across.data() +
                                     (static_cast<size_t>(rows.taps[k].index - rowLo) * partWidth + x) * 4;
                    for (int c = 0; c < 4; ++c)
                        v[c] += rows.taps[k].weight * p[c];
                }
                // Alpha is rounded first because the colour bytes are capped by it.
                dst[3] = ToByte(v[3]);
                for (int c = 0; c < 3; ++c)  /* premultiplied: never above alpha */
                    dst[c] = std::min(ToByte(v[c]), dst[3]);
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}
