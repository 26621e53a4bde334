#include "imagepreparation.h"

#include <QBuffer>
#include <QImageWriter>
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

std::optional<QByteArray> encode(const QImage& pixels, const char* format, int quality)
{
    if (pixels.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(pixels) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

int jpegQuality(qreal quality)
{
    return qBound(0, qRound(quality * 100.0), 100);
}

// The intermediate PNG is decoded at once, so it is written without compression: the
// bytes and the pixels they decode to are the same at any level, only faster.
constexpr int pngStoreOnly = 100;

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

    // One render of the whole source into the canvas; the smooth transformation averages
    // the source pixels, so a large photo does not alias when brought down.
    QImage rendered = image.toQImage().scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    rendered.setDevicePixelRatio(rendererScale);
    return Image(std::move(rendered), QSizeF(newWidth, toHeight));
}

std::optional<QByteArray> jpegUploadData(const Image& image, bool isJPEG, qreal quality)
{
    const int jpeg = jpegQuality(quality);
    if (isJPEG)
        return encode(image.toQImage(), "jpeg", jpeg);

    const std::optional<QByteArray> png = encode(image.toQImage(), "png", pngStoreOnly);
    if (!png)
        return std::nullopt;
    const QImage decoded = QImage::fromData(*png, "png");
    if (decoded.isNull())
        return std::nullopt;
    return encode(decoded, "jpeg", jpeg);
}

} // namespace ImagePreparation
