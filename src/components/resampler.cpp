/*
 * Resizes an image with a separable Lanczos filter of three lobes. taps builds, for one axis, each
 * target pixel's first source pixel, run length and normalised weights. lanczos3 filters source
 * rows across on demand into a small ring of float rows, then sums those rows down for each target
 * row. The output is written as bytes clamped to 0–255, with each colour capped at its alpha.
 */
#include "resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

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
    // The kernel is zero outside ±3, so each target pixel reads only a finite run of source
    // pixels.
    return std::abs(x) < lobes ? sinc(x) * sinc(x / lobes) : 0.0;
}

// For every target pixel along one axis: the first source pixel it reads and the weights
// of the run that starts there (normalised to 1; edges repeat the outermost pixel).
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights; // `stride` per target pixel
    int stride = 0;
};

Taps taps(int sourceLength, int targetLength)
{
    const double scale = double(sourceLength) / targetLength;
    // When shrinking, for example 300 pixels to 100, the scale is 3, so the kernel spreads over 3
    // source pixels per lobe and averages away detail that would alias. When enlarging, the
    // stretch stays at 1.
    const double stretch = std::max(scale, 1.0); // wider filter when shrinking
    const double support = lobes * stretch;
    Taps result;
    // The stride leaves room for the full support on both sides plus rounding: scale 3 gives
    // support 9 and stride ceil(9)*2+2 = 20.
    result.stride = int(std::ceil(support)) * 2 + 2;
    result.first.resize(targetLength);
    result.count.resize(targetLength);
    result.weights.assign(std::size_t(targetLength) * result.stride, 0.0f);
    std::vector<double> raw(result.stride);
    for (int i = 0; i < targetLength; ++i) {
        // Pixel centres are mapped between the axes: at scale 3, target pixel 0 is centred at
        // source 1.5.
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
            // Taps that fall beyond the image are folded onto its first or last pixel, so the
            // edges repeat that pixel instead of fading toward zero.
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

inline quint8 toByte(float value)
{
    // The value is rounded to the nearest integer and clamped, because the negative lobes can push
    // sums below 0 or above 255.
    return quint8(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

namespace Resampler {

QImage lanczos3(const QImage& source, QSize target)
{
    if (source.isNull() || target.isEmpty())
        return {};
    const bool opaque = !source.hasAlphaChannel();
    // Both formats use four bytes per pixel, so every loop below treats a pixel as four channels.
    const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    const QImage input = source.format() == format ? source : source.convertToFormat(format);
    const int sourceWidth = input.width();
    const int sourceHeight = input.height();
    const int width = target.width();
    const int height = target.height();

    const Taps across = taps(sourceWidth, width);
    const Taps down = taps(sourceHeight, height);

    // Rows filtered across, kept while the vertical filter may still read them. Target
    // rows read source rows in increasing order, so a small ring of rows is enough.
    const int ring = down.stride + 1;
    std::vector<std::vector<float>> rows(ring, std::vector<float>(std::size_t(width) * 4));
    std::vector<int> rowOf(ring, -1);
    std::vector<float> line(std::size_t(sourceWidth) * 4);

    const auto filteredRow = [&](int y) -> const float* {
        // A slot is chosen by the row number modulo the ring size. A slot that already holds row y
        // is returned without filtering it again.
        const int slot = y % ring;
        if (rowOf[slot] == y)
            return rows[slot].data();
        const uchar* bytes = input.constScanLine(y);
        for (int i = 0; i < sourceWidth * 4; ++i)
            line[i] = bytes[i];
        float* out = rows[slot].data();
        for (int x = 0; x < width; ++x) {
            const float* w = &across.weights[std::size_t(x) * across.stride];
            const float* p = &line[std::size_t(across.first[x]) * 4];
            float b = 0, g = 0, r = 0, a = 0;
            for (int k = 0; k < across.count[x]; ++k, p += 4) {
                b += w[k] * p[0];
                g += w[k] * p[1];
                r += w[k] * p[2];
                a += w[k] * p[3];
            }
            out[x * 4 + 0] = b;
            out[x * 4 + 1] = g;
            out[x * 4 + 2] = r;
            out[x * 4 + 3] = a;
        }
        rowOf[slot] = y;
        return out;
    };

    QImage result(width, height, format);
    if (result.isNull())
        return {};
    std::vector<const float*> sources(down.stride);
    std::vector<float> sum(std::size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        const float* w = &down.weights[std::size_t(y) * down.stride];
        const int count = down.count[y];
        for (int k = 0; k < count; ++k)
            sources[k] = filteredRow(down.first[y] + k);
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int k = 0; k < count; ++k) {
            const float weight = w[k];
            const float* row = sources[k];
            for (int i = 0; i < width * 4; ++i)
                sum[i] += weight * row[i];
        }
        uchar* out = result.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // An image without alpha is written fully opaque, so the cap below never changes its
            // colour.
            const quint8 alpha = opaque ? 255 : toByte(sum[x * 4 + 3]);
            // Premultiplied colour never exceeds its alpha; ringing could push it over.
            out[x * 4 + 0] = std::min(toByte(sum[x * 4 + 0]), alpha);
            out[x * 4 + 1] = std::min(toByte(sum[x * 4 + 1]), alpha);
            out[x * 4 + 2] = std::min(toByte(sum[x * 4 + 2]), alpha);
            out[x * 4 + 3] = alpha;
        }
    }
    return result;
}

} // namespace Resampler
