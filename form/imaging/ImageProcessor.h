// Pixel processors that derive the toolbar's looks from one bitmap strip. They work on 32-bit
// pixel buffers, top row first, each pixel the bytes blue, green, red and one without meaning.
#pragma once

#include <QSize>

#include <cstdint>

namespace ostrel {

struct Pixel32
{
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t reserved;
};
static_assert(sizeof(Pixel32) == 4);

/// The processor base: copies the pixels. A processor with the mask flag set passes pixels of
/// its mask colour unchanged.
class C32BitImageProcessor
{
public:
    explicit C32BitImageProcessor(bool enableMask = false, int maskRed = 255, int maskGreen = 0,
                                  int maskBlue = 255);
    virtual ~C32BitImageProcessor();

    /// Size of the destination for a source of `sourceSize`; the base keeps the size.
    virtual QSize GetOutputSize(QSize sourceSize) const;
    /// Writes the destination pixels from the source pixels; false on failure.
    virtual bool TransformPixels(const Pixel32* source, QSize sourceSize, Pixel32* destination,
                                 QSize destinationSize) const;

    /// True when the mask flag is set and the pixel has the mask colour.
    bool IsMasked(const Pixel32& pixel) const;

protected:
    int m_enableMask = 0;
    int m_maskRed = 255;
    int m_maskGreen = 0;
    int m_maskBlue = 255;
};

/// Turns every pixel grey: (3 red + 6 green + blue) / 10.
class CImageGrayer : public C32BitImageProcessor
{
public:
    using C32BitImageProcessor::C32BitImageProcessor;
    bool TransformPixels(const Pixel32* source, QSize sourceSize, Pixel32* destination,
                         QSize destinationSize) const override;
};

/// Lightens (positive amount) or darkens (negative amount) every pixel in HSL space.
class CImageHigh : public C32BitImageProcessor
{
public:
    explicit CImageHigh(float amount, bool enableMask = false, int maskRed = 255, int maskGreen = 0,
                        int maskBlue = 255);
    bool TransformPixels(const Pixel32* source, QSize sourceSize, Pixel32* destination,
                         QSize destinationSize) const override;

    float Amount() const { return m_amount; }

private:
    float m_amount = 0.0f;
};

} // namespace ostrel
