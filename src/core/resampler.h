#pragma once

#include "pixelrows.h"

#include <QImage>
#include <QSize>
#include <QSizeF>

#include <vector>

// Brings a picture to a new pixel size with a Lanczos-3 filter, the sharp, alias-free
// kind of scaling that photo tools use. The one implementation of that filter in the app:
// for a whole picture (lanczos3) and for one whose rows arrive one at a time (Lanczos3Rows,
// as the decoders reduce large photos). Runs on the calling thread.
namespace Resampler {

// The filter over a picture whose rows arrive one at a time, top to bottom: each source
// row is filtered across as it goes in, and only the rows the vertical pass still reads
// are kept. Every target row that is ready is to be taken before the next source row goes
// in. Pixels are 32-bit: RGB32, or premultiplied ARGB32.
class Lanczos3Rows {
public:
    // A `source` picture brought to `target`, each target pixel standing for `scale`
    // source pixels across and down, the first one starting at the source's first pixel.
    // With source ÷ target as the scale the whole source is stretched over the whole
    // target; with a whole scale and the target rounded up, the last target pixels reach
    // past the source's edge, where its edge pixels repeat.
    Lanczos3Rows(QSize source, QSize target, QSizeF scale);

    // Takes the next source row (as wide as the source), filtered across at once.
    void add(const uchar* row);
    // Whether the next target row can be taken: all the source rows it reads are in.
    [[nodiscard]] bool ready() const;
    // Writes the next target row; opaque pictures get alpha 255.
    void take(uchar* out, bool opaque);

private:
    // For every target pixel along one axis: the first source pixel it reads and the
    // weights of the run that starts there (normalised to 1; edges repeat the outermost
    // pixel). Runs are `stride` long, a multiple of 4, with zero weights after `count`.
    struct Taps {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<float> weights; // `stride` per target pixel
        int stride = 0;
        // Pixels alikeBegin to alikeEnd have alike runs (a whole scale, away from the
        // edges): the same weights, each run `step` source pixels after the one before.
        int alikeBegin = 0;
        int alikeEnd = 0;
        int step = 0;
    };
    static Taps taps(int sourceLength, int targetLength, double scale);

    [[nodiscard]] float* ringRow(int y);

    int m_sourceWidth;
    int m_width;
    int m_height;
    int m_paddedWidth; // target rows padded to whole groups of four pixels
    Taps m_across;
    Taps m_down;
    // The horizontal weights, each already spread over four channels.
    std::vector<PixelRows::Float4> m_acrossWeights;
    // One source row as floats, followed by zero pixels that the padded runs may read.
    std::vector<float> m_line;
    // Source rows filtered across, kept while the vertical pass may still read them.
    std::vector<float> m_ring;
    int m_ringRows;
    std::vector<const float*> m_sources; // the rows the next target row reads
    int m_added = 0;                     // source rows in
    int m_next = 0;                      // target rows taken
};

// Opaque pictures come back as RGB32, others as premultiplied ARGB32. A null source or an
// empty target gives a null image. The whole source is stretched over the whole target.
QImage lanczos3(const QImage& source, QSize target);

} // namespace Resampler
