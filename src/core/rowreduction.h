#pragma once

#include "decodedpicture.h"
#include "pixelrows.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

// Reductions of rows of 32-bit pixels while a picture is decoded: block averages, 2 × 2
// averages and the Lanczos halving.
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

// Halves a picture whose rows arrive one at a time, with a Lanczos filter of three lobes
// (six source pixels either side of each output pixel, edges repeated), keeping only the
// dozen rows the filter spans. Rows go in with add(); each output row can be taken as soon
// as the rows it reads are in.
class LanczosHalver {
public:
    LanczosHalver(int sourceWidth, int sourceHeight)
        : m_sourceWidth(sourceWidth)
        , m_sourceHeight(sourceHeight)
        , m_width(divideRoundingUp(sourceWidth, 2))
        , m_height(divideRoundingUp(sourceHeight, 2))
        , m_line(std::size_t(sourceWidth + 2 * reach + 2) * 4)
        , m_ring(std::size_t(ringRows) * paddedWidth() * 4, 0.0f)
    {
        // Output pixel x sits between source pixels 2x and 2x + 1; its taps are at half a
        // pixel, one and a half, … five and a half from it, on either side.
        double sum = 0;
        for (int j = 0; j < reach; ++j) {
            const double x = (j + 0.5) / 2;
            const double pi = std::numbers::pi;
            const double w = std::sin(pi * x) / (pi * x) * std::sin(pi * x / 3) / (pi * x / 3);
            m_weights[std::size_t(j)] = float(w);
            sum += 2 * w;
        }
        for (float& w : m_weights)
            w = float(w / sum);
    }

    // Takes the next source row, filtered across at once.
    void add(const uchar* row)
    {
        using namespace PixelRows;
        float* line = m_line.data();
        toFloats(row, m_sourceWidth, line + reach * 4);
        const Float4 first = load(line + reach * 4);
        const Float4 last = load(line + std::size_t(reach + m_sourceWidth - 1) * 4);
        for (int i = 0; i < reach; ++i)
            store(line + i * 4, first);
        for (int i = reach + m_sourceWidth; i < m_sourceWidth + 2 * reach + 2; ++i)
            store(line + std::size_t(i) * 4, last);
        float* out = ringRow(m_added);
        for (int x = 0; x < m_width; ++x) {
            const float* centre = line + std::size_t(reach + 2 * x) * 4; // source pixel 2x
            Float4 sum = {};
            for (int j = 0; j < reach; ++j)
                sum += m_weights[std::size_t(j)] * (load(centre - j * 4) + load(centre + (j + 1) * 4));
            store(out + std::size_t(x) * 4, sum);
        }
        ++m_added;
    }

    // Whether the next output row's source rows are all in.
    [[nodiscard]] bool ready() const
    {
        return m_next < m_height && m_added >= std::min(2 * m_next + reach + 1, m_sourceHeight);
    }

    // Writes the next output row as 32-bit pixels.
    void take(uchar* out, bool opaque)
    {
        using namespace PixelRows;
        const float* above[reach];
        const float* below[reach];
        for (int j = 0; j < reach; ++j) {
            above[j] = ringRow(std::max(2 * m_next - j, 0));
            below[j] = ringRow(std::min(2 * m_next + 1 + j, m_sourceHeight - 1));
        }
        for (int x = 0; x < m_width; x += 4) {
            Float4 sums[4] = {};
            for (int j = 0; j < reach; ++j) {
                const float w = m_weights[std::size_t(j)];
                for (int i = 0; i < 4; ++i) {
                    const std::size_t at = std::size_t(x + i) * 4;
                    sums[i] += w * (load(above[j] + at) + load(below[j] + at));
                }
            }
            if (!opaque)
                for (Float4& sum : sums)
                    sum = clampToAlpha(sum);
            storePixels(sums, opaque, out + std::size_t(x) * 4, std::min(4, m_width - x));
        }
        ++m_next;
    }

private:
    static constexpr int reach = 6;
    static constexpr int ringRows = 16; // more than the 2 × reach rows an output row spans

    [[nodiscard]] int paddedWidth() const { return (m_width + 3) / 4 * 4; }
    [[nodiscard]] float* ringRow(int y) { return &m_ring[std::size_t(y % ringRows) * paddedWidth() * 4]; }

    int m_sourceWidth;
    int m_sourceHeight;
    int m_width;
    int m_height;
    std::array<float, reach> m_weights{};
    std::vector<float> m_line;
    std::vector<float> m_ring;
    int m_added = 0;
    int m_next = 0;
};

} // namespace ImageDecoder
