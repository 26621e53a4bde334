#include "components/resampler.h"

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
    QTest::newRow("shrink 3:1") << QSize(300, 90) << QSize(100, 30);
    QTest::newRow("shrink by a fraction") << QSize(400, 300) << QSize(171, 128);
    QTest::newRow("one pixel wide") << QSize(1, 500) << QSize(1, 128);
    QTest::newRow("enlarge") << QSize(10, 10) << QSize(37, 41);
}

void TestResampler::flatColourStaysFlat()
{
    // Edges and weights that do not add up to one show as a tint or a dark border.
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QImage source(from, QImage::Format_RGB32);
    source.fill(QColor(200, 120, 60));
    const QImage result = Resampler::lanczos3(source, to);
    QCOMPARE(result.size(), to);
    for (int y = 0; y < to.height(); ++y)
        for (int x = 0; x < to.width(); ++x)
            QCOMPARE(QColor(result.pixel(x, y)), QColor(200, 120, 60));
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
