#include "platform/device.h"

#include <QSignalSpy>
#include <QtTest>

class TestDevice : public QObject {
    Q_OBJECT
private slots:
    void idiomFromWindowSize_data();
    void idiomFromWindowSize();
    void arguments_data();
    void arguments();
    void forcedIdiomOutlivesResizes();
};

void TestDevice::idiomFromWindowSize_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("idiom");
    QTest::newRow("phone window") << QSizeF(390, 844) << int(Device::Phone);
    QTest::newRow("tablet window") << QSizeF(820, 1180) << int(Device::Pad);
    QTest::newRow("tablet turned") << QSizeF(1180, 820) << int(Device::Pad);
    QTest::newRow("phone turned") << QSizeF(844, 390) << int(Device::Phone);
    QTest::newRow("just below a tablet") << QSizeF(599, 900) << int(Device::Phone);
}

void TestDevice::idiomFromWindowSize()
{
    QFETCH(QSizeF, size);
    QFETCH(int, idiom);
    Device device;
    QSignalSpy heights(&device, &Device::screenHeightChanged);
    device.updateFromWindowSize(size);
    QCOMPARE(int(device.idiom()), idiom);
    QCOMPARE(device.isPad(), idiom == Device::Pad);
    QCOMPARE(device.screenHeight(), size.height());
}

void TestDevice::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("idiom");
    QTest::addColumn<QSize>("window");
    QTest::newRow("none") << QStringList{"lumivex"} << true << int(Device::Phone) << Device::phoneWindowSize;
    QTest::newRow("pad") << QStringList{"lumivex", "--idiom", "pad"} << true << int(Device::Pad)
                         << Device::tabletWindowSize;
    QTest::newRow("pad with =") << QStringList{"lumivex", "--idiom=pad"} << true << int(Device::Pad)
                                << Device::tabletWindowSize;
    QTest::newRow("phone") << QStringList{"lumivex", "--idiom", "phone"} << true << int(Device::Phone)
                           << Device::phoneWindowSize;
    QTest::newRow("unknown value") << QStringList{"lumivex", "--idiom", "watch"} << false
                                   << int(Device::Phone) << Device::phoneWindowSize;
    QTest::newRow("missing value") << QStringList{"lumivex", "--idiom"} << false << int(Device::Phone)
                                   << Device::phoneWindowSize;
}

void TestDevice::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    QFETCH(int, idiom);
    QFETCH(QSize, window);
    Device device;
    QString error;
    QCOMPARE(device.applyArguments(arguments, &error), accepted);
    QCOMPARE(error.isEmpty(), accepted);
    QCOMPARE(int(device.idiom()), idiom);
    QCOMPARE(device.launchWindowSize(), window);
}

void TestDevice::forcedIdiomOutlivesResizes()
{
    Device device;
    QSignalSpy idioms(&device, &Device::idiomChanged);
    device.setIdiom(Device::Pad);
    device.updateFromWindowSize(QSizeF(390, 844));
    QVERIFY(device.isPad());
    QCOMPARE(device.screenHeight(), 844.0);
    QCOMPARE(idioms.count(), 1);
    device.clearForcedIdiom();
    device.updateFromWindowSize(QSizeF(390, 700));
    QVERIFY(!device.isPad());
    QCOMPARE(idioms.count(), 2);
}

QTEST_GUILESS_MAIN(TestDevice)
#include "tst_device.moc"
