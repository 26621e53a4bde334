#pragma once

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <memory>

// The platform's image: pixels and a scale (pixels per point, kept as the QImage's
// devicePixelRatio). Sizes are in points. An Image is a shared, immutable handle: copies
// are the same image, and two images are equal only when they are the same image, never
// because their pixels match (each loaded photo is a new image).
//
// A large photo may be held with fewer pixels than points: decoded at a half, a quarter or
// an eighth of its size, it keeps its full size in points and its scale says how many
// pixels it has per point (0.25 for a quarter; each side then has its points times the
// scale in pixels, rounded up).
//
// A gadget, so the layers with QML can hand it over typed (Lumivex.Components names it
// `picture`): QML reads whether it is null and its size in points.
class Image {
    Q_GADGET
    Q_PROPERTY(bool isNull READ isNull)
    Q_PROPERTY(QSizeF size READ size)

public:
    // Why a picture could not be decoded.
    enum class DecodeFailure {
        Unreadable,  // the bytes could not be read at all
        Incomplete,  // the data ends early or misses part of the picture
        TooLarge,    // more pixels than maximumPixels
        Undecodable, // not a picture, or a damaged one
    };

    Image() = default;
    // Takes the pixels with their devicePixelRatio as the scale; the size in points is
    // the pixel size divided by the scale.
    explicit Image(QImage pixels);
    // A rendered or reduced image: its size in points is the canvas it was drawn for (or
    // the picture's full size), which may be fractional where the pixels are whole. The
    // scale stays the pixels' devicePixelRatio.
    Image(QImage pixels, QSizeF pointSize);

    // Decodes an encoded picture at its full size and scale 1: EXIF orientation applied,
    // colours converted to sRGB when a colour profile comes with it. A null image when the
    // data cannot be decoded or the picture has more than maximumPixels; `failure` then
    // says which. Decoding a large picture takes long: keep it off the main thread.
    static Image fromData(const QByteArray& data, DecodeFailure* failure = nullptr);

    // The largest picture any decoder accepts, counted in the picture's full-size pixels:
    // 1 GiB at 4 bytes a pixel, some 268 MP, more than the largest phone cameras take.
    static constexpr qint64 maximumPixels = qint64(1) << 28;

    // A picture's pixel buffer, uninitialised. Large buffers are asked of the system in
    // huge pages where it has them (Linux): filling a fresh 4 KB page costs a page fault,
    // and a picture of several megabytes otherwise takes thousands of them, which on
    // virtual machines costs more than decoding it. Null when there is no memory for it.
    static QImage allocatePixels(QSize size, QImage::Format format);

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
