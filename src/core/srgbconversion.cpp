/*
 * Converts a decoded image's pixels to sRGB from its colour space, or only tags it when already
 * sRGB.
 */
#include "srgbconversion.h"

namespace ImageDecoder {

void convertToSrgb(QImage& image, const QColorSpace& space)
{
    if (!space.isValid())
        return;
    if (space == QColorSpace(QColorSpace::SRgb)) {
        image.setColorSpace(space);
        return;
    }
    image.setColorSpace(space);
    image.convertToColorSpace(QColorSpace::SRgb);
}

} // namespace ImageDecoder
