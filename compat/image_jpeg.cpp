/*
 * Decodes a JPEG row by row through libjpeg into opaque BGRA. The header is read and its size
 * checked before decompression starts, then each row passes through one temporary line that
 * StoreRow converts. Fatal errors and truncation end at the setjmp point in JpegDecode, which
 * frees everything and empties the pixels; *error is set ahead of each stage, so a jump reports
 * the stage it came from.
 */
#include "compat/image_jpeg.h"

#include <setjmp.h>
#include <stdlib.h>

#include <jpeglib.h>
#include <jerror.h>

/* libjpeg reports fatal errors through a callback that must not return: it
 * jumps back into JpegDecode. No object with a destructor lives in that
 * function's frame, so the jump skips nothing. */
namespace {
// mgr must stay the first member: the callbacks get a pointer to it and cast that to the whole
// struct.
struct JpegErrors {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool cutShort;
};

void OnFatal(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// Negative levels are warnings. libjpeg treats a premature end of file as one and carries on with
// made-up data, so it is noted here for the row loop; other messages are dropped.
void OnMessage(j_common_ptr info, int level)
{
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (level < 0 && errors->mgr.msg_code == JWRN_JPEG_EOF)
        errors->cutShort = true;
}

void StoreRow(const JSAMPLE* row, int components, bool adobe, uint32_t width, uint8_t* out)
{
    for (uint32_t x = 0; x < width; ++x, out += 4) {
        const JSAMPLE* p = row + static_cast<size_t>(x) * components;
        unsigned r, g, b;
        if (components == 1) {
            r = g = b = p[0];
        } else if (components == 3) {
            r = p[0]; g = p[1]; b = p[2];
        } else {
            /* Adobe's files store CMYK inverted (255 is no ink). */
            unsigned c = adobe ? p[0] : 255u - p[0], m = adobe ? p[1] : 255u - p[1];
            unsigned y = adobe ? p[2] : 255u - p[2], k = adobe ? p[3] : 255u - p[3];
            // The four values now mean light let through, not ink, so they multiply: c = 200 and k
            // = 128 give r = 25600 / 255 = 100.
            r = c * k / 255u; g = m * k / 255u; b = y * k / 255u;
        }
        out[0] = static_cast<uint8_t>(b);
        out[1] = static_cast<uint8_t>(g);
        out[2] = static_cast<uint8_t>(r);
        out[3] = 255;
    }
}
}

int JpegDecode(FILE* file, ImageBuffer* out, const char** error)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    // volatile because row changes between setjmp and longjmp; without it the cleanup could free a
    // stale pointer.
    JSAMPLE* volatile row = nullptr;
    info.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = OnFatal;
    errors.mgr.emit_message = OnMessage;
    errors.cutShort = false;
    *error = "not a readable JPEG file";
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        free(row);
        out->bgra.clear();
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // libjpeg turns YCCK into CMYK but not CMYK into RGB, so StoreRow does that last step and sees
    // 1, 3 or 4 components.
    if (info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE;
    else if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        info.out_color_space = JCS_CMYK;
    else
        info.out_color_space = JCS_RGB;
    // Must precede jpeg_start_decompress, which for a progressive file already buffers the whole
    // picture.
    if (!ImageSizeAllowed(info.image_width, info.image_height)) {
        *error = "picture too large";
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_start_decompress(&info);
    *error = "damaged JPEG file";
    if (!ImageBufferAllocate(out, info.output_width, info.output_height)) {
        *error = "picture too large";
        jpeg_destroy_decompress(&info);
        return 0;
    }
    int components = info.output_components;
    row = static_cast<JSAMPLE*>(malloc(static_cast<size_t>(info.output_width) * components));
    if (!row)
        longjmp(errors.jump, 1);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row};
        // Taken before the read, which advances output_scanline.
        uint32_t y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            longjmp(errors.jump, 1);
        StoreRow(row, components, info.saw_Adobe_marker, info.output_width,
                 out->bgra.data() + static_cast<size_t>(y) * info.output_width * 4);
        if (errors.cutShort)
            break;
    }
    if (errors.cutShort) {
        *error = "JPEG file cut short";
        longjmp(errors.jump, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // Freed last: a fatal error in jpeg_finish_decompress still jumps to the cleanup, which frees
    // row itself.
    free(row);
    out->hasAlpha = false;
    return 1;
}
