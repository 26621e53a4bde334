/*
 * Compresses a QImage to JPEG bytes with TurboJPEG. Rows are fed directly when the image's format
 * maps onto a TurboJPEG pixel format, and other formats are converted to RGB32 first. The
 * unique_ptr deleters free the compressor handle and the output buffer on every return path.
 */
#include "jpegencoder.h"

#include <turbojpeg.h>

#include <memory>

namespace {

struct Handle {
    void operator()(void* handle) const { tjDestroy(handle); }
};

struct Buffer {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

} // namespace

namespace JpegEncoder {

std::optional<QByteArray> encode(const QImage& image, qreal quality)
{
    if (image.isNull())
        return std::nullopt;

    QImage pixels = image;
    int pixelFormat = TJPF_BGRX;
    // At 0.9 and above chroma keeps full resolution (4:4:4); below that it is halved both ways
    // (4:2:0).
    int subsampling = quality >= 0.9 ? TJSAMP_444 : TJSAMP_420;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied: // premultiplied: already on black
        break;
    case QImage::Format_Grayscale8:
        pixelFormat = TJPF_GRAY;
        subsampling = TJSAMP_GRAY;
        break;
    case QImage::Format_RGB888:
        pixelFormat = TJPF_RGB;
        break;
    default:
        pixels = image.convertToFormat(QImage::Format_RGB32);
        break;
    }

    const std::unique_ptr<void, Handle> handle(tjInitCompress());
    if (!handle)
        return std::nullopt;
    unsigned char* output = nullptr;
    unsigned long size = 0;
    // For example, 0.85 gives 85, and anything rounding to 0 or above 100 is clamped into 1 to
    // 100.
    const int jpegQuality = qBound(1, qRound(quality * 100.0), 100);
    const int failed =
        tjCompress2(handle.get(), pixels.constBits(), pixels.width(), int(pixels.bytesPerLine()),
                    pixels.height(), pixelFormat, &output, &size, subsampling, jpegQuality, 0);
    // Ownership is taken before the failure check, so a buffer the library allocated is freed even
    // when compression fails.
    const std::unique_ptr<unsigned char, Buffer> owned(output);
    if (failed != 0 || !output || size == 0)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(output), qsizetype(size));
}

} // namespace JpegEncoder
