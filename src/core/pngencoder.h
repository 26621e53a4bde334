#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// PNG encoding with libpng, 8 bits a channel, with an alpha channel when the picture has
// one (premultiplied pictures are stored with straight alpha, as PNG has it). Written
// without compression and without row filters, for bytes that are decoded again at once:
// the bytes and the pixels they decode to are the same at any level, and both ways are
// then little more than copies.
namespace PngEncoder {

// Nothing for a null image or one larger than libpng writes.
std::optional<QByteArray> encode(const QImage& image);

} // namespace PngEncoder
