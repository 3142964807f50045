// test-depends: compat_images
// Pictures made by ImageMagick from known pixel lists: decoding of every
// PNG, JPEG and BMP flavour the installer may meet, refusal of broken files,
// and scaled drawing checked pixel by pixel in a DIB.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <algorithm>
#include <string>

#include "compat/cximage.h"
#include "tests/compat/test_canvas.h"

namespace {
std::wstring Picture(const wchar_t* name) { return BuildFile(L"tests\\compat\\images\\") + name; }

// Four columns by two rows, top row first: index i is the pixel at x = i % 4, y = i / 4. Index 3
// at (3, 0) is fully transparent and index 5 at (1, 1) half transparent.
const Rgba kQuad[8] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},   {0, 0, 0, 0},
                       {0, 0, 0, 255},     {255, 255, 0, 128}, {0, 255, 255, 255}, {255, 0, 255, 255}};
}

TEST(Image, PngFlavoursDecodeToTheSamePixels)
{
    // ImageMagick's 8-bit palette form keeps only full transparency.
    Rgba paletted[8];
    std::copy(kQuad, kQuad + 8, paletted);
    // Only index 5 changes, from 128 to opaque; the fully transparent index 3 keeps its alpha of
    // 0.
    paletted[5].a = 255;
    struct {
        const wchar_t* name;
        const Rgba* pixels;
    } files[] = {{L"rgba.png", kQuad}, {L"rgba16.png", kQuad}, {L"interlaced.png", kQuad},
                 {L"palette.png", paletted}};
    for (const auto& f : files) {
        const wchar_t* name = f.name;
        // Widens no further than ASCII: the names are narrowed character by character for the
        // trace.
        SCOPED_TRACE(testing::Message() << std::string(name, name + wcslen(name)));
        CxImage image;
        ASSERT_TRUE(image.Load(Picture(name).c_str(), CXIMAGE_FORMAT_PNG)) << image.GetLastError();
        EXPECT_TRUE(image.IsValid());
        EXPECT_EQ(image.GetWidth(), 4u);
        EXPECT_EQ(image.GetHeight(), 2u);
        EXPECT_EQ(image.GetType(), uint32_t(CXIMAGE_FORMAT_PNG));
        EXPECT_TRUE(image.AlphaIsValid());
        for (int i = 0; i < 8; ++i) {
            RGBQUAD q = image.GetPixelColor(i % 4, i / 4);
            if (f.pixels[i].a == 0)
                EXPECT_EQ(q.rgbReserved, 0) << i;   // a transparent pixel's colour is free
            else
                EXPECT_TRUE(Near(q, f.pixels[i], 1)) << i;
        }
        // Valid columns are 0 to 3, so 4 is the first one outside.
        EXPECT_EQ(image.GetPixelColor(4, 0).rgbReserved, 0);  // outside: all zero
        // With false as third argument the alpha is left out: this pixel has 128 or 255, yet 0
        // comes back.
        EXPECT_EQ(image.GetPixelColor(1, 1, false).rgbReserved, 0);
    }
    CxImage gray;
    ASSERT_TRUE(gray.Load(Picture(L"gray.png").c_str()));  // format told by the signature
    EXPECT_FALSE(gray.AlphaIsValid());
    EXPECT_TRUE(Near(gray.GetPixelColor(1, 0), {200, 200, 200, 255}, 0));
}

TEST(Image, JpegAndBmpFlavoursDecode)
{
    // The grey values below follow from these two by the weights 0.2126, 0.7152 and 0.0722. Red
    // gives 42.5 + 21.5 + 2.2, about 66, and blue 6.4 + 21.5 + 14.4, about 42.
    const Rgba red = {200, 30, 30, 255}, blue = {30, 30, 200, 255};
    // ImageMagick's Gray is Rec. 709 luma.
    const Rgba grayRed = {66, 66, 66, 255}, grayBlue = {42, 42, 42, 255};
    struct Case {
        const wchar_t* name;
        uint32_t format;
        Rgba left, right;
        int tolerance;
    } cases[] = {
        {L"rgb.jpg", CXIMAGE_FORMAT_JPG, red, blue, 6},
        {L"progressive.jpg", CXIMAGE_FORMAT_JPG, red, blue, 6},
        {L"gray.jpg", CXIMAGE_FORMAT_JPG, grayRed, grayBlue, 6},
        {L"cmyk.jpg", CXIMAGE_FORMAT_JPG, red, blue, 12},
        {L"rgb24.bmp", CXIMAGE_FORMAT_BMP, red, blue, 0},
        {L"palette.bmp", CXIMAGE_FORMAT_BMP, red, blue, 0},
        {L"rgb32.bmp", CXIMAGE_FORMAT_BMP, red, blue, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        CxImage image;
        ASSERT_TRUE(image.Load(Picture(c.name).c_str(), c.format)) << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 32u);
        EXPECT_EQ(image.GetHeight(), 16u);
        EXPECT_FALSE(image.AlphaIsValid());
        // Both samples lie well inside their half of the 32 columns, away from the edge in the
        // middle where JPEG smears the colours. BMP stores them exactly, hence its tolerance of 0.
        EXPECT_TRUE(Near(image.GetPixelColor(4, 3), c.left, c.tolerance));
        EXPECT_TRUE(Near(image.GetPixelColor(27, 12), c.right, c.tolerance));
    }
}

TEST(Image, BrokenOrMismatchedFilesAreRefused)
{
    struct Case {
        const wchar_t* name;
        uint32_t format;
    } cases[] = {
        {L"missing.png", CXIMAGE_FORMAT_PNG},
        {L"empty.png", CXIMAGE_FORMAT_PNG},
        {L"text.png", CXIMAGE_FORMAT_PNG},
        {L"text.png", CXIMAGE_FORMAT_UNKNOWN},
        {L"cut.png", CXIMAGE_FORMAT_PNG},
        {L"cut.jpg", CXIMAGE_FORMAT_JPG},      // refused, not shown half grey
        {L"rgb.jpg", CXIMAGE_FORMAT_PNG},      // another format than asked for
        {L"rgba.png", CXIMAGE_FORMAT_BMP},
        {L"rgb24.bmp", CXIMAGE_FORMAT_GIF},    // known number, not read
        {L"rgba.png", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)) << " as " << c.format);
        CxImage image;
        // Loading a good picture first gives the refused load something to clear; on a fresh
        // object the checks below would pass without any clearing.
        ASSERT_TRUE(image.Load(Picture(L"gray.png").c_str()));
        EXPECT_FALSE(image.Load(Picture(c.name).c_str(), c.format));
        EXPECT_FALSE(image.IsValid());   // the earlier picture is gone too
        EXPECT_EQ(image.GetWidth(), 0u);
        EXPECT_STRNE(image.GetLastError(), "");
        Canvas canvas(4, 4, {1, 2, 3, 255});
        EXPECT_EQ(image.Draw(canvas.dc(), 0, 0, 4, 4, nullptr, true), 0);
    }
    CxImage none;
    EXPECT_FALSE(none.Load(nullptr));
    EXPECT_FALSE(none.Load(L""));
}

TEST(Image, SmoothScalingInterpolatesAndAveragesInsideTheRectangleOnly)
{
    // The three channels differ, so no grey pixel can equal the background and Changed finds every
    // pixel that was drawn.
    const Rgba bg = {10, 20, 30, 255};
    CxImage gray;
    ASSERT_TRUE(gray.Load(Picture(L"gray.png").c_str(), CXIMAGE_FORMAT_PNG));

    Canvas smooth(64, 32, bg);
    ASSERT_EQ(gray.Draw(smooth.dc(), 8, 4, 40, 10, nullptr, true), 1);
    RECT changed = smooth.Changed(bg);
    // The right and bottom edges are exclusive: 8 + 40 = 48 and 4 + 10 = 14.
    EXPECT_EQ(changed.left, 8);
    EXPECT_EQ(changed.top, 4);
    EXPECT_EQ(changed.right, 48);
    EXPECT_EQ(changed.bottom, 14);
    // At both ends the pixel centre lies beyond the centre of the outermost source column, so the
    // colour is held there and not extrapolated.
    EXPECT_TRUE(Near(smooth.At(8, 6), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(smooth.At(47, 6), {200, 200, 200, 255}, 0));
    // Two source columns spread over 40 pixels make 20 each. The centre of pixel 27 is 19.5 / 20 =
    // 0.975 columns in, 0.475 past the centre of the first, and 0.475 * 200 = 95.
    EXPECT_TRUE(Near(smooth.At(27, 6), {95, 95, 95, 255}, 6));  // halfway between the two
    int last = -1;
    for (int x = 8; x < 48; ++x) {                              // a ramp, never back
        EXPECT_GE(smooth.At(x, 6).rgbRed, last) << x;
        last = smooth.At(x, 6).rgbRed;
    }

    Canvas nearest(64, 32, bg);
    ASSERT_EQ(gray.Draw(nearest.dc(), 8, 4, 40, 10, nullptr, false), 1);
    // Without smoothing the column is picked whole: 19.5 / 20 = 0.975 still falls in column 0,
    // while the next pixel, 20.5 / 20 = 1.025, falls in column 1.
    EXPECT_TRUE(Near(nearest.At(27, 6), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(nearest.At(28, 6), {200, 200, 200, 255}, 0));

    // Shrinking averages what each pixel covers.
    CxImage blocks;
    ASSERT_TRUE(blocks.Load(Picture(L"rgb24.bmp").c_str()));
    Canvas small(4, 4, bg);
    // Two pixels for 32 columns cover 16 each, one colour apiece, so they must be exact. The
    // single pixel drawn next covers both halves: (200 + 30) / 2 = 115 for red and blue, while
    // green stays 30.
    ASSERT_EQ(blocks.Draw(small.dc(), 0, 0, 2, 1, nullptr, true), 1);
    ASSERT_EQ(blocks.Draw(small.dc(), 0, 2, 1, 1, nullptr, true), 1);
    EXPECT_TRUE(Near(small.At(0, 0), {200, 30, 30, 255}, 0));
    EXPECT_TRUE(Near(small.At(1, 0), {30, 30, 200, 255}, 0));
    EXPECT_TRUE(Near(small.At(0, 2), {115, 30, 115, 255}, 1));
}

TEST(Image, AlphaBlendsOverTheBackground)
{
    const Rgba bg = {10, 20, 30, 255};
    CxImage quad;
    ASSERT_TRUE(quad.Load(Picture(L"rgba.png").c_str(), CXIMAGE_FORMAT_PNG));
    Canvas canvas(8, 4, bg);
    ASSERT_EQ(quad.Draw(canvas.dc(), 0, 0, -1, -1, nullptr, true), 1);  // own size
    EXPECT_TRUE(Near(canvas.At(0, 0), kQuad[0], 0));
    EXPECT_TRUE(Near(canvas.At(3, 0), bg, 0));                 // transparent: background stays
    // Half-transparent yellow over the background.
    const double a = 128 / 255.0;
    // Comes to 133, 138, 15: red, for example, is 128 from the yellow plus about 5 from the
    // background. The tolerance of 2 leaves room for rounding in the blend.
    Rgba mixed = {int(255 * a + 10 * (1 - a) + 0.5), int(255 * a + 20 * (1 - a) + 0.5), int(30 * (1 - a) + 0.5), 255};
    EXPECT_TRUE(Near(canvas.At(1, 1), mixed, 2));
    // Column 5 lies beyond the picture's own width of 4, so it shows that -1 did not stretch the
    // picture over the canvas.
    EXPECT_TRUE(Near(canvas.At(5, 0), bg, 0));
}

TEST(Image, ClippingAndDegenerateSizes)
{
    const Rgba bg = {10, 20, 30, 255};
    CxImage gray;
    ASSERT_TRUE(gray.Load(Picture(L"gray.png").c_str()));
    Canvas canvas(32, 16, bg);
    RECT clip = {4, 4, 12, 8};
    // The destination fills the whole canvas, so the clip rectangle alone decides which pixels
    // change.
    ASSERT_EQ(gray.Draw(canvas.dc(), 0, 0, 32, 16, &clip, true), 1);
    RECT changed = canvas.Changed(bg);
    EXPECT_TRUE(EqualRect(&changed, &clip));

    // A destination far larger than the surface: only the visible part is made.
    Canvas big(16, 16, bg);
    // Canvas column 0 is pixel 1,000,000 of 2,000,000, halfway between the two source columns,
    // hence 100. The 16 visible columns are too small a part of the ramp to differ noticeably.
    EXPECT_EQ(gray.Draw(big.dc(), -1000000, 0, 2000000, 16, nullptr, true), 1);
    EXPECT_TRUE(Near(big.At(0, 0), {100, 100, 100, 255}, 2));   // the middle of the ramp
    EXPECT_EQ(gray.Draw(big.dc(), 100, 100, 4, 4, nullptr, true), 1);  // off the surface: nothing to do

    // An empty size or a missing device context counts as failure and answers 0, unlike the valid
    // rectangle above that merely misses the surface and answers 1.
    EXPECT_EQ(gray.Draw(canvas.dc(), 0, 0, 0, 5, nullptr, true), 0);
    EXPECT_EQ(gray.Draw(nullptr, 0, 0, 5, 5, nullptr, true), 0);
}
