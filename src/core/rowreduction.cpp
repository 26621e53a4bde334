/*
 * Shrinks rows of 32-bit pixels by averaging: reducedCopy feeds a whole picture's rows through a
 * BlockAverager, and halveRows averages 2 × 2 blocks of two rows, four output pixels at a time
 * with SSE2 and one at a time for what remains.
 */
#include "rowreduction.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ImageDecoder {

QImage reducedCopy(const QImage& full, int divisor)
{
    QImage reduced = Image::allocatePixels(
        QSize(divideRoundingUp(full.width(), divisor), divideRoundingUp(full.height(), divisor)),
        full.format());
    if (reduced.isNull())
        return {};
    BlockAverager averager(full.width(), divisor);
    for (int y = 0; y < full.height(); ++y) {
        averager.add(full.constScanLine(y));
        // A bottom block may be short: height 10 with divisor 4 flushes after rows 3, 7 and 9, the
        // last into target row 9 / 4 = 2 from just two rows.
        if (averager.rows() == divisor || y + 1 == full.height())
            averager.flush(reduced.scanLine(y / divisor));
    }
    return reduced;
}

void halveRows(const uchar* a, const uchar* b, int width, uchar* out)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    const auto pairSums = [&](const uchar* p, const uchar* q) { // two output pixels' sums
        const __m128i rowP = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i rowQ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(rowP, zero), _mm_unpacklo_epi8(rowQ, zero));
        const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(rowP, zero), _mm_unpackhi_epi8(rowQ, zero));
        return _mm_unpacklo_epi64(_mm_add_epi16(low, _mm_srli_si128(low, 8)),
                                  _mm_add_epi16(high, _mm_srli_si128(high, 8)));
    };
    for (; x + 4 <= width / 2; x += 4) {
        // Adding 2 before dividing by 4 rounds to nearest: 10 + 11 + 12 + 13 = 46 gives (46 + 2)
        // >> 2 = 12.
        const __m128i first = _mm_srli_epi16(_mm_add_epi16(pairSums(a + x * 8, b + x * 8), two), 2);
        const __m128i second =
            _mm_srli_epi16(_mm_add_epi16(pairSums(a + x * 8 + 16, b + x * 8 + 16), two), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), _mm_packus_epi16(first, second));
    }
#endif
    for (; x < (width + 1) / 2; ++x) {
        // An odd width's last column has no pixel to its right, so its own pixel counts twice.
        const int right = 2 * x + 1 < width ? 4 : 0;
        const uchar* p = a + x * 8;
        const uchar* q = b + x * 8;
        for (int c = 0; c < 4; ++c)
            out[x * 4 + c] = uchar((p[c] + p[c + right] + q[c] + q[c + right] + 2) >> 2);
    }
}

} // namespace ImageDecoder
