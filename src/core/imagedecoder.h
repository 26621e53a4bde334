#pragma once

#include "image.h"

#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <QString>

// Turns encoded pictures into Images. JPEG goes through libjpeg-turbo, PNG through libpng,
// both read a piece at a time so that a large photo never sits in memory as a whole file
// nor, when it may be reduced, as full-size pixels; any other format goes through Qt.
// Every picture comes out upright (EXIF orientation applied), with its colours converted
// to sRGB when it carries an ICC profile, and as RGB32 or, with transparency, as
// premultiplied ARGB32. Runs on the calling thread; safe to run on several at once.
namespace ImageDecoder {

// How far a large picture may be reduced while it is decoded: to a half, a quarter or an
// eighth of each side (the cheap reductions of the JPEG decoder; PNG rows are averaged in
// blocks of the same sizes). The upright result keeps at least `height` pixels of height
// and at least `longSide` pixels of its longer side (or the picture's own, when shorter);
// a picture lower than `height` is never reduced. The default never reduces.
struct Reduction {
    int height = 0;
    int longSide = 0;

    // The largest divisor (8, 4, 2 or 1) that keeps an upright picture of `size` within
    // these bounds.
    [[nodiscard]] int divisorFor(QSize size) const;
};

struct Result {
    Image image; // null on failure; a reduced picture keeps its full size in points
    Image::DecodeFailure failure = Image::DecodeFailure::Undecodable;
    QString reason; // what went wrong, in the decoder's words; empty on success
    QSize size;     // the upright picture's full size, once its header has been read
};

// Reads the picture from `device` (open for reading) up to its end.
Result decode(QIODevice& device, Reduction reduction = {});
Result decode(const QByteArray& data, Reduction reduction = {});

// The upright size of the picture `data` holds, from its header alone; invalid when the
// header cannot be read.
QSize sizeOf(const QByteArray& data);

// The EXIF orientation (1 to 8) an APP1 segment's payload ("Exif\0\0" and a TIFF block)
// gives, or 1 when it gives none or cannot be read.
int exifOrientation(const QByteArray& app1);

} // namespace ImageDecoder
