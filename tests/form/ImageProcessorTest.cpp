// The toolbar's pixel processors and CEnBitmap::ApplyProcessors.
#include "form/imaging/ImageProcessor.h"
#include "form/imaging/EnBitmap.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

struct Rgb
{
    int red;
    int green;
    int blue;
    // Defaulted equality lets EXPECT_EQ compare whole pixels channel by channel.
    bool operator==(const Rgb&) const = default;
};

// gtest prints mismatching pixels through this as "(r, g, b)".
std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// The toolbar's pipelines: every processor masks magenta.
const CImageGrayer kGrayer(true);
// Amount 0.04: black channels gain 0.04 × 255 = 10.2, truncated to 10, per pass.
const CImageHigh kHigh008(0.08f, true);
const CImageHigh kHigh004(0.04f, true);
const CImageHigh kHigh0(0.0f, true);
// A negative amount darkens: white (lightness 1) minus 0.5 gives 0.5 × 255 = 127.5, truncated to
// 127.
const CImageHigh kDarken05(-0.5f, true);
const CImageHigh kHigh004NoMask(0.04f, false);

// Wraps the colour in a 1×1 RGB32 image, runs the processors through CEnBitmap and reads the pixel
// back. EXPECT_TRUE records a failed run without aborting, so the returned pixel is still
// compared.
Rgb Process(const std::vector<const C32BitImageProcessor*>& processors, Rgb in)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(in.red, in.green, in.blue));
    CEnBitmap bitmap;
    bitmap.Attach(image);
    EXPECT_TRUE(bitmap.ApplyProcessors(processors));
    const QRgb out = bitmap.Image().pixel(0, 0);
    return {qRed(out), qGreen(out), qBlue(out)};
}

struct PixelRow
{
    // Also becomes the test name through the naming lambda, so every row needs a unique name made
    // of letters, digits and underscores.
    const char* name;
    std::vector<const C32BitImageProcessor*> processors;
    Rgb in;
    Rgb out;
};

class PixelTest : public ::testing::TestWithParam<PixelRow>
{
};

TEST_P(PixelTest, TransformsThePixel)
{
    EXPECT_EQ(Process(GetParam().processors, GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PixelTest,
    ::testing::Values(
        // Normal look: lightened twice by 0.04.
        PixelRow{"black_first_pass", {&kHigh004}, {0, 0, 0}, {10, 10, 10}},
        PixelRow{"black_normal", {&kHigh004, &kHigh004}, {0, 0, 0}, {20, 20, 20}},
        PixelRow{"white_normal", {&kHigh004, &kHigh004}, {255, 255, 255}, {255, 255, 255}},
        PixelRow{"magenta_normal", {&kHigh004, &kHigh004}, {255, 0, 255}, {255, 0, 255}},
        // Disabled look: grey, then lightened by 0.08. Red: grey 76, lightness 152/510 + 0.08.
        PixelRow{"red_disabled", {&kGrayer, &kHigh008}, {255, 0, 0}, {96, 96, 96}},
        PixelRow{"red_grey", {&kGrayer}, {255, 0, 0}, {76, 76, 76}},
        PixelRow{"mixed_grey", {&kGrayer}, {10, 20, 30}, {18, 18, 18}},
        PixelRow{"magenta_disabled", {&kGrayer, &kHigh008}, {255, 0, 255}, {255, 0, 255}},
        // Without the mask flag magenta is processed like any colour. In single precision the
        // full channel comes out as 0.54 + 1 - 0.54 = 0.99999994, which truncates to 254.
        PixelRow{"magenta_unmasked", {&kHigh004NoMask}, {255, 0, 255}, {254, 20, 254}},
        // A coloured pixel keeps its hue: pure red lightened by 0.04 gains green and blue alike.
        PixelRow{"red_normal", {&kHigh004}, {255, 0, 0}, {254, 20, 20}},
        PixelRow{"blue_normal", {&kHigh004}, {0, 0, 200}, {0, 0, 220}},
        PixelRow{"amount_zero_red", {&kHigh0}, {255, 0, 0}, {255, 0, 0}},
        PixelRow{"amount_zero_mixed", {&kHigh0}, {12, 200, 77}, {12, 200, 77}},
        PixelRow{"amount_zero_black", {&kHigh0}, {0, 0, 0}, {0, 0, 0}},
        PixelRow{"darken_white", {&kDarken05}, {255, 255, 255}, {127, 127, 127}},
        PixelRow{"darken_black_unchanged", {&kDarken05}, {0, 0, 0}, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CEnBitmap, ProcessesAWholeStripAndKeepsItsSize)
{
    // An RGB888 strip, not RGB32, with five 24-pixel frames, each holding a black and a red pixel
    // on a magenta background.
    QImage strip(120, 24, QImage::Format_RGB888);
    strip.fill(QColor(255, 0, 255));
    for (int x = 0; x < 120; x += 24) {
        strip.setPixel(x + 4, 4, qRgb(0, 0, 0));
        strip.setPixel(x + 5, 4, qRgb(255, 0, 0));
    }
    CEnBitmap normal;
    normal.Attach(strip);
    ASSERT_TRUE(normal.ApplyProcessors({&kHigh004, &kHigh004}));
    EXPECT_EQ(normal.Image().size(), QSize(120, 24));
    EXPECT_EQ(normal.Image().pixel(0, 0), qRgb(255, 0, 255));
    // The black pixel of the second frame gets the same 20 as the single-pixel black_normal row.
    // The corner pixels show that the magenta at both ends is kept and that the size did not
    // change.
    EXPECT_EQ(normal.Image().pixel(28, 4), qRgb(20, 20, 20));
    EXPECT_EQ(normal.Image().pixel(119, 23), qRgb(255, 0, 255));
}

TEST(CEnBitmap, WithoutABitmapOrProcessors)
{
    CEnBitmap empty;
    // Nothing is attached, so there is no image to process and the call reports failure.
    EXPECT_FALSE(empty.ApplyProcessors({&kGrayer}));

    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(1, 0, qRgb(4, 5, 6));
    CEnBitmap bitmap;
    bitmap.Attach(image);
    // An empty processor list succeeds and leaves every pixel as it was.
    EXPECT_TRUE(bitmap.ApplyProcessors({}));
    EXPECT_EQ(bitmap.Image().pixel(1, 0), qRgb(4, 5, 6));
}

// A processor that refuses: the bitmap stays as it was.
class CFailing : public C32BitImageProcessor
{
public:
    // Always fails, after ApplyProcessors has already run any earlier processor in the list.
    bool TransformPixels(const Pixel32*, QSize, Pixel32*, QSize) const override { return false; }
};

// A processor that widens the image by one column and leaves that column to the background.
class CWiden : public C32BitImageProcessor
{
public:
    // The destination is one column wider than the source; TransformPixels fills only the source
    // columns.
    QSize GetOutputSize(QSize size) const override { return {size.width() + 1, size.height()}; }
    bool TransformPixels(const Pixel32* source, QSize sourceSize, Pixel32* destination,
                         QSize destinationSize) const override
    {
        for (int y = 0; y < sourceSize.height(); ++y) {
            for (int x = 0; x < sourceSize.width(); ++x) {
                // Each image is indexed with its own width as the row stride, so rows line up even
                // though the widths differ.
                destination[y * destinationSize.width() + x] = source[y * sourceSize.width() + x];
            }
        }
        return true;
    }
};

TEST(CEnBitmap, AFailingProcessorLeavesTheBitmap)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    CEnBitmap bitmap;
    bitmap.Attach(image);
    const CFailing failing;
    // kHigh004 runs first and would turn black into 10. The pixel staying at 0 shows that the
    // intermediate result is dropped when a later processor fails.
    EXPECT_FALSE(bitmap.ApplyProcessors({&kHigh004, &failing}));
    EXPECT_EQ(bitmap.Image().pixel(0, 0), qRgb(0, 0, 0));
}

struct BackgroundRow
{
    // The red byte is lowest, so 0x332211 gives red 0x11, green 0x22 and blue 0x33.
    uint32_t colourRef; // 0x00BBGGRR
    QRgb expected;
};

class BackgroundTest : public ::testing::TestWithParam<BackgroundRow>
{
};

TEST_P(BackgroundTest, FillsWhatAProcessorLeaves)
{
    QImage image(1, 2, QImage::Format_RGB32);
    image.fill(qRgb(9, 9, 9));
    CEnBitmap bitmap(GetParam().colourRef);
    bitmap.Attach(image);
    const CWiden widen;
    // The amount-zero processor leaves colours unchanged, as the amount_zero rows show. Column 1
    // therefore ends up in the bitmap's background colour, and column 0 keeps the source grey.
    ASSERT_TRUE(bitmap.ApplyProcessors({&widen, &kHigh0}));
    ASSERT_EQ(bitmap.Image().size(), QSize(2, 2));
    EXPECT_EQ(bitmap.Image().pixel(0, 1), qRgb(9, 9, 9));
    EXPECT_EQ(bitmap.Image().pixel(1, 1), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, BackgroundTest,
                         ::testing::Values(BackgroundRow{0xFFFFFF, qRgb(255, 255, 255)},
                                           BackgroundRow{0x000000, qRgb(0, 0, 0)},
                                           BackgroundRow{0x332211, qRgb(0x11, 0x22, 0x33)}));

} // namespace
