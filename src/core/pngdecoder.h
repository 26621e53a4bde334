#pragma once

#include "imagedecoder.h"

#include <QIODevice>

namespace ImageDecoder {

// Decodes a PNG file with libpng a row at a time (an interlaced one whole, as its rows
// arrive in passes), reduced by averaging blocks of pixels, with premultiplied alpha when
// it has transparency, converted to sRGB by its ICC profile. With `sizeOnly`, reads the
// header alone and answers with its size.
Result decodePng(QIODevice& device, Reduction reduction, bool sizeOnly);

} // namespace ImageDecoder
