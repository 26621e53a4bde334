#pragma once

#include "imagedecoder.h"

#include <QIODevice>

namespace ImageDecoder {

// Decodes a JPEG file with libjpeg-turbo, a strip of rows at a time: reduced by the
// decoder's DCT scaling and a last halving, turned upright by its EXIF orientation,
// CMYK turned into RGB, converted to sRGB by its ICC profile. With `sizeOnly`, reads the
// header alone and answers with the upright size.
Result decodeJpeg(QIODevice& device, Reduction reduction, bool sizeOnly);

} // namespace ImageDecoder
