#pragma once

#include <QColorSpace>
#include <QImage>

namespace ImageDecoder {

// Pictures are shown, uploaded and saved as sRGB: colours described by an embedded profile
// are converted, in place. A profile Qt cannot read leaves the numbers as they are, as
// does a picture without one (taken to be sRGB already).
void convertToSrgb(QImage& image, const QColorSpace& space);

} // namespace ImageDecoder
