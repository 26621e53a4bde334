/*
 * Tests the Lanczos-3 resampler, both the whole-image Resampler::lanczos3 and the row-fed
 * Lanczos3Rows, which streamed drives. Results are compared with plainLanczos3, a slow
 * double-precision reference built from weight lists for each axis. noise fills images with pixels
 * derived from a seed so that every run repeats, and largestDifference reports the worst channel
 * gap and where it falls. The remaining tests check properties that need no reference: an
 * unchanged image at the same size, flat colours staying flat in several pixel formats, straight
 * alpha premultiplied before averaging, colour never above alpha, and null results when there is
 * nothing to draw.
 */
#include "core/resampler.h"
#include "support/testprogram.h"

#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

QImage noise(QSize size, QImage::Format format, quint32 seed)
{
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // The seed advances by a multiply-and-add that wraps modulo 2^32 as a quint32, so the
            // same seed always yields the same image.
            seed = seed * 1664525u + 1013904223u;
            // For RGB32 the top byte is forced to 0xFF (opaque) and the low 24 bits come from the
            // seed's upper bits; other formats store the whole word.
            image.setPixel(x, y, format == QImage::Format_RGB32 ? (seed >> 8) | 0xFF000000u : seed);
        }
    return image;
}

// Lanczos-3 the plain way, in doubles, one target pixel at a time: each target pixel
// covers `scale` source pixels, its filter widened by the scale when shrinking, its
// weights normalised, edge pixels repeated. Premultiplied pixels in, premultiplied out.
QImage plainLanczos3(const QImage& source, QSize target, QSizeF scale)
{
    const auto kernel = [](double x) {
        const auto sinc = [](double v) {
            // The normalised sinc, sin(πv)/(πv), takes its limit of 1 at zero; the kernel
            // multiplies it by the window sinc(x/3) and is zero from |x| = 3 on.
            return v == 0.0 ? 1.0 : std::sin(std::numbers::pi * v) / (std::numbers::pi * v);
        };
        return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
    };
    // weights[i] lists (source index, weight) for target index i along one axis.
    const auto axis = [&](int sourceLength, int targetLength, double s) {
        auto weights = std::vector<std::vector<std::pair<int, double>>>(std::size_t(targetLength));
        // When shrinking, s > 1 widens the kernel to reach 3·s source pixels on each side; when
        // enlarging, stretch stays 1.
        const double stretch = std::max(s, 1.0);
        for (int i = 0; i < targetLength; ++i) {
            // This is the target pixel's centre in source coordinates; at scale 2, target pixel 0
            // centres at 1.0, on the border between source pixels 0 and 1.
            const double centre = (i + 0.5) * s;
            double sum = 0.0;
            // j covers every source pixel that could fall inside the window. Indices outside the
            // image are clamped below, so edge pixels are counted again once for each index past
            // the edge.
            for (int j = int(std::floor(centre - 3 * stretch)); j <= int(std::ceil(centre + 3 * stretch));
                 ++j) {
                // j + 0.5 is the centre of source pixel j; for example, with centre 1.0 and
                // stretch 2, j = 0 gives the kernel x = -0.25.
                const double w = kernel((j + 0.5 - centre) / stretch);
                weights[std::size_t(i)].emplace_back(std::clamp(j, 0, sourceLength - 1), w);
                sum += w;
            }
            // Dividing by the sum makes each list of weights add up to one, so a flat image stays
            // flat even where the window is cut short or clamped.
            for (auto& [index, w] : weights[std::size_t(i)])
                w /= sum;
        }
        return weights;
    };
    // Working in premultiplied pixels means transparent sources add no colour to the sums.
    const QImage pixels = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto across = axis(source.width(), target.width(), scale.width());
    const auto down = axis(source.height(), target.height(), scale.height());
    QImage result(target, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            double sum[4] = {};
            // The filter is separable, so each output pixel sums every source pixel weighted by
            // its row weight times its column weight.
            for (const auto& [sy, wy] : down[std::size_t(y)])
                for (const auto& [sx, wx] : across[std::size_t(x)]) {
                    const QRgb p = pixels.pixel(sx, sy);
                    const double w = wx * wy;
                    sum[0] += w * qRed(p);
                    sum[1] += w * qGreen(p);
                    sum[2] += w * qBlue(p);
                    sum[3] += w * qAlpha(p);
                }
            int v[4];
            for (int c = 0; c < 4; ++c)
                v[c] = std::clamp(int(std::lround(sum[c])), 0, 255);
            // Capping each colour at alpha keeps the pixel a valid premultiplied value after
            // ringing.
            result.setPixel(x, y,
                            qRgba(std::min(v[0], v[3]), std::min(v[1], v[3]), std::min(v[2], v[3]), v[3]));
        }
    return result;
}

// The filter fed a row at a time, as a decoder feeds it.
QImage streamed(const QImage& source, QSize target, QSizeF scale)
{
    const QImage pixels = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The filter is told the source size, the target size and the scale, and is then fed the
    // source one scan line at a time.
    Resampler::Lanczos3Rows filter(source.size(), target, scale);
    QImage result(target, QImage::Format_ARGB32_Premultiplied);
    int y = 0;
    for (int row = 0; row < source.height(); ++row) {
        filter.add(pixels.constScanLine(row));
        // After each added row, the inner loop takes every target row that is ready, which may be
        // none or several, and y counts the rows produced.
        for (; filter.ready(); ++y)
            filter.take(result.scanLine(y), false);
    }
    // Anything other than exactly target.height() rows gives a null image, which then fails the
    // size comparison in the test.
    return y == target.height() ? result : QImage();
}

// Both images are taken to be the same size; `where` is written only when some channel differs, so
// the caller sets its starting value.
int largestDifference(const QImage& a, const QImage& b, QPoint* where)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (d > largest) {
                largest = d;
                *where = QPoint(x, y);
            }
        }
    return largest;
}

} // namespace

class TestResampler : public QObject {
    Q_OBJECT
private slots:
    void sameSizeKeepsEveryPixel();
    void flatColourStaysFlat_data();
    void flatColourStaysFlat();
    void straightAlphaIsPremultipliedFirst();
    void premultipliedColourNeverExceedsAlpha();
    void nothingToDraw();
    void matchesThePlainFilter_data();
    void matchesThePlainFilter();
};

void TestResampler::sameSizeKeepsEveryPixel()
{
    const QImage source = noise(QSize(37, 23), QImage::Format_RGB32, 1);
    // At the same size every weight falls on an integer offset, where the kernel is 1 at zero and
    // 0 elsewhere, so every pixel must come out unchanged.
    QCOMPARE(Resampler::lanczos3(source, source.size()), source);
}

void TestResampler::flatColourStaysFlat_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QColor>("colour");
    const QColor orange(200, 120, 60);
    QTest::newRow("shrink 3:1") << QSize(300, 90) << QSize(100, 30) << QImage::Format_RGB32 << orange;
    QTest::newRow("shrink by a fraction")
        << QSize(400, 300) << QSize(171, 128) << QImage::Format_RGB32 << orange;
    // With a source one pixel wide, every horizontal index clamps to column 0.
    QTest::newRow("one pixel wide") << QSize(1, 500) << QSize(1, 128) << QImage::Format_RGB32 << orange;
    QTest::newRow("enlarge") << QSize(10, 10) << QSize(37, 41) << QImage::Format_RGB32 << orange;
    // Other layouts are read a few rows at a time, never copied whole.
    QTest::newRow("24-bit") << QSize(400, 300) << QSize(171, 128) << QImage::Format_RGB888 << orange;
    // A grey image holds a single channel, so its colour needs equal components for an exact
    // comparison.
    QTest::newRow("grey") << QSize(400, 300) << QSize(171, 128) << QImage::Format_Grayscale8
                          << QColor(90, 90, 90);
    QTest::newRow("straight alpha") << QSize(400, 300) << QSize(171, 128) << QImage::Format_ARGB32
                                    << QColor(200, 120, 60, 255);
    QTest::newRow("a size not a multiple of four")
        << QSize(403, 301) << QSize(173, 129) << QImage::Format_RGB32 << orange;
}

void TestResampler::flatColourStaysFlat()
{
    // Edges and weights that do not add up to one show as a tint or a dark border.
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(QImage::Format, format);
    QFETCH(QColor, colour);
    QImage source(from, format);
    source.fill(colour);
    const QImage result = Resampler::lanczos3(source, to);
    // Beyond the size, every pixel is compared; a wrong edge or weights that do not sum to one
    // would change the colour near the borders.
    QCOMPARE(result.size(), to);
    for (int y = 0; y < to.height(); ++y)
        for (int x = 0; x < to.width(); ++x)
            QCOMPARE(QColor(result.pixel(x, y)), colour);
}

void TestResampler::straightAlphaIsPremultipliedFirst()
{
    // Transparent pixels weigh nothing: averaged with an opaque neighbour, the colour they
    // store must not bleed in.
    QImage source(200, 40, QImage::Format_ARGB32);
    // Odd columns are fully transparent red and even columns opaque blue. After premultiplying,
    // red adds nothing, so a 4:1 shrink gives about 128 for both blue and alpha.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            source.setPixel(x, y, x % 2 ? qRgba(255, 0, 0, 0) : qRgba(0, 0, 255, 255));
    const QImage result = Resampler::lanczos3(source, QSize(50, 10));
    QCOMPARE(result.format(), QImage::Format_ARGB32_Premultiplied);
    // The stored word is read directly from the scan line, so the check sees the premultiplied
    // channels themselves.
    const QRgb middle = reinterpret_cast<const QRgb*>(result.constScanLine(5))[25]; // premultiplied
    QVERIFY2(qRed(middle) <= 2 && std::abs(qBlue(middle) - 128) <= 2 && std::abs(qAlpha(middle) - 128) <= 2,
             qPrintable(QColor::fromRgba(middle).name(QColor::HexArgb)));
}

void TestResampler::premultipliedColourNeverExceedsAlpha()
{
    // Shrinking random pixels from 300×200 to 97×61 makes ringing likely, which is where colour
    // could exceed alpha.
    const QImage source = noise(QSize(300, 200), QImage::Format_ARGB32_Premultiplied, 7);
    const QImage result = Resampler::lanczos3(source, QSize(97, 61));
    QCOMPARE(result.format(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            const QRgb raw = reinterpret_cast<const QRgb*>(result.constScanLine(y))[x];
            QVERIFY(qRed(raw) <= qAlpha(raw) && qGreen(raw) <= qAlpha(raw) && qBlue(raw) <= qAlpha(raw));
        }
}

void TestResampler::nothingToDraw()
{
    // A null source and a target with a zero side each give a null image.
    QVERIFY(Resampler::lanczos3(QImage(), QSize(10, 10)).isNull());
    QVERIFY(Resampler::lanczos3(noise(QSize(4, 4), QImage::Format_RGB32, 3), QSize(0, 10)).isNull());
}

// Whole pictures and pictures fed a row at a time, at the scales the app meets (halving
// as the decoders do, whole and fractional reductions, enlarging), agree with the filter
// computed the plain way to within rounding.
void TestResampler::matchesThePlainFilter_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QSizeF>("scale"); // empty: the whole source over the whole target
    QTest::addColumn<bool>("rowByRow");
    QTest::newRow("halved") << QSize(96, 64) << QSize(48, 32) << QSizeF() << false;
    // Rows filtered a row at a time pass their scale explicitly, because Lanczos3Rows takes it as
    // an argument.
    QTest::newRow("halved a row at a time") << QSize(96, 64) << QSize(48, 32) << QSizeF(2, 2) << true;
    // The last target pixels reach half a pixel past the edge, which repeats.
    QTest::newRow("odd size halved a row at a time")
        << QSize(95, 63) << QSize(48, 32) << QSizeF(2, 2) << true;
    QTest::newRow("a third") << QSize(150, 90) << QSize(50, 30) << QSizeF() << false;
    QTest::newRow("by a fraction") << QSize(150, 117) << QSize(128, 100) << QSizeF() << false;
    QTest::newRow("by a fraction a row at a time")
        << QSize(150, 117) << QSize(128, 100) << QSizeF(150.0 / 128, 117.0 / 100) << true;
    QTest::newRow("enlarged") << QSize(20, 15) << QSize(53, 41) << QSizeF() << false;
}

void TestResampler::matchesThePlainFilter()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(QSizeF, scale);
    QFETCH(bool, rowByRow);
    const QImage source = noise(from, QImage::Format_ARGB32_Premultiplied, 11);
    // An empty scale becomes the ratio of source to target; for example, 150×117 to 128×100 gives
    // 1.171875 × 1.17.
    const QSizeF used = scale.isEmpty()
                            ? QSizeF(double(from.width()) / to.width(), double(from.height()) / to.height())
                            : scale;
    // Rows not fed a row at a time give lanczos3 only the target size, so there `used` drives only
    // the reference.
    const QImage result = rowByRow ? streamed(source, to, used) : Resampler::lanczos3(source, to);
    QCOMPARE(result.size(), to);
    QPoint where;
    const int difference = largestDifference(result, plainLanczos3(source, to, used), &where);
    // A gap of one level lets the two computations round differently at a few pixels.
    QVERIFY2(difference <= 1,
             qPrintable(QStringLiteral("%1 apart at %2,%3").arg(difference).arg(where.x()).arg(where.y())));
}

LUMIVEX_TEST_APPLESS_MAIN(TestResampler)
#include "tst_resampler.moc"
