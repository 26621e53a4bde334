/*
 * Tests how PictureView fits a picture into a box and what it reports as its own size. The static
 * fittedRect keeps the picture's aspect ratio, scales it so the limiting side fills the bounds,
 * and places the leftover space according to the alignment. The item tests check three things.
 * Implicit size follows the picture's size in points. paintedRect applies fittedRect to the item's
 * size. A picture set directly takes precedence over a file source until it is cleared with a null
 * Image.
 */
#include "components/pictureview.h"
#include "support/testprogram.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

class TestPictureView : public QObject {
    Q_OBJECT

private slots:
    void fittedRect_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("bounds");
        // Alignment is stored as a plain int in the table and converted back to Qt::Alignment when
        // the row is fetched.
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QRectF>("expected");
        const int top = Qt::AlignTop;
        const int middle = Qt::AlignVCenter;
        // 400x200 into 200x500: the scale is min(200/400, 500/200) = 0.5, giving 200x100, which
        // top alignment keeps at y = 0.
        QTest::newRow("wide picture sits at the top")
            << QSizeF(400, 200) << QSizeF(200, 500) << top << QRectF(0, 0, 200, 100);
        // 300x600 into 400x300: the scale is min(400/300, 300/600) = 0.5, giving 150x300. The
        // spare 250 points of width are split evenly, so x = 125 even though only the top edge is
        // named.
        QTest::newRow("tall picture is centred across")
            << QSizeF(300, 600) << QSizeF(400, 300) << top << QRectF(125, 0, 150, 300);
        // Scaling also enlarges: 30x40 into 300x800 uses min(10, 20) = 10, giving 300x400.
        QTest::newRow("small picture grows to fit")
            << QSizeF(30, 40) << QSizeF(300, 800) << top << QRectF(0, 0, 300, 400);
        // 400x400 into 390x500: the scale 390/400 gives 390x390, and the spare 110 of height is
        // halved to y = 55 by vertical centring.
        QTest::newRow("square in the middle of a tall frame")
            << QSizeF(400, 400) << QSizeF(390, 500) << middle << QRectF(0, 55, 390, 390);
        QTest::newRow("wide in the middle of a square")
            << QSizeF(200, 100) << QSizeF(100, 100) << middle << QRectF(0, 25, 100, 50);
        // An empty picture size or a zero-width box gives a null QRectF rather than a degenerate
        // rectangle.
        QTest::newRow("no picture") << QSizeF() << QSizeF(300, 800) << top << QRectF();
        QTest::newRow("no room") << QSizeF(30, 40) << QSizeF(0, 800) << middle << QRectF();
    }

    void fittedRect()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, bounds);
        QFETCH(int, alignment);
        QFETCH(QRectF, expected);
        QCOMPARE(PictureView::fittedRect(picture, bounds, Qt::Alignment(alignment)), expected);
    }

    // A photo held reduced (a quarter of its pixels a side) is laid out by its points and
    // drawn whole.
    void aReducedPictureIsDrawnWhole()
    {
        QImage pixels(100, 75, QImage::Format_RGB32);
        pixels.fill(Qt::blue);
        for (int y = 0; y < 75; ++y)
            pixels.setPixel(99, y, qRgb(255, 0, 0)); // its right edge
        // At a ratio of 0.25, the 100x75 pixels count as 400x300 points, which matches the point
        // size passed to Image below.
        pixels.setDevicePixelRatio(0.25);
        PictureView view;
        view.setPicture(Image(pixels, QSizeF(400, 300)));
        QCOMPARE(view.implicitWidth(), 400.0);
        QCOMPARE(view.implicitHeight(), 300.0);
        // The item's 200x150 has the same 4:3 ratio as 400x300, so the fitted rectangle fills the
        // item with no offset.
        view.setSize(QSizeF(200, 150));
        QCOMPARE(view.paintedRect(), QRectF(0, 0, 200, 150));

        QImage canvas(200, 150, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        view.paint(&painter);
        painter.end();
        QCOMPARE(QColor(canvas.pixel(100, 75)), QColor(Qt::blue));
        // Source column 99 maps to canvas column 199 after scaling by two. Requiring only red >
        // 100 tolerates smoothing that blends the edge with the blue.
        QVERIFY(qRed(canvas.pixel(199, 75)) > 100); // the right edge reaches the item's
    }

    void implicitSizeIsThePicturesSizeInPoints()
    {
        PictureView view;
        QImage pixels(600, 800, QImage::Format_RGB32);
        // At a ratio of 2, 600x800 pixels are 300x400 points, which is what the implicit size must
        // report.
        pixels.setDevicePixelRatio(2);
        view.setPicture(Image(pixels));
        QCOMPARE(view.implicitWidth(), 300.0);
        QCOMPARE(view.implicitHeight(), 400.0);
        // A null picture shows nothing.
        view.setPicture(Image());
        QCOMPARE(view.implicitWidth(), 0.0);
        QVERIFY(view.paintedRect().isEmpty());
    }

    // An image file gives its own size; a picture given as well wins over it.
    void aFileShowsUnlessAPictureIsGiven()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("wide.png"));
        QImage file(200, 100, QImage::Format_RGB32);
        file.fill(Qt::red);
        QVERIFY(file.save(path));

        PictureView view;
        view.setSize(QSizeF(100, 100));
        view.setSource(QUrl::fromLocalFile(path));
        QCOMPARE(view.implicitWidth(), 200.0);
        // The 200x100 file in a 100x100 item scales by 0.5 to 100x50, centred vertically at y =
        // 25.
        QCOMPARE(view.paintedRect(), QRectF(0, 25, 100, 50));

        view.setPicture(Image(QImage(50, 100, QImage::Format_RGB32)));
        QCOMPARE(view.implicitWidth(), 50.0);
        // The 50x100 picture fits at scale 1 and is centred across at x = 25, replacing the file's
        // layout.
        QCOMPARE(view.paintedRect(), QRectF(25, 0, 50, 100));
        view.setPicture(Image());
        // Clearing the picture with a null Image falls back to the file source's 200-point width.
        QCOMPARE(view.implicitWidth(), 200.0);
    }
};

LUMIVEX_TEST_MAIN(TestPictureView)
#include "tst_pictureview.moc"
