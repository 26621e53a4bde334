#include "imagedecoder.h"

#include "decodedpicture.h"
#include "jpegdecoder.h"
#include "pngdecoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include <algorithm>

// The format is told by the data's first bytes: JPEG and PNG go to decoders of our own
// (jpegdecoder.cpp, pngdecoder.cpp), any other format through Qt's readers here.

namespace ImageDecoder {

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray jpegSignature("\xFF\xD8\xFF", 3);

// Reads of Qt's own decoders are capped by Qt at 128 MB of pixels unless told otherwise.
void allowQtDecodingUpToTheLimit()
{
    static const bool raised = [] {
        QImageReader::setAllocationLimit(int(Image::maximumPixels * 4 / (1024 * 1024)));
        return true;
    }();
    Q_UNUSED(raised);
}

// --- other formats ---------------------------------------------------------------------

ImageDecoder::Result decodeWithQt(QIODevice& device, bool sizeOnly)
{
    allowQtDecodingUpToTheLimit();
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    // The size as stored. Qt's BMP reader gives a picture stored top row first a negative
    // height, and no reader turns the size it reports as it turns the picture.
    QSize size = reader.size();
    if (size.width() > 0 && size.height() < 0)
        size.setHeight(-size.height());
    const QSize upright =
        reader.transformation() & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
    if (sizeOnly)
        return sizeRead(upright);
    if (size.isValid() && tooManyPixels(size))
        return tooLarge(upright);
    // Qt's readers leave the pixels their data does not reach (a file cut short, a
    // run-length picture that skips some) as the memory held them. Handed an image of the
    // size and format they read, they read into it: one that starts out black, or
    // transparent, keeps those pixels defined.
    QImage pixels;
    const QImage::Format format = reader.imageFormat();
    if (size.isValid() && format != QImage::Format_Invalid) {
        pixels = QImage(size, format);
        if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono ||
            format == QImage::Format_MonoLSB)
            pixels.fill(0u); // the first colour of the table the reader sets
        else
            pixels.fill(pixels.hasAlphaChannel() ? Qt::transparent : Qt::black);
    }
    if (!reader.read(&pixels))
        return failed(Failure::Undecodable, reader.errorString());
    pixels = std::move(pixels).convertToFormat(pixels.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                        : QImage::Format_RGB32);
    const QColorSpace space = pixels.colorSpace();
    size = pixels.size();
    return finished(std::move(pixels), space, 1, size);
}

} // namespace

int Reduction::divisorFor(QSize size) const
{
    if (height <= 0 || size.height() < height)
        return 1;
    const int longest = std::max(size.width(), size.height());
    const int longestNeeded = std::min(longSide, longest);
    for (const int divisor : {8, 4, 2}) {
        if (divideRoundingUp(size.height(), divisor) >= height &&
            divideRoundingUp(longest, divisor) >= longestNeeded)
            return divisor;
    }
    return 1;
}

namespace {

ImageDecoder::Result read(QIODevice& device, ImageDecoder::Reduction reduction, bool sizeOnly)
{
    const QByteArray head = device.peek(pngSignature.size());
    if (head.startsWith(jpegSignature))
        return decodeJpeg(device, reduction, sizeOnly);
    if (head.startsWith(pngSignature))
        return decodePng(device, reduction, sizeOnly);
    if (head.isEmpty())
        return failed(Failure::Unreadable, QStringLiteral("there is nothing to read"));
    return decodeWithQt(device, sizeOnly);
}

ImageDecoder::Result read(const QByteArray& data, ImageDecoder::Reduction reduction, bool sizeOnly)
{
    QByteArray shared = data; // the buffer reads the same bytes without copying them
    QBuffer buffer(&shared);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer, reduction, sizeOnly);
}

} // namespace

Result decode(QIODevice& device, Reduction reduction)
{
    return read(device, reduction, false);
}

Result decode(const QByteArray& data, Reduction reduction)
{
    return read(data, reduction, false);
}

QSize sizeOf(const QByteArray& data)
{
    return read(data, {}, true).size;
}

} // namespace ImageDecoder
