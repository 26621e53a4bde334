#pragma once

#include <QImage>
#include <QSize>

// Brings a picture to a new pixel size with a Lanczos-3 filter, the sharp, alias-free
// kind of scaling that photo tools use. The whole source is stretched over the whole
// target. Runs on the calling thread.
namespace Resampler {

// Opaque pictures come back as RGB32, others as premultiplied ARGB32. A null source or an
// empty target gives a null image.
QImage lanczos3(const QImage& source, QSize target);

} // namespace Resampler
