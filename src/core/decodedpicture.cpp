/*
 * Builds the results the format decoders return: a failure with its reason and, when known, the
 * size, or a finished picture converted to sRGB. sizeRead reuses the failure shape to report only
 * a size.
 */
#include "decodedpicture.h"

#include "srgbconversion.h"

namespace ImageDecoder {

bool tooManyPixels(QSize size)
{
    // The product is taken in 64 bits, so large dimensions cannot overflow int before the
    // comparison.
    return qint64(size.width()) * size.height() > Image::maximumPixels;
}

ImageDecoder::Result failed(Failure failure, QString reason, QSize size)
{
    ImageDecoder::Result result;
    result.failure = failure;
    result.reason = std::move(reason);
    result.size = size;
    return result;
}

ImageDecoder::Result sizeRead(QSize size)
{
    return failed(Failure::Undecodable, {}, size);
}

ImageDecoder::Result tooLarge(QSize size)
{
    return failed(
        Failure::TooLarge,
        QStringLiteral("%1 × %2 pixels is more than can be opened").arg(size.width()).arg(size.height()),
        size);
}

ImageDecoder::Result finished(QImage pixels, const QColorSpace& space, int divisor, QSize fullSize)
{
    convertToSrgb(pixels, space);
    // For example, with divisor 2 a 2000-pixel-wide picture decoded to 1000 pixels gets ratio 0.5,
    // so its size in points stays 2000.
    pixels.setDevicePixelRatio(1.0 / divisor);
    ImageDecoder::Result result;
    result.image = Image(std::move(pixels), QSizeF(fullSize));
    result.size = fullSize;
    return result;
}

} // namespace ImageDecoder
