#pragma once

#include "decodedpicture.h"

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <vector>

// Reductions of rows of 32-bit pixels while a picture is decoded: block averages and 2 × 2
// averages (the Lanczos filter that halves DCT-scaled rows is the resampler's).
namespace ImageDecoder {

// Sums the pixels of blocks of `divisor` × `divisor` and writes their averages, one
// output pixel a block (the blocks at the right and bottom edges may be smaller). The
// averages are taken of premultiplied pixels, so transparency weighs as it should.
class BlockAverager {
public:
    BlockAverager(int sourceWidth, int divisor)
        : m_sourceWidth(sourceWidth)
        , m_divisor(divisor)
        , m_width(divideRoundingUp(sourceWidth, divisor))
        , m_sums(std::size_t(m_width) * 4, 0)
    {}

    void add(const uchar* row)
    {
        for (int x = 0; x < m_width; ++x) {
            const int columns = std::min(m_divisor, m_sourceWidth - x * m_divisor);
            const uchar* p = row + std::size_t(x) * m_divisor * 4;
            quint32 s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            for (int c = 0; c < columns; ++c, p += 4) {
                s0 += p[0];
                s1 += p[1];
                s2 += p[2];
                s3 += p[3];
            }
            quint32* sum = &m_sums[std::size_t(x) * 4];
            sum[0] += s0;
            sum[1] += s1;
            sum[2] += s2;
            sum[3] += s3;
        }
        ++m_rows;
    }

    [[nodiscard]] int rows() const { return m_rows; }

    // Writes the block averages and starts the next row of blocks.
    void flush(uchar* out)
    {
        for (int x = 0; x < m_width; ++x) {
            const quint32 count = quint32(std::min(m_divisor, m_sourceWidth - x * m_divisor) * m_rows);
            quint32* sum = &m_sums[std::size_t(x) * 4];
            for (int i = 0; i < 4; ++i) {
                out[x * 4 + i] = uchar((sum[i] + count / 2) / count);
                sum[i] = 0;
            }
        }
        m_rows = 0;
    }

private:
    int m_sourceWidth;
    int m_divisor;
    int m_width;
    int m_rows = 0;
    std::vector<quint32> m_sums;
};

// Reduces a whole picture, block by block.
QImage reducedCopy(const QImage& full, int divisor);

// Averages each block of 2 × 2 pixels of two rows of 32-bit pixels into one (an odd last
// column averages with itself), rounding to nearest.
void halveRows(const uchar* a, const uchar* b, int width, uchar* out);

} // namespace ImageDecoder
