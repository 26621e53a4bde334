#include "resampler.h"

#include "image.h"
#include "pixelrows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

// The filter runs on the four channels of a pixel at once (see PixelRows); each source
// row is converted to floats once.

namespace {

using namespace PixelRows;

// One row filtered across: each target pixel the weighted sum of its run of source pixels
// (runs padded to whole groups of four with zero weights).
void filterAcross(const float* line, const Float4* weights, const int* first, const int* count, int stride,
                  int width, float* out)
{
    for (int x = 0; x < width; ++x) {
        const Float4* w = weights + std::size_t(x) * stride;
        const float* p = line + std::size_t(first[x]) * 4;
        const int taps = (count[x] + 3) & ~3;
        // Four independent sums, so the additions do not wait on each other.
        Float4 a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (int k = 0; k < taps; k += 4, p += 16) {
            a0 += w[k] * load(p);
            a1 += w[k + 1] * load(p + 4);
            a2 += w[k + 2] * load(p + 8);
            a3 += w[k + 3] * load(p + 12);
        }
        store(out + std::size_t(x) * 4, (a0 + a1) + (a2 + a3));
    }
}

// One target row from `count` rows filtered across, weighted by `weights`, as bytes.
void filterDown(const float* const* rows, const float* weights, int count, int width, bool opaque, uchar* out)
{
    // Four pixels at a time, each with its own sum over the rows.
    for (int x = 0; x < width; x += 4) {
        const std::size_t at = std::size_t(x) * 4;
        Float4 s0 = {}, s1 = {}, s2 = {}, s3 = {};
        for (int k = 0; k < count; ++k) {
            const float* row = rows[k] + at;
            const float weight = weights[k];
            s0 += weight * load(row);
            s1 += weight * load(row + 4);
            s2 += weight * load(row + 8);
            s3 += weight * load(row + 12);
        }
        Float4 sums[4] = {s0, s1, s2, s3};
        if (!opaque)
            for (Float4& sum : sums)
                sum = clampToAlpha(sum);
        storePixels(sums, opaque, out + at, std::min(4, width - x));
    }
}

constexpr double lobes = 3.0;

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos(double x)
{
    return std::abs(x) < lobes ? sinc(x) * sinc(x / lobes) : 0.0;
}

// For every target pixel along one axis: the first source pixel it reads and the weights
// of the run that starts there (normalised to 1; edges repeat the outermost pixel). Runs
// are `stride` long, a multiple of 4, with zero weights after `count`.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights; // `stride` per target pixel
    int stride = 0;
};

Taps taps(int sourceLength, int targetLength)
{
    const double scale = double(sourceLength) / targetLength;
    const double stretch = std::max(scale, 1.0); // wider filter when shrinking
    const double support = lobes * stretch;
    Taps result;
    result.stride = (int(std::ceil(support)) * 2 + 2 + 3) / 4 * 4;
    result.first.resize(targetLength);
    result.count.resize(targetLength);
    result.weights.assign(std::size_t(targetLength) * result.stride, 0.0f);
    std::vector<double> raw(result.stride);
    for (int i = 0; i < targetLength; ++i) {
        const double centre = (i + 0.5) * scale;
        int begin = int(std::floor(centre - support));
        int end = int(std::ceil(centre + support));
        end = std::min(end, begin + result.stride);
        // Weights per source pixel index, folded onto the valid range at the edges.
        const int first = std::max(begin, 0);
        const int last = std::min(end, sourceLength) - 1;
        std::fill(raw.begin(), raw.end(), 0.0);
        double sum = 0.0;
        for (int s = begin; s < end; ++s) {
            const double w = lanczos((s + 0.5 - centre) / stretch);
            const int clamped = std::clamp(s, first, last);
            raw[clamped - first] += w;
            sum += w;
        }
        result.first[i] = first;
        result.count[i] = last - first + 1;
        float* out = &result.weights[std::size_t(i) * result.stride];
        for (int k = 0; k < result.count[i]; ++k)
            out[k] = float(raw[k] / (sum != 0.0 ? sum : 1.0));
    }
    return result;
}

// Hands out source rows as 32-bit pixels in the filter's format (RGB32 or premultiplied
// ARGB32): rows of those formats as they are, others converted a few rows at a time, so
// the source is never copied whole.
class RowSource {
public:
    RowSource(const QImage& image, QImage::Format format)
        : m_image(image)
        , m_format(format)
        , m_direct(image.format() == format)
        , m_premultiply(image.format() == QImage::Format_ARGB32 &&
                        format == QImage::Format_ARGB32_Premultiplied)
    {
        if (m_premultiply)
            m_row.resize(std::size_t(image.width()));
    }

    const uchar* row(int y)
    {
        if (m_direct)
            return m_image.constScanLine(y);
        if (m_premultiply) {
            const auto* in = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
            for (int x = 0; x < m_image.width(); ++x)
                m_row[std::size_t(x)] = qPremultiply(in[x]);
            return reinterpret_cast<const uchar*>(m_row.data());
        }
        if (m_strip.isNull() || y < m_stripStart || y >= m_stripStart + m_strip.height()) {
            constexpr int stripRows = 16;
            m_stripStart = y;
            m_strip = m_image.copy(0, y, m_image.width(), std::min(stripRows, m_image.height() - y))
                          .convertToFormat(m_format);
            if (m_strip.isNull())
                return nullptr;
        }
        return m_strip.constScanLine(y - m_stripStart);
    }

private:
    const QImage& m_image;
    QImage::Format m_format;
    bool m_direct;
    bool m_premultiply;
    std::vector<QRgb> m_row;
    QImage m_strip;
    int m_stripStart = 0;
};

} // namespace

namespace Resampler {

QImage lanczos3(const QImage& source, QSize target)
{
    if (source.isNull() || target.isEmpty())
        return {};
    const bool opaque = !source.hasAlphaChannel();
    const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    RowSource input(source, format);
    const int sourceWidth = source.width();
    const int sourceHeight = source.height();
    const int width = target.width();
    const int height = target.height();

    const Taps across = taps(sourceWidth, width);
    const Taps down = taps(sourceHeight, height);
    // The horizontal weights, each already spread over four channels.
    std::vector<Float4> acrossWeights(across.weights.size());
    for (std::size_t i = 0; i < acrossWeights.size(); ++i)
        acrossWeights[i] = Float4{} + across.weights[i];

    // One source row as floats, followed by zero pixels that the padded runs may read.
    std::vector<float> line(std::size_t(sourceWidth + across.stride) * 4, 0.0f);
    // Rows filtered across, kept while the vertical filter may still read them. Target
    // rows read source rows in increasing order, so a small ring of rows is enough. Each
    // is padded to whole groups of four pixels for the vertical pass.
    const int paddedWidth = (width + 3) / 4 * 4;
    const int ring = down.stride + 1;
    std::vector<float> rows(std::size_t(ring) * paddedWidth * 4, 0.0f);
    std::vector<int> rowOf(ring, -1);

    const auto filteredRow = [&](int y) -> const float* {
        const int slot = y % ring;
        float* out = &rows[std::size_t(slot) * paddedWidth * 4];
        if (rowOf[slot] == y)
            return out;
        const uchar* bytes = input.row(y);
        if (!bytes)
            return nullptr;
        toFloats(bytes, sourceWidth, line.data());
        filterAcross(line.data(), acrossWeights.data(), across.first.data(), across.count.data(),
                     across.stride, width, out);
        rowOf[slot] = y;
        return out;
    };

    QImage result = Image::allocatePixels(QSize(width, height), format);
    if (result.isNull())
        return {};
    std::vector<const float*> sources(std::size_t(down.stride), nullptr);
    for (int y = 0; y < height; ++y) {
        const float* w = &down.weights[std::size_t(y) * down.stride];
        const int count = down.count[y];
        for (int k = 0; k < count; ++k) {
            sources[k] = filteredRow(down.first[y] + k);
            if (!sources[k])
                return {};
        }
        filterDown(sources.data(), w, count, width, opaque, result.scanLine(y));
    }
    return result;
}

} // namespace Resampler
