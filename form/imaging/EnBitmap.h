// A bitmap that runs pixel processors over its pixels (the toolbar's disabled and normal looks).
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace ostrel {

class C32BitImageProcessor;

class CEnBitmap
{
public:
    /// `background` is a colour reference 0x00BBGGRR that pre-fills every processing output.
    explicit CEnBitmap(uint32_t background = 0xFFFFFF);
    virtual ~CEnBitmap();

    /// Loads the bitmap from an image file or resource (":/..."); false when it cannot be read.
    bool LoadBitmap(const QString& path);
    /// Replaces the bitmap.
    void Attach(const QImage& image);
    /// The current bitmap (null when none), 32-bit RGB.
    const QImage& Image() const { return m_image; }
    bool IsNull() const { return m_image.isNull(); }

    uint32_t BackgroundColour() const { return m_background; }
    void SetBackgroundColour(uint32_t background) { m_background = background; }

    /// Runs the processors in order, each over the previous one's output, and replaces the
    /// bitmap with the result. No bitmap: false. No processors: true, nothing changes. A
    /// processor that fails ends with false and the bitmap unchanged.
    bool ApplyProcessors(const std::vector<const C32BitImageProcessor*>& processors);

private:
    QImage m_image;
    uint32_t m_background = 0xFFFFFF;
};

} // namespace ostrel
