#pragma once

#include "imagedecoder.h"

#include <QColorSpace>
#include <QImage>
#include <QSize>
#include <QString>

// What the decoders (JPEG, PNG, Qt's for other formats) hand back: the finished picture
// or why there is none. Shared by the decoders only; the app uses imagedecoder.h.
namespace ImageDecoder {

using Failure = Image::DecodeFailure;

inline int divideRoundingUp(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}

bool tooManyPixels(QSize size);

Result failed(Failure failure, QString reason, QSize size = {});

// The answer to a question about the size alone: no image, the size if it could be read.
Result sizeRead(QSize size);

Result tooLarge(QSize size);

// The finished picture, in sRGB, at `divisor` pixels fewer per point along each side.
Result finished(QImage pixels, const QColorSpace& space, int divisor, QSize fullSize);

} // namespace ImageDecoder
