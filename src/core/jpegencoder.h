#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// JPEG encoding with libjpeg-turbo. At high qualities (0.9 and above) the colour is kept
// at full resolution (4:4:4), as photo tools do there; below, it is halved (4:2:0).
// JPEG has no transparency: every picture with an alpha channel is composited onto black,
// each pixel's colour weighted by its alpha (half-transparent white becomes mid grey,
// fully transparent pixels black whatever colour they store).
namespace JpegEncoder {

// quality 0.0 to 1.0, 1.0 the best. Nothing for a null image or one that JPEG cannot
// hold (a side over 65,500 pixels, libjpeg's limit).
std::optional<QByteArray> encode(const QImage& image, qreal quality);

} // namespace JpegEncoder
