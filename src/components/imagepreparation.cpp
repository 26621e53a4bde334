#include "imagepreparation.h"

#include "core/jpegencoder.h"
#include "core/pngencoder.h"
#include "core/resampler.h"

#include <QtMath>

#include <cmath>

namespace {

// Whole pixels for a fractional canvas: enough to cover it, so nothing is cut off.
int pixelsFor(qreal points, qreal scale)
{
    const qreal pixels = points * scale;
    if (!(pixels > 1.0))
        return 1;
    // A hair of tolerance keeps exact sizes that floating point put just above a whole number.
    return int(std::ceil(pixels - 1e-9));
}

} // namespace

namespace ImagePreparation {

Image resized(const Image& image, qreal toHeight, qreal scale)
{
    const QSizeF size = image.size();
    if (image.isNull() || size.height() < toHeight)
        return image;

    const qreal rendererScale = scale > 0 ? scale : image.scale();
    const qreal newWidth = size.width() * (toHeight / size.height());
    const QSize pixels(pixelsFor(newWidth, rendererScale), pixelsFor(toHeight, rendererScale));

    // One render of the whole source into the canvas, with a Lanczos filter: sharp, and a
    // large photo does not alias when brought down.
    QImage rendered = Resampler::lanczos3(image.toQImage(), pixels);
    if (rendered.isNull()) // no memory for the filter's rows: the plain smooth scaler needs less
        rendered = image.toQImage().scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    rendered.setDevicePixelRatio(rendererScale);
    return Image(std::move(rendered), QSizeF(newWidth, toHeight));
}

std::optional<QByteArray> jpegUploadData(const Image& image, bool isJPEG, qreal quality)
{
    if (isJPEG)
        return JpegEncoder::encode(image.toQImage(), quality);

    const std::optional<QByteArray> png = PngEncoder::encode(image.toQImage());
    if (!png)
        return std::nullopt;
    const Image decoded = Image::fromData(*png);
    if (decoded.isNull())
        return std::nullopt;
    return JpegEncoder::encode(decoded.toQImage(), quality);
}

} // namespace ImagePreparation
