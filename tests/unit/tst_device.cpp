/*
 * Tests Device, which picks a phone or tablet idiom from the window size or from an --idiom
 * command-line argument and works out the launch window's size. A forced idiom overrides what
 * resizes would pick until it is cleared. The launch window is scaled down to fit the available
 * screen while it keeps its proportions and idiom.
 */
#include "platform/device.h"
#include "support/testprogram.h"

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
    void launchWindowFitsTheScreen_data();
    void launchWindowFitsTheScreen();
};

void TestDevice::idiomFromWindowSize_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("idiom");
    // Turned rows give the same idiom as upright ones, so the choice does not depend on
    // orientation; 599 wide still counts as a phone.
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
    // The height is the window's as given, not its longer side: 844 x 390 reports 390.
    QCOMPARE(device.screenHeight(), size.height());
}

void TestDevice::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("idiom");
    QTest::addColumn<QSize>("window");
    // The first argument is the program name; with no --idiom the device is a phone with the phone
    // window.
    QTest::newRow("none") << QStringList{"lumivex"} << true << int(Device::Phone) << Device::phoneWindowSize;
    QTest::newRow("pad") << QStringList{"lumivex", "--idiom", "pad"} << true << int(Device::Pad)
                         << Device::tabletWindowSize;
    QTest::newRow("pad with =") << QStringList{"lumivex", "--idiom=pad"} << true << int(Device::Pad)
                                << Device::tabletWindowSize;
    QTest::newRow("phone") << QStringList{"lumivex", "--idiom", "phone"} << true << int(Device::Phone)
                           << Device::phoneWindowSize;
    // A rejected argument must set an error and leave the phone defaults in place.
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
    // An error message is set exactly when the arguments are rejected.
    QCOMPARE(error.isEmpty(), accepted);
    QCOMPARE(int(device.idiom()), idiom);
    QCOMPARE(device.launchWindowSize(), window);
}

void TestDevice::forcedIdiomOutlivesResizes()
{
    Device device;
    QSignalSpy idioms(&device, &Device::idiomChanged);
    device.setIdiom(Device::Pad);
    // A phone-sized window would pick a phone, but the forced idiom wins; the height still follows
    // the window.
    device.updateFromWindowSize(QSizeF(390, 844));
    QVERIFY(device.isPad());
    QCOMPARE(device.screenHeight(), 844.0);
    // Only the setIdiom call has signalled so far; the resize kept the idiom.
    QCOMPARE(idioms.count(), 1);
    device.clearForcedIdiom();
    device.updateFromWindowSize(QSizeF(390, 700));
    QVERIFY(!device.isPad());
    // By the time the next resize is done, the idiom is picked from the size again, here Phone,
    // and it has changed a second time.
    QCOMPARE(idioms.count(), 2);
}

void TestDevice::launchWindowFitsTheScreen_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("window");
    const QStringList phone{"lumivex"};
    const QStringList pad{"lumivex", "--idiom", "pad"};
    // 1280 x 1024 less a 25-point taskbar: the tablet window's bottom would be off screen.
    QTest::newRow("tablet, 1280x1024 screen") << pad << QSize(1280, 999) << QSize(661, 951);
    QTest::newRow("tablet, tall screen") << pad << QSize(1280, 1255) << Device::tabletWindowSize;
    // On a narrow screen the width limits: 684 x 984 keeps the same ratio as 661 x 951, about
    // 0.695.
    QTest::newRow("tablet, narrow screen") << pad << QSize(700, 1600) << QSize(684, 984);
    QTest::newRow("phone, 1280x1024 screen") << phone << QSize(1280, 999) << Device::phoneWindowSize;
    // A screen 738 points high shrinks the phone window to 319 x 690; one 999 points high leaves
    // it whole.
    QTest::newRow("phone, laptop screen") << phone << QSize(1366, 738) << QSize(319, 690);
    // An empty size, as when the screen is unknown, leaves the full window.
    QTest::newRow("screen unknown") << pad << QSize() << Device::tabletWindowSize;
}

void TestDevice::launchWindowFitsTheScreen()
{
    QFETCH(QStringList, arguments);
    QFETCH(QSize, available);
    QFETCH(QSize, window);
    Device device;
    QVERIFY(device.applyArguments(arguments));
    const bool pad = device.isPad();
    device.fitLaunchWindowInto(available);
    const QSize size = device.launchWindowSize();
    QCOMPARE(size, window);
    // The proportions and the idiom stay those of the device asked for.
    const QSize full = pad ? Device::tabletWindowSize : Device::phoneWindowSize;
    // The ratios must agree within 0.005, which allows for sizes rounded to whole points.
    QVERIFY(qAbs(qreal(size.width()) / size.height() - qreal(full.width()) / full.height()) < 0.005);
    device.updateFromWindowSize(size);
    // A shrunken tablet window, such as 661 x 951, must still read as a tablet when it is fed back
    // as a window size.
    QCOMPARE(device.isPad(), pad);
}

LUMIVEX_TEST_GUILESS_MAIN(TestDevice)
#include "tst_device.moc"
