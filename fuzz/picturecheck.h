#pragma once

// What every picture the decoders hand out must be, whatever the bytes it came from: 32-bit
// pixels the rest of the app draws and encodes without looking again.

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

// Decoding work grows with the size a header announces, which a few bytes set to anything
// up to the limit; larger pictures take the same paths (a million pixels already fill the
// huge pages Image::allocatePixels maps from 2 MB on), so the targets leave them out, all
// but the refusal of those over the limit, which reads the header alone.
constexpr qint64 largestPictureTried = qint64(1) << 20;

// The first broken rule of a decoded picture's pixels, or empty: RGB32 (alpha 255) or
// premultiplied ARGB32 (no channel above its alpha).
inline QByteArray pixelFault(const QImage& pixels)
{
    const bool opaque = pixels.format() == QImage::Format_RGB32;
    if (!opaque && pixels.format() != QImage::Format_ARGB32_Premultiplied)
        return "pixels in format " + QByteArray::number(int(pixels.format()));
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = row[x];
            const int alpha = qAlpha(p);
            if (opaque ? alpha != 255 : qRed(p) > alpha || qGreen(p) > alpha || qBlue(p) > alpha)
                return "pixel " + QByteArray::number(x) + "," + QByteArray::number(y) + " is " +
                       QByteArray::number(p, 16) +
                       (opaque ? " in an opaque picture" : ", colour above alpha");
        }
    }
    return {};
}
