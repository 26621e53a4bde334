#include "platform/applifecycle.h"
#include "support/lifecycleeventlog.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QTest>

// On the virtual display ./run makes, with the window manager it starts there: the
// window minimised (as its title bar's button does) and brought back by a click on its
// taskbar button is a return to the foreground, the moment the app shows the maintenance
// notice, the update alert or the rating card. Runs under tests/desktop/on-virtual-desktop.sh.

namespace {

class PlainWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white); }
};

// Runs xdotool on the test's display; returns its standard output.
QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestForegroundReturn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString taskbar = xdotool({"search", "--limit", "1", "--name", "^TaskBar$"});
        QVERIFY2(!taskbar.isEmpty() && !taskbar.startsWith("failed"), "no window manager with a taskbar");
    }

    void minimisedAndBroughtBackFromTheTaskbarIsAForegroundReturn()
    {
        AppLifecycle lifecycle;
        LifecycleEventLog log(lifecycle);
        lifecycle.followApplication();
        PlainWindow window;
        window.setTitle(QStringLiteral("Lumivex foreground return"));
        window.resize(300, 400);
        lifecycle.followWindow(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(lifecycle.state(), AppLifecycle::State::Active);
        log.events.clear();

        const QString id = QString::number(window.winId());
        QCOMPARE(xdotool({"windowminimize", "--sync", id}), QString());
        QTRY_COMPARE(lifecycle.state(), AppLifecycle::State::Background);
        QCOMPARE(log.events, QStringList({"resign", "background"}));

        // The taskbar lists the windows from its left end (nothing else is shown before
        // them): a click there brings the only window back, as a user would.
        const QString taskbar = xdotool({"search", "--limit", "1", "--name", "^TaskBar$"});
        const QStringList shape =
            xdotool({"getwindowgeometry", "--shell", taskbar}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QMap<QString, int> geometry;
        for (const QString& line : shape)
            geometry.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        QVERIFY2(geometry.value("WIDTH") > 100 && geometry.value("HEIGHT") > 0, qPrintable(shape.join(' ')));
        const QString x = QString::number(geometry.value("X") + 40);
        const QString y = QString::number(geometry.value("Y") + geometry.value("HEIGHT") / 2);
        QCOMPARE(xdotool({"mousemove", "--sync", x, y, "click", "1"}), QString());

        QTRY_COMPARE(lifecycle.state(), AppLifecycle::State::Active);
        QCOMPARE(log.events, QStringList({"resign", "background", "foreground", "active"}));
        QVERIFY(window.isExposed());
    }
};

QTEST_MAIN(TestForegroundReturn)
#include "tst_foregroundreturn.moc"
