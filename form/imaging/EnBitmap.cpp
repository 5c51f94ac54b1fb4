#include "form/imaging/EnBitmap.h"

#include "form/imaging/ImageProcessor.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ostrel {

// QImage's RGB32 pixels are 0xffRRGGBB words: blue, green, red, 0xff in memory on this platform.
static_assert(std::endian::native == std::endian::little);

namespace {

// Fills a pixel buffer with a colour reference 0x00BBGGRR: black and white byte-wise, any
// other colour as blue, green, red, 0 in every pixel.
void Fill(std::vector<Pixel32>& pixels, uint32_t colour)
{
    if (colour == 0x000000 || colour == 0xFFFFFF) {
        std::memset(pixels.data(), colour == 0 ? 0x00 : 0xFF, pixels.size() * sizeof(Pixel32));
        return;
    }
    const Pixel32 pixel{static_cast<uint8_t>((colour >> 16) & 0xFF),
                        static_cast<uint8_t>((colour >> 8) & 0xFF),
                        static_cast<uint8_t>(colour & 0xFF), 0};
    std::fill(pixels.begin(), pixels.end(), pixel);
}

size_t PixelCount(QSize size)
{
    return static_cast<size_t>(std::max(size.width(), 0)) *
           static_cast<size_t>(std::max(size.height(), 0));
}

} // namespace

CEnBitmap::CEnBitmap(uint32_t background) : m_background(background) {}

CEnBitmap::~CEnBitmap() = default;

bool CEnBitmap::LoadBitmap(const QString& path)
{
    QImage image(path);
    if (image.isNull()) {
        return false;
    }
    Attach(image);
    return true;
}

void CEnBitmap::Attach(const QImage& image)
{
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
}

bool CEnBitmap::ApplyProcessors(const std::vector<const C32BitImageProcessor*>& processors)
{
    if (m_image.isNull()) {
        return false;
    }
    if (processors.empty()) {
        return true;
    }
    for (const C32BitImageProcessor* processor : processors) {
        if (!processor) {
            return false;
        }
    }

    // The buffers are made large enough for the largest size any stage produces.
    QSize size = m_image.size();
    QSize largest = size;
    for (const C32BitImageProcessor* processor : processors) {
        size = processor->GetOutputSize(size);
        if (size.width() < 0 || size.height() < 0) {
            return false;
        }
        largest = largest.expandedTo(size);
    }
    const size_t capacity = PixelCount(largest);

    // Source pixels: the bitmap, top row first, rows packed without padding.
    QSize sourceSize = m_image.size();
    std::vector<Pixel32> source(capacity);
    for (int y = 0; y < sourceSize.height(); ++y) {
        std::memcpy(source.data() + static_cast<size_t>(y) * sourceSize.width(),
                    m_image.constScanLine(y), sizeof(Pixel32) * sourceSize.width());
    }
    std::vector<Pixel32> destination(capacity);
    QSize destinationSize;

    bool first = true;
    for (const C32BitImageProcessor* processor : processors) {
        if (!first) {
            source.swap(destination);
            sourceSize = destinationSize;
        }
        first = false;
        Fill(destination, m_background);
        destinationSize = processor->GetOutputSize(sourceSize);
        if (!processor->TransformPixels(source.data(), sourceSize, destination.data(),
                                        destinationSize)) {
            return false;
        }
    }

    QImage result(destinationSize, QImage::Format_RGB32);
    if (result.isNull() && !destinationSize.isEmpty()) {
        return false; // could not allocate: the old bitmap stays
    }
    for (int y = 0; y < destinationSize.height(); ++y) {
        auto* line = reinterpret_cast<Pixel32*>(result.scanLine(y));
        const Pixel32* from = destination.data() + static_cast<size_t>(y) * destinationSize.width();
        for (int x = 0; x < destinationSize.width(); ++x) {
            line[x] = from[x];
            line[x].reserved = 0xFF; // QImage's RGB32 expects an opaque fourth byte
        }
    }
    m_image = result;
    return true;
}

} // namespace ostrel
