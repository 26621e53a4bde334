/*
 * Builds the shared, immutable Image handle from decoded or rendered pixels and answers its
 * queries. An empty handle stands for the null image, with zero sizes and scale 1. Both
 * constructors turn a null QImage into a null Image, and fromData leaves decoding to ImageDecoder.
 * allocatePixels gives large buffers on Linux an anonymous mapping advised for huge pages,
 * released by the QImage's cleanup callback.
 */
#include "image.h"

#include "imagedecoder.h"

#include <QPixelFormat>

#include <climits>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace {

QSizeF pointSizeOf(const QImage& pixels)
{
    // A zero or negative ratio falls back to 1, so the division never divides by zero: 400×300
    // pixels at ratio 2 give 200×150 points.
    const qreal scale = pixels.devicePixelRatio() > 0 ? pixels.devicePixelRatio() : 1.0;
    return QSizeF(pixels.width() / scale, pixels.height() / scale);
}

} // namespace

Image::Image(QImage pixels)
{
    if (pixels.isNull())
        return;
    const QSizeF points = pointSizeOf(pixels);
    m_data = std::make_shared<const Data>(Data{std::move(pixels), points});
}

Image::Image(QImage pixels, QSizeF pointSize)
{
    if (pixels.isNull())
        return;
    m_data = std::make_shared<const Data>(Data{std::move(pixels), pointSize});
}

QImage Image::allocatePixels(QSize size, QImage::Format format)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr qint64 hugePage = 2 * 1024 * 1024;
    const qint64 bitsPerPixel = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to whole 32-bit words: 101 pixels at 24 bits are 2424 bits, rounded up to
    // 2432, which is 304 bytes a row.
    const qint64 stride = (qint64(size.width()) * bitsPerPixel + 31) / 32 * 4;
    const qint64 bytes = stride * size.height();
    // Empty sizes, formats without a bit depth, strides QImage cannot hold, buffers under one huge
    // page and buffers past maximumPixels at 8 bytes a pixel all take the ordinary allocation.
    if (size.isEmpty() || bitsPerPixel == 0 || stride > INT_MAX || bytes < hugePage ||
        bytes > Image::maximumPixels * 8)
        return QImage(size, format);

    // The pixels start on a huge-page boundary and the advice covers whole huge pages, the
    // last one too: a partly covered one would be backed page by page, each its own fault.
    // One huge page more than that is mapped for the alignment; the slack is never touched
    // and so never backed by memory.
    struct Mapping {
        void* address;
        std::size_t length;
    };
    // 5 MiB of pixels are rounded up to 6 MiB advised and mapped as 8 MiB.
    const std::size_t advised = std::size_t((bytes + hugePage - 1) / hugePage * hugePage);
    const std::size_t length = advised + std::size_t(hugePage);
    void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        return QImage(size, format);
    // Rounds the address up to the next 2 MiB boundary, and the extra huge page keeps the advised
    // bytes inside the mapping.
    auto* start = reinterpret_cast<uchar*>((reinterpret_cast<quintptr>(address) + hugePage - 1) &
                                           ~quintptr(hugePage - 1));
    madvise(start, advised, MADV_HUGEPAGE);
    auto* mapping = new Mapping{address, length};
    QImage image(
        start, size.width(), size.height(), stride, format,
        [](void* info) {
            auto* mapping = static_cast<Mapping*>(info);
            munmap(mapping->address, mapping->length);
            delete mapping;
        },
        mapping);
    // Without a valid image, the mapping and its record are freed here rather than left to the
    // callback.
    if (image.isNull()) {
        munmap(address, length);
        delete mapping;
    }
    return image;
#else
    return QImage(size, format);
#endif
}

Image Image::fromData(const QByteArray& data, DecodeFailure* failure)
{
    ImageDecoder::Result result = ImageDecoder::decode(data);
    // The caller's value is written only when no picture came back; otherwise it is left as it
    // was.
    if (failure && result.image.isNull())
        *failure = result.failure;
    return result.image;
}

bool Image::isNull() const
{
    return !m_data;
}

QSizeF Image::size() const
{
    return m_data ? m_data->pointSize : QSizeF(0, 0);
}

qreal Image::scale() const
{
    // A null image reports scale 1, the same fallback pointSizeOf uses.
    return m_data ? m_data->pixels.devicePixelRatio() : 1.0;
}

QSize Image::pixelSize() const
{
    return m_data ? m_data->pixels.size() : QSize(0, 0);
}

QImage Image::toQImage() const
{
    return m_data ? m_data->pixels : QImage();
}
