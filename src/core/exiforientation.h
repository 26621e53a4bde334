#pragma once

#include <QImage>

// EXIF orientation: reading it from a picture's EXIF block, and putting stored rows where
// it sends them in the upright picture. Declared for the app in imagedecoder.h
// (ImageDecoder::exifOrientation).
namespace ImageDecoder {

// Puts stored rows y0 to y0 + count of a `width` × `height` picture where EXIF orientation
// `orientation` (2 to 8) sends them in the upright picture `out`: 2 to 4 mirror or flip
// them, 5 to 8 turn rows into columns, each written as one run of `count` pixels.
void placeRows(const uchar* const* rows, int y0, int count, int width, int height, int orientation,
               QImage& out);

} // namespace ImageDecoder
