#include "platform/applifecycle.h"
#include "support/lifecycleeventlog.h"
#include "support/testprogram.h"

#include <QTest>
#include <QWindow>

namespace {

using EventLog = LifecycleEventLog;

Qt::ApplicationState stateNamed(const QString& name)
{
    if (name == "active")
        return Qt::ApplicationActive;
    if (name == "inactive")
        return Qt::ApplicationInactive;
    if (name == "hidden")
        return Qt::ApplicationHidden;
    return Qt::ApplicationSuspended;
}

} // namespace

class TestAppLifecycle : public QObject {
    Q_OBJECT

private slots:
    void transitions_data()
    {
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("launch is not a return to the foreground")
            << QStringList{"inactive", "active"} << QStringList{"active"};
        QTest::newRow("launch straight to active") << QStringList{"active"} << QStringList{"active"};
        QTest::newRow("focus lost and back")
            << QStringList{"active", "inactive", "active"} << QStringList{"active", "resign", "active"};
        QTest::newRow("minimised and restored")
            << QStringList{"active", "hidden", "inactive", "active"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
        QTest::newRow("hidden straight back to active")
            << QStringList{"active", "hidden", "active"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
        QTest::newRow("suspended counts as background")
            << QStringList{"active", "suspended", "active"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
        QTest::newRow("repeated states say nothing")
            << QStringList{"active", "active", "hidden", "suspended", "active"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
        QTest::newRow("launched hidden")
            << QStringList{"hidden", "active"} << QStringList{"background", "foreground", "active"};
        // "cover" and "uncover": the system's settings page opens over the app and closes.
        QTest::newRow("settings page and back")
            << QStringList{"active", "cover", "uncover"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
        QTest::newRow("what Qt reports under the page waits for it")
            << QStringList{"active", "cover", "inactive", "active", "inactive", "uncover"}
            << QStringList{"active", "resign", "background", "foreground"};
        QTest::newRow("minimised under the page stays in the background")
            << QStringList{"active", "cover", "hidden", "uncover"}
            << QStringList{"active", "resign", "background"};
        QTest::newRow("covered twice is covered once")
            << QStringList{"active", "cover", "cover", "uncover", "uncover"}
            << QStringList{"active", "resign", "background", "foreground", "active"};
    }
    void transitions()
    {
        QFETCH(QStringList, states);
        QFETCH(QStringList, events);
        AppLifecycle lifecycle;
        EventLog log(lifecycle);
        for (const QString& state : states) {
            if (state == QLatin1String("cover") || state == QLatin1String("uncover"))
                lifecycle.setCoveredBySystem(state == QLatin1String("cover"));
            else
                lifecycle.handleApplicationState(stateNamed(state));
        }
        QCOMPARE(log.events, events);
    }

    void stateFollowsQt()
    {
        AppLifecycle lifecycle;
        QCOMPARE(lifecycle.state(), AppLifecycle::State::Launching);
        lifecycle.handleApplicationState(Qt::ApplicationActive);
        QCOMPARE(lifecycle.state(), AppLifecycle::State::Active);
        lifecycle.handleApplicationState(Qt::ApplicationHidden);
        QCOMPARE(lifecycle.state(), AppLifecycle::State::Background);
        lifecycle.handleApplicationState(Qt::ApplicationInactive);
        QCOMPARE(lifecycle.state(), AppLifecycle::State::Inactive);
    }

    // Window systems that keep the application inactive while its window is minimised
    // still give a return to the foreground.
    void minimisedWindowCountsAsHidden()
    {
        AppLifecycle lifecycle;
        EventLog log(lifecycle);
        lifecycle.handleApplicationState(Qt::ApplicationActive);
        QWindow window;
        lifecycle.followWindow(&window);
        window.show();
        window.showMinimized();
        QTRY_VERIFY(log.events.contains("background"));
        window.showNormal();
        QTRY_VERIFY(log.events.contains("foreground"));
    }
};

LUMIVEX_TEST_MAIN(TestAppLifecycle)
#include "tst_applifecycle.moc"
