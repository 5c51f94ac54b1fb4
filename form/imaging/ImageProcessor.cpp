/*
 * Maps each source pixel to the destination pixel at the same index: the base class copies,
 * CImageGrayer writes a weighted grey, and CImageHigh shifts lightness through a single-precision
 * HSL round trip done by the private helpers. Every TransformPixels first refuses differing or
 * negative sizes, then walks width × height pixels, copying any pixel that matches an enabled mask
 * colour unchanged. Processors keep only their constructor settings, so one const instance can run
 * over many buffers.
 */
#include "form/imaging/ImageProcessor.h"

#include <algorithm>
#include <cstring>

namespace ostrel {

namespace {

// A colour in byte form and in HSL form (hue in degrees, saturation and lightness 0-1), with
// flags telling which form is current. All arithmetic is single precision.
struct HslColour
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    float hue = 0.0f;
    float saturation = 0.0f;
    float lightness = 0.0f;
    bool rgbCurrent = false;
    bool hslCurrent = false;
};

// Lightness is (max + min) / 510, the mean of the extremes scaled to 0–1. Pure red (255, 0, 0)
// gives lightness 0.5, saturation 255 / 255 = 1 and hue (6 + 0) × 60 = 360.
void RgbToHsl(HslColour& c)
{
    const float r = c.red;
    const float g = c.green;
    const float b = c.blue;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    c.lightness = (max + min) / 510.0f;
    if (max == min) {
        c.saturation = 0.0f;
        c.hue = 0.0f;
    } else {
        const float d = max - min;
        const float s = max + min;
        c.saturation = c.lightness <= 0.5f ? d / s : d / (510.0f - s);
        // Tested in this order; the last true test wins.
        if (r == max) {
            c.hue = (6.0f + (g - b) / d) * 60.0f;
        }
        if (g == max) {
            c.hue = (2.0f + (b - r) / d) * 60.0f;
        }
        if (b == max) {
            c.hue = (4.0f + (r - g) / d) * 60.0f;
        }
        // Only values above 360 wrap, so pure red keeps hue 360, and Channel wraps it again.
        if (c.hue > 360.0f) {
            c.hue -= 360.0f;
        }
    }
    c.hslCurrent = true;
}

// Truncates toward zero; the clamp only guards against rounding just outside the byte range.
uint8_t ToByte(float value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

// Interpolates one channel: it rises from m1 to m2 over the first 60 degrees, stays m2 up to 180,
// falls back over 180–240 and is m1 beyond that. A single ±360 wrap is enough because callers pass
// hue ± 120 with the hue in 0–360.
uint8_t Channel(float m1, float m2, float h)
{
    if (h > 360.0f) {
        h -= 360.0f;
    } else if (h < 0.0f) {
        h += 360.0f;
    }
    float value = m1;
    if (h < 60.0f) {
        value = m1 + (m2 - m1) * h / 60.0f;
    } else if (h < 180.0f) {
        value = m2;
    } else if (h < 240.0f) {
        value = m1 + (m2 - m1) * (240.0f - h) / 60.0f;
    }
    return ToByte(value * 255.0f);
}

void HslToRgb(HslColour& c)
{
    if (c.saturation == 0.0f) {
        const uint8_t grey = ToByte(c.lightness * 255.0f);
        c.red = c.green = c.blue = grey;
    } else {
        const float l = c.lightness;
        const float s = c.saturation;
        // For pure red (l 0.5, s 1), m2 is 1 and m1 is 0. Red then gets 255, because hue 480 wraps
        // to 120, and green and blue get 0.
        const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
        const float m1 = 2.0f * l - m2;
        c.red = Channel(m1, m2, c.hue + 120.0f);
        c.green = Channel(m1, m2, c.hue);
        c.blue = Channel(m1, m2, c.hue - 120.0f);
    }
    c.rgbCurrent = true;
}

// Both processors below map pixels one to one; a destination of another size is refused.
bool SameSize(QSize a, QSize b)
{
    // A default QSize is -1 × -1, so the sign test keeps PixelCount, and with it the memcpy
    // length, from going negative.
    return a == b && a.width() >= 0 && a.height() >= 0;
}

qsizetype PixelCount(QSize size)
{
    return static_cast<qsizetype>(size.width()) * size.height();
}

} // namespace

C32BitImageProcessor::C32BitImageProcessor(bool enableMask, int maskRed, int maskGreen,
                                           int maskBlue)
    : m_enableMask(enableMask ? 1 : 0), m_maskRed(maskRed), m_maskGreen(maskGreen),
      m_maskBlue(maskBlue)
{
}

C32BitImageProcessor::~C32BitImageProcessor() = default;

QSize C32BitImageProcessor::GetOutputSize(QSize sourceSize) const
{
    return sourceSize;
}

bool C32BitImageProcessor::TransformPixels(const Pixel32* source, QSize sourceSize,
                                           Pixel32* destination, QSize destinationSize) const
{
    if (!SameSize(sourceSize, destinationSize)) {
        return false;
    }
    // Each buffer must hold width × height pixels, and the two must not overlap.
    std::memcpy(destination, source, sizeof(Pixel32) * PixelCount(sourceSize));
    return true;
}

bool C32BitImageProcessor::IsMasked(const Pixel32& pixel) const
{
    return m_enableMask && pixel.red == m_maskRed && pixel.green == m_maskGreen &&
           pixel.blue == m_maskBlue;
}

bool CImageGrayer::TransformPixels(const Pixel32* source, QSize sourceSize, Pixel32* destination,
                                   QSize destinationSize) const
{
    if (!SameSize(sourceSize, destinationSize)) {
        return false;
    }
    const qsizetype count = PixelCount(sourceSize);
    for (qsizetype i = 0; i < count; ++i) {
        const Pixel32& in = source[i];
        if (IsMasked(in)) {
            destination[i] = in;
            continue;
        }
        // The integer weights sum to 10, which keeps the result within 0–255: (10, 20, 30) gives
        // (30 + 120 + 30) / 10 = 18.
        const auto grey = static_cast<uint8_t>((3 * in.red + 6 * in.green + in.blue) / 10);
        destination[i] = Pixel32{grey, grey, grey, 0};
    }
    return true;
}

CImageHigh::CImageHigh(float amount, bool enableMask, int maskRed, int maskGreen, int maskBlue)
    : C32BitImageProcessor(enableMask, maskRed, maskGreen, maskBlue), m_amount(amount)
{
}

bool CImageHigh::TransformPixels(const Pixel32* source, QSize sourceSize, Pixel32* destination,
                                 QSize destinationSize) const
{
    if (!SameSize(sourceSize, destinationSize)) {
        return false;
    }
    const qsizetype count = PixelCount(sourceSize);
    for (qsizetype i = 0; i < count; ++i) {
        const Pixel32& in = source[i];
        if (IsMasked(in)) {
            destination[i] = in;
            continue;
        }
        HslColour c;
        c.red = in.red;
        c.green = in.green;
        c.blue = in.blue;
        c.rgbCurrent = true;
        RgbToHsl(c);
        // Moves lightness by the amount, clamped to 0–1. An amount of -0.5 on pure red takes
        // lightness to 0 and the pixel to black.
        if (m_amount > 0.0f && c.lightness < 1.0f) {
            c.lightness = std::min(1.0f, c.lightness + m_amount);
        } else if (m_amount < 0.0f && c.lightness > 0.0f) {
            c.lightness = std::max(0.0f, c.lightness + m_amount);
        } else {
            destination[i] = in;
            continue;
        }
        c.rgbCurrent = false;
        HslToRgb(c);
        // Pixel32 order is blue, green, red. The fourth byte is kept from the source, unlike
        // CImageGrayer, which writes 0.
        destination[i] = Pixel32{c.blue, c.green, c.red, in.reserved};
    }
    return true;
}

} // namespace ostrel
