#pragma once

#include <QtGlobal>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Rows of 32-bit pixels (RGB32 or premultiplied ARGB32) as floats and back, for filters
// that work on the four channels of a pixel at once as one short vector (GCC and Clang
// vector extensions: SSE on x86, NEON on ARM, plain code elsewhere). Rows are converted a
// group of pixels at a time and sums turned back into bytes with saturating packs, so no
// step works a value at a time.
namespace PixelRows {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = qint32 __attribute__((vector_size(16)));
using Byte4 = quint8 __attribute__((vector_size(4)));

// The alpha byte of a 32-bit pixel in memory.
constexpr int alphaIndex = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;

inline Float4 load(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

// One row of 32-bit pixels as floats, four values a pixel.
inline void toFloats(const uchar* in, int width, float* out)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4, in += 16, out += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        _mm_storeu_ps(out, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)));
        _mm_storeu_ps(out + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)));
        _mm_storeu_ps(out + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)));
        _mm_storeu_ps(out + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)));
    }
#endif
    for (; x < width; ++x, in += 4, out += 4) {
        Byte4 bytes;
        std::memcpy(&bytes, in, sizeof bytes);
        store(out, __builtin_convertvector(bytes, Float4));
    }
}

// Keeps premultiplied colour at or below its alpha: ringing could push it over.
inline Float4 clampToAlpha(Float4 sum)
{
    const Float4 alpha = __builtin_shufflevector(sum, sum, alphaIndex, alphaIndex, alphaIndex, alphaIndex);
    const Int4 above = sum > alpha;
    return Float4((Int4(sum) & ~above) | (Int4(alpha) & above));
}

// Rounds four pixels of sums to whole values 0 to 255 and stores the first `count`;
// opaque pixels get alpha 255.
inline void storePixels(const Float4 (&sums)[4], bool opaque, uchar* out, int count)
{
    // Truncation rounds once a half is added; values below 0 end up at 0 in the clamp.
    const Int4 v0 = __builtin_convertvector(sums[0] + 0.5f, Int4);
    const Int4 v1 = __builtin_convertvector(sums[1] + 0.5f, Int4);
    const Int4 v2 = __builtin_convertvector(sums[2] + 0.5f, Int4);
    const Int4 v3 = __builtin_convertvector(sums[3] + 0.5f, Int4);
    uchar bytes[16];
#if defined(__SSE2__)
    // Saturating packs clamp to 0 to 255 on the way down to bytes.
    __m128i packed = _mm_packus_epi16(_mm_packs_epi32(__m128i(v0), __m128i(v1)),
                                      _mm_packs_epi32(__m128i(v2), __m128i(v3)));
    if (opaque)
        packed = _mm_or_si128(packed, _mm_set1_epi32(int(0xFFu << (alphaIndex * 8))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), packed);
#else
    const Int4 all[4] = {v0, v1, v2, v3};
    const Int4 zero = {0, 0, 0, 0};
    const Int4 max = {255, 255, 255, 255};
    for (int i = 0; i < 4; ++i) {
        Int4 v = all[i];
        const Int4 below = v < zero;
        v &= ~below;
        const Int4 over = v > max;
        v = (v & ~over) | (max & over);
        if (opaque)
            v[alphaIndex] = 255;
        const Byte4 pixel = __builtin_convertvector(v, Byte4);
        std::memcpy(bytes + i * 4, &pixel, sizeof pixel);
    }
#endif
    if (count == 4)
        std::memcpy(out, bytes, sizeof bytes);
    else
        std::memcpy(out, bytes, std::size_t(count) * 4);
}

} // namespace PixelRows
