#include "components/pictureview.h"

#include <QTest>

class TestPictureView : public QObject {
    Q_OBJECT

private slots:
    void fittedRect_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("bounds");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("wide picture sits at the top")
            << QSizeF(400, 200) << QSizeF(200, 500) << QRectF(0, 0, 200, 100);
        QTest::newRow("tall picture is centred across")
            << QSizeF(300, 600) << QSizeF(400, 300) << QRectF(125, 0, 150, 300);
        QTest::newRow("small picture grows to fit")
            << QSizeF(30, 40) << QSizeF(300, 800) << QRectF(0, 0, 300, 400);
        QTest::newRow("no picture") << QSizeF() << QSizeF(300, 800) << QRectF();
        QTest::newRow("no room") << QSizeF(30, 40) << QSizeF(0, 800) << QRectF();
    }

    void fittedRect()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, bounds);
        QFETCH(QRectF, expected);
        QCOMPARE(PictureView::fittedRect(picture, bounds), expected);
    }

    void implicitSizeIsThePicturesSizeInPoints()
    {
        PictureView view;
        QImage pixels(600, 800, QImage::Format_RGB32);
        pixels.setDevicePixelRatio(2);
        view.setPicture(QVariant::fromValue(Image(pixels)));
        QCOMPARE(view.implicitWidth(), 300.0);
        QCOMPARE(view.implicitHeight(), 400.0);
        // Anything but a picture shows nothing.
        view.setPicture(QVariant(QStringLiteral("not a picture")));
        QCOMPARE(view.implicitWidth(), 0.0);
        QVERIFY(view.paintedRect().isEmpty());
    }
};

QTEST_MAIN(TestPictureView)
#include "tst_pictureview.moc"
