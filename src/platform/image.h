#pragma once

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QSizeF>
#include <QString>

#include <memory>

// The platform's image: pixels and a scale (pixels per point, kept as the QImage's
// devicePixelRatio). Sizes are in points. An Image is a shared, immutable handle: copies
// are the same image, and two images are equal only when they are the same image, never
// because their pixels match (each loaded photo is a new image).
class Image {
public:
    Image() = default;
    // Takes the pixels with their devicePixelRatio as the scale; the size in points is
    // the pixel size divided by the scale.
    explicit Image(QImage pixels);
    // A rendered image: its size in points is the canvas it was drawn for, which may be
    // fractional where the pixels are whole.
    Image(QImage pixels, QSizeF pointSize);

    // Decodes an encoded picture with its EXIF orientation applied, at scale 1. A null
    // image when the data cannot be decoded.
    static Image fromData(const QByteArray& data);
    static Image fromFile(const QString& path);

    // Qt refuses to decode more than 128 MB of pixels by default, less than a 48 MP camera
    // photo takes (8000 × 6000 × 4 bytes). Photos up to about 250 MP are let through.
    static constexpr int decodeLimitMegabytes = 1024;
    // Raises Qt's image reader limit to decodeLimitMegabytes; every decoder of pictures
    // calls it before reading.
    static void applyDecodeLimit();

    [[nodiscard]] bool isNull() const;
    [[nodiscard]] QSizeF size() const; // points
    [[nodiscard]] qreal scale() const;
    [[nodiscard]] QSize pixelSize() const;
    [[nodiscard]] QImage toQImage() const; // shares the pixels; devicePixelRatio is the scale

    friend bool operator==(const Image& a, const Image& b) { return a.m_data == b.m_data; }
    friend bool operator!=(const Image& a, const Image& b) { return !(a == b); }

private:
    struct Data {
        QImage pixels;
        QSizeF pointSize;
    };
    std::shared_ptr<const Data> m_data;
};

Q_DECLARE_METATYPE(Image)
