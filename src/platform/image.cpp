/*
 * Builds shared, immutable Image handles from QImages, encoded bytes or files. Both decoders use
 * one reader path that raises Qt's allocation limit once, applies EXIF orientation and sets the
 * scale to 1; a failed read gives a null Image, as does a null QImage passed to either
 * constructor. Accessors on a null image give zero sizes, a scale of 1 and a null QImage.
 */
#include "image.h"

#include <QBuffer>
#include <QImageReader>

namespace {

QSizeF pointSizeOf(const QImage& pixels)
{
    // A ratio of zero or less counts as 1, so there is no division by zero; 200×100 pixels at
    // ratio 2 give 100×50 points.
    const qreal scale = pixels.devicePixelRatio() > 0 ? pixels.devicePixelRatio() : 1.0;
    return QSizeF(pixels.width() / scale, pixels.height() / scale);
}

Image decode(QImageReader& reader)
{
    Image::applyDecodeLimit();
    // Orientation from EXIF is applied here, so every later step sees the upright picture.
    reader.setAutoTransform(true);
    QImage pixels;
    if (!reader.read(&pixels))
        return {};
    // With scale 1 the point size equals the pixel size.
    pixels.setDevicePixelRatio(1.0);
    return Image(std::move(pixels));
}

} // namespace

void Image::applyDecodeLimit()
{
    // A function-local static, so the global limit is set once per process, even when several
    // threads decode at once.
    static const bool limitRaised = [] {
        QImageReader::setAllocationLimit(decodeLimitMegabytes);
        return true;
    }();
    Q_UNUSED(limitRaised);
}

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

Image Image::fromData(const QByteArray& data)
{
    // QBuffer needs a pointer to a modifiable array, which the const argument cannot give.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decode(reader);
}

Image Image::fromFile(const QString& path)
{
    QImageReader reader(path);
    return decode(reader);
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
