/*
 * Checks the upload preparation functions. ImagePreparation::resized redraws a picture to a target
 * height in points unless it is already lower, and ImagePreparation::jpegUploadData encodes a
 * JPEG- or PNG-sourced picture as JPEG bytes, or gives nothing. Helpers build flat pictures of a
 * size in points at a pixel scale, recognise JPEG bytes, and forge EXIF-oriented JPEGs. The tests
 * cover sizes and scales, quality and chroma subsampling read back through libjpeg-turbo,
 * orientation, transparency flattened onto black, Image equality, a large decode and the JPEG side
 * limit.
 */
#include "components/imagepreparation.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <turbojpeg.h>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtTest>

namespace {

// A picture `points` in size at `scale` pixels per point, opaque unless asked.
Image photo(QSizeF points, qreal scale = 1.0, QImage::Format format = QImage::Format_RGB32)
{
    // Pixels are points times scale, rounded, and the device pixel ratio carries the scale, so
    // Image measures the points again: 900 x 1279.5 at scale 2 is 1800 x 2559 pixels.
    QImage pixels(qRound(points.width() * scale), qRound(points.height() * scale), format);
    // One colour throughout; even with an alpha format the picture is fully opaque.
    pixels.fill(QColor(200, 120, 60));
    pixels.setDevicePixelRatio(scale);
    return Image(pixels);
}

bool isJpeg(const QByteArray& bytes)
{
    // A JPEG file opens with these bytes, so this tells JPEG output from PNG output.
    return bytes.startsWith("\xFF\xD8\xFF");
}

QByteArray formatOf(const QByteArray& bytes)
{
    // The buffer has no file name, so the reader names the format from the bytes alone.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).format();
}

// A JPEG of `size` pixels carrying an EXIF orientation tag: a red band along the top
// edge of the stored pixels.
QByteArray jpegWithOrientation(QSize size, quint16 orientation)
{
    // The band is the top quarter of the stored rows, 10 of 40 for an 80 x 40 picture, so turning
    // the picture moves it to a known edge.
    QImage pixels(size, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    QPainter(&pixels).fillRect(0, 0, size.width(), size.height() / 4, Qt::red);
    // Quality 95 keeps red and blue far enough apart for the threshold checks.
    return PictureFiles::withExifOrientation(PictureFiles::encoded(pixels, "jpeg", 95), orientation);
}

// What an upload shows: the JPEG decoded.
QImage uploaded(const QByteArray& jpeg)
{
    // Converted to RGB32, so pixel reads give plain opaque colours.
    return QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Slots are declared here and defined below; each _data slot feeds rows to the slot of the same
// name.
class TestImagePreparation : public QObject {
    Q_OBJECT
private slots:
    void lowerThanTargetIsTheSameImage_data();
    void lowerThanTargetIsTheSameImage();
    void redrawnToTargetHeight_data();
    void redrawnToTargetHeight();
    void resizedPixelsFollowTheScale();
    void jpegOut_data();
    void jpegOut();
    void qualityReachesTheEncoder();
    void chromaResolution_data();
    void chromaResolution();
    void unencodableImageGivesNothing_data();
    void unencodableImageGivesNothing();
    void exifOrientationIsApplied();
    void imagesAreEqualOnlyWhenIdentical();
    void largeCameraPhotoLoads();
    void transparencyGoesOntoBlack_data();
    void transparencyGoesOntoBlack();
    void jpegSideLimit_data();
    void jpegSideLimit();
};

void TestImagePreparation::lowerThanTargetIsTheSameImage_data()
{
    QTest::addColumn<QSizeF>("points");
    QTest::addColumn<qreal>("scale");
    // Half a point under 1280, so it stays as it is.
    QTest::newRow("1279.5 points high") << QSizeF(900, 1279.5) << 2.0;
    // 3000 x 2000 pixels at scale 2: the height that counts is 1000 points, not 2000 pixels.
    QTest::newRow("2000 pixels at scale 2 is 1000 points") << QSizeF(1500, 1000) << 2.0;
    QTest::newRow("small photo") << QSizeF(300, 300) << 1.0;
    // 1000 x 639 pixels at scale 0.5 measure 1278 points, so this one stays as well.
    QTest::newRow("held reduced, 1278 points high") << QSizeF(2000, 1278) << 0.5;
}

void TestImagePreparation::lowerThanTargetIsTheSameImage()
{
    QFETCH(QSizeF, points);
    QFETCH(qreal, scale);
    const Image source = photo(points, scale);
    QCOMPARE(source.size(), points);
    // Target of 1280 points at scale 1; a source lower than that comes back as the very same
    // Image.
    const Image result = ImagePreparation::resized(source, 1280, 1);
    // Equality holds only for the same image, so this shows that nothing was redrawn.
    QVERIFY(result == source);
    QCOMPARE(result.scale(), scale);
    QCOMPARE(result.pixelSize(), source.pixelSize());
}

void TestImagePreparation::redrawnToTargetHeight_data()
{
    QTest::addColumn<QSizeF>("points");
    QTest::addColumn<qreal>("sourceScale");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QSizeF>("expectedPoints");
    QTest::addColumn<QSize>("expectedPixels");
    QTest::addColumn<qreal>("expectedScale");
    QTest::newRow("exactly 1280 is redrawn")
        << QSizeF(960, 1280) << 1.0 << 1.0 << QSizeF(960, 1280) << QSize(960, 1280) << 1.0;
    QTest::newRow("exactly 1280 at scale 2 becomes scale 1")
        << QSizeF(960, 1280) << 2.0 << 1.0 << QSizeF(960, 1280) << QSize(960, 1280) << 1.0;
    // Width keeps the ratio: 4000 × 1280 / 3000 = 1706.67 points, rounded to 1707 pixels.
    QTest::newRow("4000 x 3000") << QSizeF(4000, 3000) << 1.0 << 1.0 << QSizeF(1706.6666666666667, 1280)
                                 << QSize(1707, 1280) << 1.0;
    QTest::newRow("1080 x 1920") << QSizeF(1080, 1920) << 1.0 << 1.0 << QSizeF(720, 1280) << QSize(720, 1280)
                                 << 1.0;
    QTest::newRow("panorama width is not limited")
        << QSizeF(20000, 1300) << 1.0 << 1.0 << QSizeF(19692.307692307695, 1280) << QSize(19693, 1280) << 1.0;
    // 3900 x 2600 pixels at scale 2 are 1950 x 1300 points; 1300 points go to 1280, so the width
    // becomes 1920.
    QTest::newRow("points, not pixels: 2600 pixels at scale 2")
        << QSizeF(1950, 1300) << 2.0 << 1.0 << QSizeF(1920, 1280) << QSize(1920, 1280) << 1.0;
    // At scale 2 the canvas has twice the pixels of its 960 x 1280 points.
    QTest::newRow("scale 2 doubles the pixels")
        << QSizeF(1500, 2000) << 1.0 << 2.0 << QSizeF(960, 1280) << QSize(1920, 2560) << 2.0;
    // A scale of 0 or less uses the source's: 960 x 1280 points at scale 3 is 2880 x 3840 pixels.
    QTest::newRow("scale 0 takes the source's")
        << QSizeF(1500, 2000) << 3.0 << 0.0 << QSizeF(960, 1280) << QSize(2880, 3840) << 3.0;
    QTest::newRow("negative scale takes the source's")
        << QSizeF(1500, 2000) << 2.0 << -1.0 << QSizeF(960, 1280) << QSize(1920, 2560) << 2.0;
    // A photo held reduced measures its full size: the canvas follows its points.
    QTest::newRow("held at half its size")
        << QSizeF(4000, 3000) << 0.5 << 1.0 << QSizeF(1706.6666666666667, 1280) << QSize(1707, 1280) << 1.0;
    // The quarter scale is kept: 1706.67 × 0.25 = 426.67, rounded to 427, and 1280 × 0.25 = 320.
    QTest::newRow("held at a quarter, scale 0 takes a quarter")
        << QSizeF(8000, 6000) << 0.25 << 0.0 << QSizeF(1706.6666666666667, 1280) << QSize(427, 320) << 0.25;
}

void TestImagePreparation::redrawnToTargetHeight()
{
    QFETCH(QSizeF, points);
    QFETCH(qreal, sourceScale);
    QFETCH(qreal, scale);
    QFETCH(QSizeF, expectedPoints);
    QFETCH(QSize, expectedPixels);
    QFETCH(qreal, expectedScale);
    const Image source = photo(points, sourceScale);
    const Image result = ImagePreparation::resized(source, 1280, scale);
    // A redrawn result is a different Image, even in the exactly-1280 rows.
    QVERIFY(result != source);
    QCOMPARE(result.size().height(), 1280.0);
    QCOMPARE(result.size().width(), expectedPoints.width());
    QCOMPARE(result.pixelSize(), expectedPixels);
    QCOMPARE(result.scale(), expectedScale);
    // The source is left as it was.
    QCOMPARE(source.size(), points);
}

void TestImagePreparation::resizedPixelsFollowTheScale()
{
    // The whole source lands in the canvas: left half black, right half white.
    QImage pixels(400, 200, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    QPainter(&pixels).fillRect(0, 0, 200, 200, Qt::black);
    // Target of 100: 400 x 200 halves to 200 x 100, so the black half spans x 0 to 99.
    const Image result = ImagePreparation::resized(Image(pixels), 100, 1);
    const QImage out = result.toQImage();
    QCOMPARE(out.size(), QSize(200, 100));
    // Samples well inside each half, away from the smoothed border at x 100.
    QCOMPARE(QColor(out.pixel(10, 50)), QColor(Qt::black));
    QCOMPARE(QColor(out.pixel(190, 50)), QColor(Qt::white));
}

void TestImagePreparation::jpegOut_data()
{
    QTest::addColumn<bool>("isJPEG");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("JPEG source") << true << QImage::Format_RGB32;
    QTest::newRow("PNG source goes through PNG") << false << QImage::Format_RGB32;
    QTest::newRow("PNG source with transparency") << false << QImage::Format_ARGB32;
    QTest::newRow("grayscale PNG source") << false << QImage::Format_Grayscale8;
}

void TestImagePreparation::jpegOut()
{
    QFETCH(bool, isJPEG);
    QFETCH(QImage::Format, format);
    const Image source = photo(QSizeF(64, 48), 1.0, format);
    // Every source, JPEG or PNG, opaque, transparent or grey, comes out as JPEG bytes of the same
    // pixel size.
    const std::optional<QByteArray> bytes = ImagePreparation::jpegUploadData(source, isJPEG, 0.92);
    QVERIFY(bytes.has_value());
    QVERIFY(isJpeg(*bytes));
    // Checked both by the leading bytes and by Qt's format detection.
    QCOMPARE(formatOf(*bytes), QByteArray("jpeg"));
    const QImage decoded = QImage::fromData(*bytes);
    QCOMPARE(decoded.size(), QSize(64, 48));
}

void TestImagePreparation::qualityReachesTheEncoder()
{
    // Noise makes the size depend on the quality.
    QImage pixels(256, 256, QImage::Format_RGB32);
    // A fixed seed makes the noise, and so the sizes, the same on every run.
    quint32 seed = 7;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            // A linear congruential step; the top 24 bits become the pixel's red, green and blue.
            seed = seed * 1664525u + 1013904223u;
            pixels.setPixel(x, y, seed >> 8);
        }
    const Image source(pixels);
    const auto low = ImagePreparation::jpegUploadData(source, true, 0.1);
    const auto high = ImagePreparation::jpegUploadData(source, true, 1.0);
    const auto lowPng = ImagePreparation::jpegUploadData(source, false, 0.1);
    QVERIFY(low && high && lowPng);
    // Quality 0.1 must give less than half the bytes of quality 1.0.
    QVERIFY(low->size() * 2 < high->size());
    // The PNG path at the same quality gives the same byte count, so quality reaches the encoder
    // on that path too.
    QCOMPARE(lowPng->size(), low->size());
}

void TestImagePreparation::chromaResolution_data()
{
    QTest::addColumn<qreal>("quality");
    QTest::addColumn<int>("subsampling");
    // Quality 0.9 and above keeps full colour resolution (4:4:4); anything lower halves it in both
    // directions (4:2:0).
    QTest::newRow("upload quality 0.92 keeps full colour") << 0.92 << int(TJSAMP_444);
    QTest::newRow("0.9 keeps full colour") << 0.9 << int(TJSAMP_444);
    QTest::newRow("0.89 halves colour") << 0.89 << int(TJSAMP_420);
    QTest::newRow("0.0 is the lowest quality") << 0.0 << int(TJSAMP_420);
}

void TestImagePreparation::chromaResolution()
{
    QFETCH(qreal, quality);
    QFETCH(int, subsampling);
    const auto bytes = ImagePreparation::jpegUploadData(photo(QSizeF(64, 48)), true, quality);
    QVERIFY(bytes);
    // The header alone gives the subsampling; no pixels are decoded.
    tjhandle handle = tjInitDecompress();
    int width = 0;
    int height = 0;
    int sampling = -1;
    int colourspace = -1;
    const int failed = tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(bytes->constData()),
                                           bytes->size(), &width, &height, &sampling, &colourspace);
    // Destroyed before the checks, because a failing QCOMPARE returns from the function at once.
    tjDestroy(handle);
    QCOMPARE(failed, 0);
    QCOMPARE(sampling, subsampling);
    QCOMPARE(QSize(width, height), QSize(64, 48));
}

void TestImagePreparation::unencodableImageGivesNothing_data()
{
    QTest::addColumn<Image>("image");
    QTest::addColumn<bool>("isJPEG");
    // A null Image gives nothing on both paths.
    QTest::newRow("null image, JPEG path") << Image() << true;
    QTest::newRow("null image, PNG path") << Image() << false;
    // JPEG cannot hold a side over 65535 pixels; PNG can, so the PNG path fails at its end.
    QTest::newRow("too wide for JPEG, JPEG path") << photo(QSizeF(70000, 1)) << true;
    QTest::newRow("too wide for JPEG, PNG path") << photo(QSizeF(70000, 1)) << false;
}

void TestImagePreparation::unencodableImageGivesNothing()
{
    QFETCH(Image, image);
    QFETCH(bool, isJPEG);
    // Failure shows as an empty optional rather than as bytes.
    QVERIFY(!ImagePreparation::jpegUploadData(image, isJPEG, 0.92).has_value());
}

void TestImagePreparation::exifOrientationIsApplied()
{
    // Orientation 6: the stored 80 x 40 pixels are shown turned a quarter clockwise, so
    // the picture is 40 x 80 points with the red band on its right edge.
    const Image image = Image::fromData(jpegWithOrientation(QSize(80, 40), 6));
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSizeF(40, 80));
    const QImage upright = image.toQImage();
    // Column 38 of 40 is at the right edge, where the top band lands after turning; column 2 is in
    // the blue on the left.
    QVERIFY(qRed(upright.pixel(38, 40)) > 200);
    QVERIFY(qBlue(upright.pixel(2, 40)) > 200);

    // The upload keeps it upright whatever the path.
    for (const bool isJPEG : {true, false}) {
        const auto bytes = ImagePreparation::jpegUploadData(image, isJPEG, 0.92);
        QVERIFY(bytes);
        QBuffer buffer;
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Auto-transform applies any orientation tag the upload carries, so the size check holds
        // whether the upload stores upright pixels or turned ones with a tag.
        reader.setAutoTransform(true);
        // 40 x 80 on both paths: the orientation survives the PNG path as well as the JPEG one.
        QCOMPARE(reader.read().size(), QSize(40, 80));
    }
}

void TestImagePreparation::imagesAreEqualOnlyWhenIdentical()
{
    const Image a = photo(QSizeF(10, 10));
    const Image b = photo(QSizeF(10, 10));
    // The copy is the same image as a, while b has the same pixels but is another image, so only
    // the copy is equal.
    const Image copy = a;
    QVERIFY(a == copy);
    QVERIFY(a != b);
    // Bytes that are no picture give a null Image.
    QVERIFY(Image::fromData("not a picture").isNull());
}

void TestImagePreparation::largeCameraPhotoLoads()
{
    // 48 MP: more pixel memory than Qt's default decoding limit allows.
    QImage pixels(8000, 6000, QImage::Format_RGB32);
    // 8000 × 6000 × 4 bytes is 192,000,000 bytes of pixels.
    pixels.fill(QColor(90, 140, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(pixels.save(&buffer, "jpeg", 80));
    // Frees the source pixels before the decode, so only one full-size copy is held at a time.
    pixels = QImage();

    const Image photo = Image::fromData(jpeg);
    QVERIFY(!photo.isNull());
    // Decoded whole, at its full 8000 x 6000 points.
    QCOMPARE(photo.size(), QSizeF(8000, 6000));
    const Image upload = ImagePreparation::resized(photo, 1280, 1);
    // 6000 points go to 1280: 8000 × 1280 / 6000 = 1706.67, rounded to 1707 pixels.
    QCOMPARE(upload.pixelSize(), QSize(1707, 1280));
}

// JPEG has no transparency: one rule whatever the path or the height, each pixel's colour
// weighted by its alpha over black. Fully transparent pixels show black whatever colour
// they store; half-transparent white shows mid grey.
void TestImagePreparation::transparencyGoesOntoBlack_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("isJPEG");
    QTest::addColumn<QImage::Format>("format");
    // Three heights: below the target, exactly at it and twice it. Together they cover the
    // pass-through and the redraw, for each path and alpha format: twelve rows.
    for (const int height : {64, 1280, 2560})
        for (const bool isJPEG : {false, true})
            for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied})
                QTest::addRow("%d high, %s path, %s", height, isJPEG ? "JPEG" : "PNG",
                              format == QImage::Format_ARGB32 ? "straight" : "premultiplied")
                    << height << isJPEG << format;
}

void TestImagePreparation::transparencyGoesOntoBlack()
{
    QFETCH(int, height);
    QFETCH(bool, isJPEG);
    QFETCH(QImage::Format, format);
    // Left half: transparent pixels that store red; right half: white at alpha 128.
    QImage straight(64, height, QImage::Format_ARGB32);
    // x under 32 stores red with alpha 0; the rest store white with alpha 128.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 64; ++x)
            straight.setPixel(x, y, x < 32 ? qRgba(255, 0, 0, 0) : qRgba(255, 255, 255, 128));

    // Built straight, then converted to the row's format, so both formats hold the same colours.
    const Image source(straight.convertToFormat(format));
    // Resized first, as an upload is: the 2560 row halves to 32 x 1280, and the others stay 64
    // wide.
    const auto bytes =
        ImagePreparation::jpegUploadData(ImagePreparation::resized(source, 1280, 1), isJPEG, 0.92);
    QVERIFY(bytes);
    const QImage upload = uploaded(*bytes);
    // Column 8 is in the transparent half at every width; width minus 8 is 24 at width 32, still
    // in the white half.
    const QColor transparent(upload.pixel(8, upload.height() / 2));
    const QColor half(upload.pixel(upload.width() - 8, upload.height() / 2));
    QVERIFY2(transparent.red() <= 4 && transparent.green() <= 4 && transparent.blue() <= 4,
             qPrintable(transparent.name()));
    // White at alpha 128 gives 255 × 128 / 255 = 128 per channel, with 4 allowed for JPEG loss.
    for (const int channel : {half.red(), half.green(), half.blue()})
        QVERIFY2(std::abs(channel - 128) <= 4, qPrintable(half.name()));
}

// libjpeg's largest side is 65,500 pixels.
void TestImagePreparation::jpegSideLimit_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("encodes");
    // Both paths share the limit: a side of up to 65500 encodes, and one more does not.
    QTest::newRow("65,500 wide") << 65500 << true;
    QTest::newRow("65,501 wide") << 65501 << false;
}

void TestImagePreparation::jpegSideLimit()
{
    QFETCH(int, width);
    QFETCH(bool, encodes);
    // Each width is tried through both paths.
    for (const bool isJPEG : {true, false})
        QCOMPARE(ImagePreparation::jpegUploadData(photo(QSizeF(width, 2)), isJPEG, 0.92).has_value(),
                 encodes);
}

LUMIVEX_TEST_GUILESS_MAIN(TestImagePreparation)
#include "tst_imagepreparation.moc"
