#include "jpegencoder.h"

#include <turbojpeg.h>

#include <limits>
#include <memory>

namespace {

struct Handle {
    void operator()(void* handle) const { tjDestroy(handle); }
};

} // namespace

namespace JpegEncoder {

std::optional<QByteArray> encode(const QImage& image, qreal quality)
{
    if (image.isNull())
        return std::nullopt;

    QImage pixels = image;
    // RGB32 and premultiplied ARGB32 in memory: B, G, R, then alpha on little-endian machines.
    int pixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;
    int subsampling = quality >= 0.9 ? TJSAMP_444 : TJSAMP_420;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied: // premultiplied colour is the colour on black
        break;
    case QImage::Format_Grayscale8:
        pixelFormat = TJPF_GRAY;
        subsampling = TJSAMP_GRAY;
        break;
    case QImage::Format_RGB888:
        pixelFormat = TJPF_RGB;
        break;
    default:
        // Premultiplying puts any transparency onto black; the alpha byte is then ignored.
        pixels = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                               : QImage::Format_RGB32);
        break;
    }

    const std::unique_ptr<void, Handle> handle(tjInitCompress());
    if (!handle)
        return std::nullopt;
    // The bytes are written straight into the result, sized for the worst case; only what
    // is written is ever touched, and nothing is copied afterwards.
    const unsigned long capacity = tjBufSize(pixels.width(), pixels.height(), subsampling);
    if (capacity == static_cast<unsigned long>(-1) ||
        capacity > static_cast<unsigned long>(std::numeric_limits<qsizetype>::max()))
        return std::nullopt;
    QByteArray bytes(qsizetype(capacity), Qt::Uninitialized);
    auto* output = reinterpret_cast<unsigned char*>(bytes.data());
    unsigned long size = capacity;
    const int jpegQuality = qBound(1, qRound(quality * 100.0), 100);
    // The accurate DCT: TurboJPEG's default for compression is the fast one, which loses a
    // fifth of a decibel at the upload's quality for no size saved.
    const int failed = tjCompress2(handle.get(), pixels.constBits(), pixels.width(),
                                   int(pixels.bytesPerLine()), pixels.height(), pixelFormat, &output, &size,
                                   subsampling, jpegQuality, TJFLAG_NOREALLOC | TJFLAG_ACCURATEDCT);
    if (failed != 0 || size == 0 || size > capacity)
        return std::nullopt;
    bytes.truncate(qsizetype(size));
    return bytes;
}

} // namespace JpegEncoder
