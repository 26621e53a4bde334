#include "core/resampler.h"

#include <QPainter>
#include <QtTest>

namespace {

QImage noise(QSize size, QImage::Format format, quint32 seed)
{
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, format == QImage::Format_RGB32 ? (seed >> 8) | 0xFF000000u : seed);
        }
    return image;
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
};

void TestResampler::sameSizeKeepsEveryPixel()
{
    const QImage source = noise(QSize(37, 23), QImage::Format_RGB32, 1);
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
    QTest::newRow("one pixel wide") << QSize(1, 500) << QSize(1, 128) << QImage::Format_RGB32 << orange;
    QTest::newRow("enlarge") << QSize(10, 10) << QSize(37, 41) << QImage::Format_RGB32 << orange;
    // Other layouts are read a few rows at a time, never copied whole.
    QTest::newRow("24-bit") << QSize(400, 300) << QSize(171, 128) << QImage::Format_RGB888 << orange;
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
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            source.setPixel(x, y, x % 2 ? qRgba(255, 0, 0, 0) : qRgba(0, 0, 255, 255));
    const QImage result = Resampler::lanczos3(source, QSize(50, 10));
    QCOMPARE(result.format(), QImage::Format_ARGB32_Premultiplied);
    const QRgb middle = reinterpret_cast<const QRgb*>(result.constScanLine(5))[25]; // premultiplied
    QVERIFY2(qRed(middle) <= 2 && std::abs(qBlue(middle) - 128) <= 2 && std::abs(qAlpha(middle) - 128) <= 2,
             qPrintable(QColor::fromRgba(middle).name(QColor::HexArgb)));
}

void TestResampler::premultipliedColourNeverExceedsAlpha()
{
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
    QVERIFY(Resampler::lanczos3(QImage(), QSize(10, 10)).isNull());
    QVERIFY(Resampler::lanczos3(noise(QSize(4, 4), QImage::Format_RGB32, 3), QSize(0, 10)).isNull());
}

QTEST_APPLESS_MAIN(TestResampler)
#include "tst_resampler.moc"
