#pragma once

#include "core/image.h"

#include <QByteArray>

#include <optional>

// Prepares a picked photo for the upload: brought down to the target height, then
// encoded as JPEG. Both run synchronously on the caller's thread and keep no state.
namespace ImagePreparation {

// An image lower than `toHeight` points is returned itself, untouched. Otherwise one
// new image of exactly `toHeight` points, its width in proportion (w × (toHeight ÷ h),
// unrounded), drawn at `scale` pixels per point (0 or less: the image's own scale).
// Only the height is compared, in points.
Image resized(const Image& image, qreal toHeight, qreal scale);

// JPEG bytes of the image at `quality` (0.0 to 1.0, 1.0 the best). A picture that was not
// a JPEG file goes through PNG bytes first (encode, decode, then JPEG). Nothing when any
// step fails; the result is never anything but JPEG.
std::optional<QByteArray> jpegUploadData(const Image& image, bool isJPEG, qreal quality);

} // namespace ImagePreparation
