// Every picture the screens name is among the resources and draws.
#include "support/testprogram.h"

#include <QFile>
#include <QImageReader>
#include <QtTest>

class TestArtwork : public QObject {
    Q_OBJECT
private slots:
    void pictureDraws_data();
    void pictureDraws();
};

void TestArtwork::pictureDraws_data()
{
    QTest::addColumn<QString>("name");
    // Splash, home and onboarding pictures, the built-in styles' thumbnails and the
    // settings screen's other apps.
    for (const char* name : {"splash_icon",
                             "home_icon",
                             "first_onboarding",
                             "second_onboarding",
                             "anime",
                             "ghibli",
                             "shonen",
                             "seinen",
                             "cyberpunk",
                             "gumball",
                             "ben",
                             "ricky",
                             "villain",
                             "daria",
                             "archer",
                             "airbending",
                             "horseman",
                             "hero",
                             "kdrama",
                             "mountain_town",
                             "peter",
                             "burgers",
                             "sketchify",
                             "avatarly",
                             "colorize"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestArtwork::pictureDraws()
{
    QFETCH(QString, name);
    const QString path = QStringLiteral(":/images/%1.svg").arg(name);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QImageReader reader(path);
    reader.setScaledSize(QSize(64, 64));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    // Something is drawn: not one flat colour.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    QVERIFY(colours.size() > 2);
}

LUMIVEX_TEST_GUILESS_MAIN(TestArtwork)
#include "tst_artwork.moc"
