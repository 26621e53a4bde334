/*
 * Tests ImageDecoder and Image::fromData against Qt's own image readers, which serve as the
 * reference throughout. Pictures are made in memory: coloured quadrants that reveal any turn or
 * mirror, gradients, an interlaced PNG built by hand, and a CMYK JPEG made with libjpeg-turbo.
 * Each is encoded, then decoded both ways, and helpers compare the results channel by channel
 * within small tolerances. Other cases check the reduction divisor, reading the EXIF orientation
 * from malformed data, sizes taken from headers alone, refusal reasons, defined pixels in partly
 * read files, and conversion to sRGB.
 */
#include "core/imagedecoder.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <turbojpeg.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtTest>

namespace {

using PictureFiles::encoded;

// Four quadrants of different colours, so that any turn or mirror shows.
QImage quadrants(QSize size)
{
    QImage pixels(size, QImage::Format_RGB32);
    QPainter painter(&pixels);
    // With odd sides, the extra row or column falls in the right and bottom quadrants, so the four
    // fills still cover every pixel.
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, QColor(220, 30, 30));
    painter.fillRect(w, 0, size.width() - w, h, QColor(30, 200, 40));
    painter.fillRect(0, h, w, size.height() - h, QColor(30, 40, 220));
    painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(240, 240, 240));
    return pixels;
}

// What Qt's own reader makes of the bytes, upright and as 32-bit pixels.
QImage qtReading(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Auto-transform applies the file's orientation, giving the upright picture the decoder must
    // match.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // Normalised to the two formats the comparisons use, premultiplied when there is alpha, so
    // pixel values can be compared directly.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// The default Reduction asks for none: with zero height and long side the divisor is 1, as the
// first row of divisor_data checks.
ImageDecoder::Result decode(const QByteArray& bytes, ImageDecoder::Reduction reduction = {})
{
    return ImageDecoder::decode(bytes, reduction);
}

int largestChannelDifference(QRgb a, QRgb b)
{
    // The largest of the four per-channel differences, alpha included; this is the tolerance
    // measure used throughout.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

int largestDifference(const QImage& a, const QImage& b)
{
    // Only the size of `a` is walked, so both pictures are expected to have that size.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            largest = std::max(largest, largestChannelDifference(a.pixel(x, y), b.pixel(x, y)));
    return largest;
}

// An Adam7-interlaced RGB PNG of `image`, which Qt cannot write: the seven passes each
// take every so many pixels of every so many rows.
QByteArray adam7Png(const QImage& image)
{
    // Each pass starts at `start` and moves by `step`. For the 21 by 23 picture, the first pass
    // takes columns 0, 8 and 16 of rows 0, 8 and 16.
    static const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}}; // x, y
    static const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    QByteArray raw;
    for (int pass = 0; pass < 7; ++pass) {
        for (int y = start[pass][1]; y < image.height(); y += step[pass][1]) {
            QByteArray row;
            for (int x = start[pass][0]; x < image.width(); x += step[pass][0]) {
                const QRgb p = image.pixel(x, y);
                row += char(qRed(p));
                row += char(qGreen(p));
                row += char(qBlue(p));
            }
            // PNG leaves out rows that hold no pixels of a pass, so such rows get no filter byte
            // either.
            if (!row.isEmpty())
                raw += char(0) + row; // filter type none
        }
    }
    using PictureFiles::bigEndian;
    using PictureFiles::pngChunk;
    // Width and height go in as four-byte big-endian numbers, ahead of the fixed fields.
    const QByteArray ihdr = bigEndian(quint32(image.width()), 4) + bigEndian(quint32(image.height()), 4) +
                            QByteArray("\x08\x02\x00\x00\x01", 5); // 8-bit RGB, interlaced
    // qCompress puts the length before a zlib stream, which is what IDAT holds.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", qCompress(raw).mid(4)) + pngChunk("IEND", {});
}

} // namespace

// Registered so the failure enum can serve as a QTest data column.
Q_DECLARE_METATYPE(Image::DecodeFailure)

class TestImageDecoder : public QObject {
    Q_OBJECT

private slots:
    // How far a picture may be reduced: never below the height asked for, nor below the
    // long side asked for (or the picture's own when it is shorter).
    void divisor_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("longSide");
        QTest::addColumn<int>("divisor");
        QTest::newRow("no reduction asked") << QSize(8000, 6000) << 0 << 0 << 1;
        QTest::newRow("lower than the height") << QSize(8000, 1279) << 1280 << 0 << 1;
        // Height 3000 halved is 1500, still at least 1280, while a quarter (750) falls short, so
        // the divisor is 2.
        QTest::newRow("12 MP to 1280") << QSize(4000, 3000) << 1280 << 0 << 2;
        QTest::newRow("48 MP to 1280") << QSize(8000, 6000) << 1280 << 0 << 4;
        QTest::newRow("exactly four times") << QSize(6000, 5120) << 1280 << 0 << 4;
        // 5120 / 4 is exactly 1280 and allowed, but 5116 / 4 is 1279, below the height, so only
        // halving remains.
        QTest::newRow("a quarter would fall short") << QSize(6000, 5116) << 1280 << 0 << 2;
        QTest::newRow("an eighth at most") << QSize(40000, 30000) << 1280 << 0 << 8;
        // A quarter of the 8000 long side is 2000, below the 2560 asked for, so halving (4000) is
        // the most allowed; in the next row 9000 exceeds 4000, so the picture's own long side
        // allows no reduction.
        QTest::newRow("the screen's long side keeps more") << QSize(8000, 6000) << 1280 << 2560 << 2;
        QTest::newRow("a long side beyond the picture's") << QSize(4000, 3000) << 1280 << 9000 << 1;
    }

    void divisor()
    {
        QFETCH(QSize, size);
        QFETCH(int, height);
        QFETCH(int, longSide);
        QFETCH(int, divisor);
        // The extra parentheses stop the brace initialiser's comma from splitting the QCOMPARE
        // arguments.
        QCOMPARE((ImageDecoder::Reduction{height, longSide}.divisorFor(size)), divisor);
    }

    // The orientation tag is read from outside data: anything malformed counts as upright.
    void exifOrientation_data()
    {
        QTest::addColumn<QByteArray>("app1");
        QTest::addColumn<int>("orientation");
        const QByteArray header("Exif\0\0", 6);
        const QByteArray big =
            header + QByteArray("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 22);
        const QByteArray little =
            header + QByteArray("II\x2A\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x08\0\0\0", 22);
        QTest::newRow("big-endian 6") << big << 6;
        QTest::newRow("little-endian 8") << little << 8;
        // Every broken row below is the big-endian block with a few bytes cut or changed, and each
        // must fall back to 1, upright.
        QTest::newRow("cut inside the entry") << big.left(big.size() - 4) << 1;
        QTest::newRow("directory beyond the end") << QByteArray(big).replace(13, 1, "\x7F") << 1;
        QTest::newRow("directory at the very end") << header + QByteArray("MM\0\x2A\xFF\xFF\xFF\xFF", 8) << 1;
        QTest::newRow("value out of range") << QByteArray(big).replace(25, 1, "\x09") << 1;
        QTest::newRow("not a short") << QByteArray(big).replace(19, 1, "\x04") << 1;
        QTest::newRow("no orientation entry") << QByteArray(big).replace(17, 1, "\x13") << 1;
        QTest::newRow("more entries than bytes")
            << QByteArray(big).replace(17, 1, "\x13").replace(14, 2, QByteArray("\x10\x00", 2)) << 1;
        QTest::newRow("unknown byte order") << QByteArray(big).replace(6, 2, "XX") << 1;
        // An APP1 segment that holds metadata other than EXIF yields upright as well.
        QTest::newRow("not EXIF") << QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) << 1;
        QTest::newRow("empty") << QByteArray() << 1;
    }

    void exifOrientation()
    {
        QFETCH(QByteArray, app1);
        QFETCH(int, orientation);
        QCOMPARE(ImageDecoder::exifOrientation(app1), orientation);
    }

    // Every orientation lands the quadrants where Qt's reader puts them, whole or reduced:
    // halved from full-size rows, or DCT-scaled and halved.
    void orientationAndReduction_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("height"); // of the reduction; 0 for none
        QTest::addColumn<int>("divisor");
        QTest::addColumn<bool>("progressive");
        // Each of the eight orientations is tried whole, halved and quartered. Against a side of
        // 192 or 256 rows, depending on the turn, a height of 80 gives divisor 2 and a height of
        // 40 gives divisor 4.
        for (int orientation = 1; orientation <= 8; ++orientation) {
            QTest::addRow("orientation %d, whole", orientation) << orientation << 0 << 1 << false;
            QTest::addRow("orientation %d, halved", orientation) << orientation << 80 << 2 << false;
            QTest::addRow("orientation %d, a quarter", orientation) << orientation << 40 << 4 << false;
        }
        // One progressive file checks that the reduced decode also handles JPEGs stored in several
        // scans.
        QTest::newRow("progressive, a quarter") << 6 << 40 << 4 << true;
    }

    void orientationAndReduction()
    {
        QFETCH(int, orientation);
        QFETCH(int, height);
        QFETCH(int, divisor);
        QFETCH(bool, progressive);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(95);
        writer.setProgressiveScanWrite(progressive);
        QVERIFY(writer.write(quadrants(QSize(256, 192))));
        // Adds an EXIF orientation tag, so the decoder must turn or mirror the picture itself.
        jpeg = PictureFiles::withExifOrientation(jpeg, quint16(orientation));

        const QImage expected = qtReading(jpeg);
        const ImageDecoder::Result result = decode(jpeg, {height, 0});
        QVERIFY2(!result.image.isNull(), qPrintable(result.reason));
        // The logical size stays the full upright one, while the pixel size is divided and the
        // scale records the factor. For example, orientation 6 halved gives size 192 by 256, scale
        // 0.5 and 96 by 128 pixels.
        QCOMPARE(result.image.size(), QSizeF(expected.size()));
        QCOMPARE(result.image.scale(), 1.0 / divisor);
        QCOMPARE(result.image.pixelSize(), expected.size() / divisor);
        const QImage pixels = result.image.toQImage();
        QCOMPARE(pixels.format(), QImage::Format_RGB32);
        // Each quadrant's middle, where neither JPEG nor the reduction blurs.
        for (const QPointF at :
             {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
            const QRgb got = pixels.pixel(int(at.x() * pixels.width()), int(at.y() * pixels.height()));
            const QRgb want = expected.pixel(int(at.x() * expected.width()), int(at.y() * expected.height()));
            // Up to 6 per channel allows for rounding by JPEG and by the reduction.
            QVERIFY2(largestChannelDifference(got, want) <= 6,
                     qPrintable(QStringLiteral("at %1,%2: %3, expected %4")
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(QColor(got).name(), QColor(want).name())));
        }
    }

    // PNG's many pixel layouts all come out as Qt reads them, premultiplied where they are
    // transparent.
    void pngLayouts_data()
    {
        QTest::addColumn<QImage>("picture");
        QImage gradient(40, 30, QImage::Format_ARGB32);
        for (int y = 0; y < gradient.height(); ++y)
            for (int x = 0; x < gradient.width(); ++x)
                gradient.setPixel(x, y, qRgba(x * 6, y * 8, 255 - x * 6, (x * y * 7) % 256));
        QTest::newRow("RGB") << gradient.convertToFormat(QImage::Format_RGB32);
        QTest::newRow("RGBA") << gradient;
        QTest::newRow("16-bit RGBA") << gradient.convertToFormat(QImage::Format_RGBA64);
        QTest::newRow("grey") << gradient.convertToFormat(QImage::Format_Grayscale8);
        QTest::newRow("16-bit grey") << gradient.convertToFormat(QImage::Format_Grayscale16);
        QTest::newRow("palette") << gradient.convertToFormat(QImage::Format_RGB32)
                                        .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        QTest::newRow("one bit") << gradient.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    }

    void pngLayouts()
    {
        QFETCH(QImage, picture);
        const QByteArray png = encoded(picture, "PNG");
        const QImage expected = qtReading(png);
        const ImageDecoder::Result result = decode(png);
        QVERIFY2(!result.image.isNull(), qPrintable(result.reason));
        const QImage pixels = result.image.toQImage();
        // The formats must match too: opaque layouts give RGB32 and transparent ones premultiplied
        // ARGB32, as qtReading chooses.
        QCOMPARE(pixels.format(), expected.format());
        QCOMPARE(pixels.size(), expected.size());
        // A difference of 1 per channel allows for rounding in premultiplication or depth
        // conversion.
        QVERIFY(largestDifference(pixels, expected) <= 1);
    }

    void interlacedPng_data()
    {
        QTest::addColumn<int>("height"); // of the reduction
        QTest::addColumn<int>("divisor");
        QTest::newRow("whole") << 0 << 1;
        // Halving 23 rows leaves 12, still at least 10, while a quarter would leave fewer, so the
        // divisor is 2.
        QTest::newRow("halved") << 10 << 2;
    }

    void interlacedPng()
    {
        QFETCH(int, height);
        QFETCH(int, divisor);
        QImage picture(21, 23, QImage::Format_RGB32); // odd sides: partial passes and blocks
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 12, y * 11, (x + y) * 5));
        const ImageDecoder::Result result = decode(adam7Png(picture), {height, 0});
        QVERIFY2(!result.image.isNull(), qPrintable(result.reason));
        QCOMPARE(result.image.size(), QSizeF(21, 23));
        const QImage pixels = result.image.toQImage();
        // Reduced sides round up: 21 by 23 halved gives 11 by 12 pixels, with the last column and
        // row built from cut-short blocks.
        QCOMPARE(pixels.size(), QSize((21 + divisor - 1) / divisor, (23 + divisor - 1) / divisor));
        // Each pixel the rounded average of its block; at the right and bottom edges the
        // blocks are cut short.
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                int sums[3] = {};
                int count = 0;
                for (int dy = 0; dy < divisor && y * divisor + dy < 23; ++dy)
                    for (int dx = 0; dx < divisor && x * divisor + dx < 21; ++dx, ++count) {
                        const QRgb p = picture.pixel(x * divisor + dx, y * divisor + dy);
                        sums[0] += qRed(p);
                        sums[1] += qGreen(p);
                        sums[2] += qBlue(p);
                    }
                // Adding count / 2 before dividing rounds to nearest: an edge block of 2 pixels
                // summing 25 gives 13.
                const QRgb want = qRgb((sums[0] + count / 2) / count, (sums[1] + count / 2) / count,
                                       (sums[2] + count / 2) / count);
                QCOMPARE(QColor(pixels.pixel(x, y)), QColor(want));
            }
    }

    // Print and prepress files come as CMYK: they read as Qt reads them.
    void cmykJpeg()
    {
        QImage cmyk(32, 16, QImage::Format_RGB32); // its four bytes taken as C, M, Y, K
        for (int y = 0; y < cmyk.height(); ++y)
            for (int x = 0; x < cmyk.width(); ++x)
                cmyk.setPixel(x, y, qRgba(x * 8, y * 16, 255 - x * 8, 255 - y * 4));
        tjhandle handle = tjInitCompress();
        unsigned char* bytes = nullptr;
        unsigned long size = 0;
        // The 32-bit rows are handed to libjpeg-turbo as CMYK samples, at 4:4:4, quality 100 and
        // accurate DCT, to keep encoding loss small.
        const int failed = tjCompress2(handle, cmyk.constBits(), cmyk.width(), 0, cmyk.height(), TJPF_CMYK,
                                       &bytes, &size, TJSAMP_444, 100, TJFLAG_ACCURATEDCT);
        tjDestroy(handle);
        QCOMPARE(failed, 0);
        // Copied into a QByteArray so the library's buffer can be freed straight away.
        const QByteArray jpeg(reinterpret_cast<const char*>(bytes), qsizetype(size));
        tjFree(bytes);

        const QImage expected = qtReading(jpeg);
        const ImageDecoder::Result result = decode(jpeg);
        QVERIFY2(!result.image.isNull(), qPrintable(result.reason));
        // A difference of 1 per channel allows for rounding in the CMYK to RGB conversion.
        QVERIFY(largestDifference(result.image.toQImage(), expected) <= 1);
    }

    // The result of the generation service goes through Image::fromData: whole, upright
    // and in sRGB, whatever format it comes in …
    void fromDataDecodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("JPEG") << encoded(quadrants(QSize(64, 48)), "JPEG");
        QTest::newRow("grey JPEG") << encoded(
            quadrants(QSize(64, 48)).convertToFormat(QImage::Format_Grayscale8), "JPEG");
        QTest::newRow("PNG") << encoded(quadrants(QSize(64, 48)), "PNG");
        QTest::newRow("BMP, through Qt") << encoded(quadrants(QSize(64, 48)), "BMP");
    }

    void fromDataDecodes()
    {
        QFETCH(QByteArray, bytes);
        const Image image = Image::fromData(bytes);
        QCOMPARE(image.size(), QSizeF(64, 48));
        QCOMPARE(image.scale(), 1.0);
        // Up to 2 per channel allows for JPEG decoders rounding differently.
        QVERIFY(largestDifference(image.toQImage(), qtReading(bytes)) <= 2);
    }

    // … or is refused with its reason.
    void fromDataRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Image::DecodeFailure>("failure");
        const QByteArray jpeg = encoded(quadrants(QSize(64, 48)), "JPEG");
        // The start-of-scan marker; cutting halfway through the data after it leaves a JPEG whose
        // scan ends early.
        const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
        QByteArray huge = jpeg;
        // The frame header of a baseline JPEG, where the height and width come after the length
        // and precision fields.
        const qsizetype frame = huge.indexOf(QByteArray("\xFF\xC0", 2));
        huge.replace(frame + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4)); // 60000 × 60000
        // Empty input is Unreadable, while bytes that are no known picture are Undecodable.
        QTest::newRow("nothing") << QByteArray() << Image::DecodeFailure::Unreadable;
        QTest::newRow("no picture") << QByteArray("hello") << Image::DecodeFailure::Undecodable;
        QTest::newRow("JPEG cut in its scan")
            << jpeg.left(scan + (jpeg.size() - scan) / 2) << Image::DecodeFailure::Incomplete;
        QTest::newRow("PNG cut short")
            << encoded(quadrants(QSize(64, 48)), "PNG").left(60) << Image::DecodeFailure::Incomplete;
        QTest::newRow("JPEG over the limit") << huge << Image::DecodeFailure::TooLarge;
        // A PNG header alone is enough, because the size is refused before any pixel data is
        // needed.
        QTest::newRow("PNG over the limit")
            << PictureFiles::pngHeader(20000, 20000) << Image::DecodeFailure::TooLarge;
    }

    void fromDataRefuses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Image::DecodeFailure, failure);
        Image::DecodeFailure why = Image::DecodeFailure::Unreadable;
        // fromData gives a null Image and reports its reason through the pointer.
        QVERIFY(Image::fromData(bytes, &why).isNull());
        QCOMPARE(why, failure);
    }

    // The upright size from the header alone, in every format, as the decoded picture has it.
    void sizeOfReadsTheHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        const QImage picture = quadrants(QSize(24, 16));
        QTest::newRow("JPEG") << encoded(picture, "JPEG") << QSize(24, 16);
        QTest::newRow("JPEG turned by EXIF")
            << PictureFiles::withExifOrientation(encoded(picture, "JPEG"), 6) << QSize(16, 24);
        QTest::newRow("PNG") << encoded(picture, "PNG") << QSize(24, 16);
        const QByteArray bmp = encoded(picture, "BMP");
        QTest::newRow("BMP") << bmp << QSize(24, 16);
        // A negative height in the information header: rows stored top first.
        QByteArray topDown = bmp;
        // The height sits at offset 22 of the file, little-endian; storing the negated 16 keeps
        // the size the same while the rows are read top first.
        topDown.replace(22, 4, QByteArray("\xF0\xFF\xFF\xFF", 4));
        QTest::newRow("BMP stored top row first") << topDown << QSize(24, 16);
        QByteArray tiff;
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        // The TIFF orientation records a quarter turn, so the upright size swaps to 16 by 24.
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(picture));
        QTest::newRow("TIFF turned by its orientation") << tiff << QSize(16, 24);
    }

    void sizeOfReadsTheHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QCOMPARE(ImageDecoder::sizeOf(bytes), size);
        // The size read from the header must agree with the size of the decoded picture.
        QCOMPARE(Image::fromData(bytes).size(), QSizeF(size));
    }

    // Qt's readers take a picture whose data ends early and leave the pixels it does not
    // reach untouched: those come out opaque black, never as whatever the memory held.
    void partlyReadPicturesHaveDefinedPixels()
    {
        QImage picture(400, 200, QImage::Format_RGB32);
        picture.fill(QColor(30, 200, 40));
        const QByteArray bmp = encoded(picture, "BMP");
        const qsizetype header = 54; // file and information headers
        // Rows are stored bottom first: the first half of the data is the bottom half.
        const Image image = Image::fromData(bmp.left(header + (bmp.size() - header) / 2));
        QVERIFY(!image.isNull());
        const QImage pixels = image.toQImage();
        QCOMPARE(pixels.format(), QImage::Format_RGB32);
        for (int y = 0; y < pixels.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            // Of the 200 rows, the top 100 got no data and must be opaque black.
            const QRgb expected = y < 100 ? qRgb(0, 0, 0) : qRgb(30, 200, 40);
            for (int x = 0; x < pixels.width(); ++x)
                QVERIFY2(
                    row[x] == expected,
                    qPrintable(QStringLiteral("%1 at %2,%3").arg(QString::number(row[x], 16)).arg(x).arg(y)));
        }
    }

    void fromDataConvertsToSrgb()
    {
        QImage tagged = quadrants(QSize(64, 48));
        // Tagging only changes how the stored values are read, while the pixels stay as painted.
        tagged.setColorSpace(QColorSpace::ProPhotoRgb);
        const QColor stored(tagged.pixel(16, 12));
        const QColor expected =
            QColorSpace(QColorSpace::ProPhotoRgb).transformationToColorSpace(QColorSpace::SRgb).map(stored);
        const QColor got(Image::fromData(encoded(tagged, "PNG")).toQImage().pixel(16, 12));
        QVERIFY(largestChannelDifference(got.rgb(), expected.rgb()) <= 1);
        // The second check shows that a conversion happened, since the result differs from the
        // stored values by more than 10.
        QVERIFY(largestChannelDifference(got.rgb(), stored.rgb()) > 10);
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestImageDecoder)
#include "tst_imagedecoder.moc"
