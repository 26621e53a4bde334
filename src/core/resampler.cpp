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
                  int begin, int end, float* out)
{
    for (int x = begin; x < end; ++x) {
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

// Mirrored runs of 2 × `Half` weights, each `step` source pixels after the one before:
// each weight is applied once, to the sum of the two pixels it weighs. `Half` known here
// keeps the weights in registers.
template <int Half>
void filterAcrossMirrored(const float* p, const Float4* weights, int step, int begin, int end, float* out)
{
    Float4 w[Half];
    for (int k = 0; k < Half; ++k)
        w[k] = weights[k];
    for (int x = begin; x < end; ++x, p += std::size_t(step) * 4) {
        const float* q = p + (2 * Half - 1) * 4;
        Float4 a0 = {}, a1 = {};
        for (int k = 0; k + 1 < Half; k += 2) {
            a0 += w[k] * (load(p + k * 4) + load(q - k * 4));
            a1 += w[k + 1] * (load(p + k * 4 + 4) + load(q - k * 4 - 4));
        }
        if constexpr (Half % 2 != 0)
            a0 += w[Half - 1] * (load(p + (Half - 1) * 4) + load(q - (Half - 1) * 4));
        store(out + std::size_t(x) * 4, a0 + a1);
    }
}

// The same for a stretch of target pixels whose runs are alike: `count` weights, the same
// for each, and each run `step` source pixels after the one before, as with a whole scale
// away from the edges.
void filterAcrossAlike(const float* line, const Float4* w, int count, int first, int step, int begin, int end,
                       float* out)
{
    const float* p = line + std::size_t(first) * 4;
    // Weights that read the same from both ends (a filter centred between two source
    // pixels, as when halving) are applied once to the sum of the two pixels they weigh.
    bool mirrored = count % 2 == 0;
    for (int k = 0; mirrored && k < count / 2; ++k)
        mirrored = Int4(w[k] == w[count - 1 - k])[0] != 0;
    if (mirrored && count == 12) {
        filterAcrossMirrored<6>(p, w, step, begin, end, out);
        return;
    }
    for (int x = begin; x < end; ++x, p += std::size_t(step) * 4) {
        Float4 a0 = {}, a1 = {};
        int k = 0;
        for (; k + 2 <= count; k += 2) {
            a0 += w[k] * load(p + k * 4);
            a1 += w[k + 1] * load(p + k * 4 + 4);
        }
        if (k < count)
            a0 += w[k] * load(p + k * 4);
        store(out + std::size_t(x) * 4, a0 + a1);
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

Lanczos3Rows::Taps Lanczos3Rows::taps(int sourceLength, int targetLength, double scale)
{
    const double stretch = std::max(scale, 1.0); // wider filter when shrinking
    const double support = lobes * stretch;
    // The most source pixels a run can span; runs are then stored as long as the longest
    // one, rounded up to whole groups of four.
    const int span = int(std::ceil(support)) * 2 + 2;
    Taps result;
    result.first.resize(targetLength);
    result.count.resize(targetLength);
    // Runs are first stored `span` long, then packed `stride` long.
    result.weights.assign(std::size_t(targetLength) * span, 0.0f);
    std::vector<double> raw(std::size_t(span), 0.0);
    // The last run that reached no edge: a run at the same distance from its centre has the
    // same weights (at a whole scale, every run away from the edges), which are copied.
    int alikeOf = -1;
    double alikeOffset = 0.0;
    for (int i = 0; i < targetLength; ++i) {
        const double centre = (i + 0.5) * scale;
        const int begin = int(std::floor(centre - support));
        const int end = std::min(int(std::ceil(centre + support)), begin + span);
        // Weights per source pixel index, folded onto the valid range at the edges.
        const int first = std::clamp(begin, 0, sourceLength - 1);
        const int last = std::clamp(end - 1, first, sourceLength - 1);
        float* weights = &result.weights[std::size_t(i) * span];
        const bool inside = first == begin && last == end - 1;
        if (inside && alikeOf >= 0 && centre - begin == alikeOffset && result.count[alikeOf] == end - begin) {
            std::copy_n(&result.weights[std::size_t(alikeOf) * span], end - begin, weights);
        } else {
            std::fill(raw.begin(), raw.end(), 0.0);
            double sum = 0.0;
            for (int s = begin; s < end; ++s) {
                const double w = lanczos((s + 0.5 - centre) / stretch);
                raw[std::size_t(std::clamp(s, first, last) - first)] += w;
                sum += w;
            }
            for (int k = 0; k <= last - first; ++k)
                weights[k] = float(raw[std::size_t(k)] / (sum != 0.0 ? sum : 1.0));
        }
        if (inside) {
            alikeOf = i;
            alikeOffset = centre - begin;
        }
        result.first[i] = first;
        result.count[i] = last - first + 1;
        result.stride = std::max(result.stride, result.count[i]);
    }
    result.stride = (result.stride + 3) / 4 * 4;
    std::vector<float> packed(std::size_t(targetLength) * result.stride, 0.0f);
    for (int i = 0; i < targetLength; ++i)
        std::copy_n(&result.weights[std::size_t(i) * span], result.count[i],
                    &packed[std::size_t(i) * result.stride]);
    result.weights = std::move(packed);

    // The stretch of pixels around the middle whose runs are alike: the same weights, each
    // run `step` pixels after the one before.
    const int middle = targetLength / 2;
    if (middle + 1 >= targetLength)
        return result;
    const int step = result.first[middle + 1] - result.first[middle];
    const auto alike = [&](int i) {
        return result.count[i] == result.count[middle] &&
               result.first[i] - result.first[middle] == (i - middle) * step &&
               std::equal(&result.weights[std::size_t(i) * result.stride],
                          &result.weights[std::size_t(i + 1) * result.stride],
                          &result.weights[std::size_t(middle) * result.stride]);
    };
    int begin = middle;
    int end = middle + 1;
    while (begin > 0 && alike(begin - 1))
        --begin;
    while (end < targetLength && alike(end))
        ++end;
    if (end - begin >= 16) { // worth its own pass
        result.alikeBegin = begin;
        result.alikeEnd = end;
        result.step = step;
    }
    return result;
}

Lanczos3Rows::Lanczos3Rows(QSize source, QSize target, QSizeF scale)
    : m_sourceWidth(source.width())
    , m_width(target.width())
    , m_height(target.height())
    , m_paddedWidth((target.width() + 3) / 4 * 4)
    , m_across(taps(source.width(), target.width(), scale.width()))
    , m_down(taps(source.height(), target.height(), scale.height()))
    , m_acrossWeights(m_across.weights.size())
    , m_line(std::size_t(source.width() + m_across.stride) * 4, 0.0f)
    // Target rows read source rows in increasing order, so the rows of the longest run
    // and the one going in are all that is ever kept.
    , m_ringRows(m_down.stride + 1)
    , m_sources(std::size_t(m_down.stride))
{
    for (std::size_t i = 0; i < m_acrossWeights.size(); ++i)
        m_acrossWeights[i] = Float4{} + m_across.weights[i];
    m_ring.assign(std::size_t(m_ringRows) * m_paddedWidth * 4, 0.0f);
}

float* Lanczos3Rows::ringRow(int y)
{
    return &m_ring[std::size_t(y % m_ringRows) * m_paddedWidth * 4];
}

void Lanczos3Rows::add(const uchar* row)
{
    toFloats(row, m_sourceWidth, m_line.data());
    const Taps& t = m_across;
    float* out = ringRow(m_added);
    filterAcross(m_line.data(), m_acrossWeights.data(), t.first.data(), t.count.data(), t.stride, 0,
                 t.alikeBegin, out);
    if (t.alikeEnd > t.alikeBegin)
        filterAcrossAlike(m_line.data(), &m_acrossWeights[std::size_t(t.alikeBegin) * t.stride],
                          t.count[t.alikeBegin], t.first[t.alikeBegin], t.step, t.alikeBegin, t.alikeEnd,
                          out);
    filterAcross(m_line.data(), m_acrossWeights.data(), t.first.data(), t.count.data(), t.stride,
                 std::max(t.alikeBegin, t.alikeEnd), m_width, out);
    ++m_added;
}

bool Lanczos3Rows::ready() const
{
    return m_next < m_height && m_added >= m_down.first[m_next] + m_down.count[m_next];
}

void Lanczos3Rows::take(uchar* out, bool opaque)
{
    const int count = m_down.count[m_next];
    for (int k = 0; k < count; ++k)
        m_sources[std::size_t(k)] = ringRow(m_down.first[m_next] + k);
    filterDown(m_sources.data(), &m_down.weights[std::size_t(m_next) * m_down.stride], count, m_width, opaque,
               out);
    ++m_next;
}

QImage lanczos3(const QImage& source, QSize target)
{
    if (source.isNull() || target.isEmpty())
        return {};
    const bool opaque = !source.hasAlphaChannel();
    const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    QImage result = Image::allocatePixels(target, format);
    if (result.isNull())
        return {};
    RowSource input(source, format);
    Lanczos3Rows filter(
        source.size(), target,
        QSizeF(double(source.width()) / target.width(), double(source.height()) / target.height()));
    for (int y = 0, next = 0; y < target.height(); ++y) {
        while (!filter.ready()) {
            const uchar* row = input.row(next++);
            if (!row)
                return {};
            filter.add(row);
        }
        filter.take(result.scanLine(y), opaque);
    }
    return result;
}

} // namespace Resampler
