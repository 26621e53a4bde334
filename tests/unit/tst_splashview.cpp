#include "platform/remoteconfigclient.h"
#include "screens/splashview.h"
#include "support/scriptedremoteconfig.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <limits>

class TestSplashView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScopedUserDefaults> m_defaults;
    std::unique_ptr<ConsoleCapture> m_console;
    std::shared_ptr<RecordingAnalytics> m_analytics;
    QList<std::function<void(bool)>> m_fetches;
    bool m_maintenance = false;
    bool m_onboardingComplete = false;
    QList<int> m_badges;
    int m_trackingStatus = 3;
    int m_trackingRequests = 0;
    // The services' calls in order; a tracking request says how many launches were
    // counted when it was made.
    QStringList m_calls;

    SplashServices services()
    {
        SplashServices s;
        s.fetchConfig = [this](std::function<void(bool)> completion) {
            m_calls << QStringLiteral("fetch");
            m_fetches.append(std::move(completion));
        };
        s.remoteFlag = [this](const QString& key) { return key == "show_maintenance_mode" && m_maintenance; };
        s.requestTrackingAuthorization = [this](std::function<void(int)> handler) {
            ++m_trackingRequests;
            m_calls << QStringLiteral("tracking, %1 launches counted")
                           .arg(m_defaults->defaults().integer("appOpenCount"));
            handler(m_trackingStatus);
        };
        s.setBadgeNumber = [this](int n) {
            m_calls << QStringLiteral("badge %1").arg(n);
            m_badges.append(n);
        };
        s.isOnboardingComplete = [this] { return m_onboardingComplete; };
        s.records = ScreenRecords::live();
        return s;
    }

    static void finish(QList<std::function<void(bool)>>& fetches, int index, bool success = true)
    {
        fetches[index](success);
    }

private slots:
    void init()
    {
        m_defaults = std::make_unique<ScopedUserDefaults>();
        m_console = std::make_unique<ConsoleCapture>();
        m_analytics = RecordingAnalytics::install();
        m_fetches.clear();
        m_maintenance = false;
        m_onboardingComplete = false;
        m_badges.clear();
        m_trackingRequests = 0;
        m_trackingStatus = 3;
        m_calls.clear();
    }
    void cleanup()
    {
        RecordingAnalytics::uninstall();
        m_console.reset();
        m_defaults.reset();
    }

    // The appearance starts the fetch, asks for tracking, then counts the launch; the
    // logo stays until the fetch ends.
    void theAppearanceFetchesAsksThenCounts()
    {
        SplashView splash(services());
        QCOMPARE(splash.route(), QStringLiteral("logo"));
        splash.onLaunchAppear();
        QCOMPARE(m_calls, (QStringList{"fetch", "tracking, 0 launches counted"}));
        QCOMPARE(m_defaults->defaults().integer("appOpenCount"), 1);
        QCOMPARE(m_console->lines(), QStringList{"ATTStatus: authorized"});
        QCoreApplication::processEvents();
        QCOMPARE(splash.route(), QStringLiteral("logo"));
    }

    // Every activation clears the badge, then asks for tracking again and prints the
    // answer; it neither fetches, nor routes, nor counts a launch.
    void everyActivationClearsTheBadgeThenAsksForTracking()
    {
        m_onboardingComplete = true;
        SplashView splash(services());
        splash.onLaunchAppear();
        finish(m_fetches, 0);
        m_calls.clear();
        m_console->clear();
        QSignalSpy routes(&splash, &SplashView::routeChanged);

        for (const int status : {0, 2, 3}) {
            m_trackingStatus = status;
            splash.onDidBecomeActive();
        }
        QCoreApplication::processEvents();
        QCOMPARE(m_calls,
                 (QStringList{"badge 0", "tracking, 1 launches counted", "badge 0",
                              "tracking, 1 launches counted", "badge 0", "tracking, 1 launches counted"}));
        QCOMPARE(m_console->lines(),
                 (QStringList{"ATTStatus: not determined", "ATTStatus: denied", "ATTStatus: authorized"}));
        QCOMPARE(routes.size(), 0);
        QCOMPARE(splash.route(), QStringLiteral("content"));
        QCOMPARE(m_defaults->defaults().integer("appOpenCount"), 1);
    }

    // A return to the foreground starts one fetch and nothing else until it ends.
    void aReturnFetchesOnly()
    {
        m_onboardingComplete = true;
        SplashView splash(services());
        splash.onLaunchAppear();
        finish(m_fetches, 0);
        m_calls.clear();
        QSignalSpy routes(&splash, &SplashView::routeChanged);
        splash.onWillEnterForeground();
        QCoreApplication::processEvents();
        QCOMPARE(m_calls, QStringList{"fetch"});
        QCOMPARE(routes.size(), 0);
        QCOMPARE(m_defaults->defaults().integer("appOpenCount"), 1);
    }

    // With a server that never answers, the logo stays for the live fallback's eight
    // seconds after the appearance; then the app starts.
    void theLogoStaysUntilTheEightSecondFallback()
    {
        // Nothing scripted: the server keeps the app waiting. The shared manager made here
        // keeps this client for the rest of the process.
        const ScriptedRemoteConfig silent;
        RemoteConfigClient::setSharedForTesting(silent.client);
        SplashServices withLiveFetch = services();
        const SplashServices live = SplashServices::live();
        withLiveFetch.fetchConfig = live.fetchConfig;
        withLiveFetch.remoteFlag = live.remoteFlag;
        SplashView splash(withLiveFetch);
        QSignalSpy routes(&splash, &SplashView::routeChanged);
        QElapsedTimer sinceAppearance;
        sinceAppearance.start();
        splash.onLaunchAppear();
        QTRY_COMPARE(silent.transport->requestCount(), 1);

        QVERIFY(!routes.wait(7500));
        QCOMPARE(splash.route(), QStringLiteral("logo"));
        QVERIFY(routes.wait(10'000));
        QVERIFY2(sinceAppearance.elapsed() >= 7990, qPrintable(QString::number(sinceAppearance.elapsed())));
        QCOMPARE(splash.route(), QStringLiteral("onboarding"));
        QVERIFY(m_console->lines().contains("Remote config fetch timed out"));
    }

    void theLaunchCountStopsAtTheLargestCount_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("after");
        const qint64 largest = std::numeric_limits<qint64>::max();
        QTest::newRow("one below the largest") << largest - 1 << largest;
        QTest::newRow("the largest") << largest << largest;
    }
    void theLaunchCountStopsAtTheLargestCount()
    {
        QFETCH(qint64, stored);
        QFETCH(qint64, after);
        m_defaults->defaults().setInteger(stored, "appOpenCount");
        SplashView splash(services());
        splash.onLaunchAppear();
        QCOMPARE(m_defaults->defaults().integer("appOpenCount"), after);
    }

    void theLaunchDecision_data()
    {
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("first run") << false << false << true << "onboarding" << true << QStringList{};
        QTest::newRow("onboarded") << false << true << true << "content" << true << QStringList{};
        QTest::newRow("fetch failed or timed out")
            << false << true << false << "content" << true << QStringList{};
        QTest::newRow("maintenance") << true << true << true << "maintenance" << false
                                     << QStringList{"maintenance_screen_shown"};
    }
    void theLaunchDecision()
    {
        QFETCH(bool, maintenance);
        QFETCH(bool, onboarded);
        QFETCH(bool, success);
        QFETCH(QString, route);
        QFETCH(bool, animated);
        QFETCH(QStringList, events);
        m_maintenance = maintenance;
        m_onboardingComplete = onboarded;
        SplashView splash(services());
        splash.onLaunchAppear();
        finish(m_fetches, 0, success);
        QCOMPARE(splash.route(), route);
        QCOMPARE(splash.routeChangeAnimated(), animated);
        QCOMPARE(splash.isActive(), !maintenance);
        QCOMPARE(m_analytics->names(), events);
    }

    void maintenanceComesAndGoesAtReturnsToTheForeground()
    {
        m_onboardingComplete = true;
        SplashView splash(services());
        splash.onLaunchAppear();
        finish(m_fetches, 0);
        QCOMPARE(splash.route(), QStringLiteral("content"));

        // Switched on while running: nothing until the next return to the foreground.
        m_maintenance = true;
        QCOMPARE(splash.route(), QStringLiteral("content"));
        splash.onWillEnterForeground();
        finish(m_fetches, 1);
        QCOMPARE(splash.route(), QStringLiteral("maintenance"));
        QVERIFY(!splash.isActive());
        QVERIFY(splash.routeChangeAnimated());

        // Staying in maintenance logs the event at every return.
        splash.onWillEnterForeground();
        finish(m_fetches, 2);
        QCOMPARE(m_analytics->names(), (QStringList{"maintenance_screen_shown", "maintenance_screen_shown"}));

        m_maintenance = false;
        splash.onWillEnterForeground();
        finish(m_fetches, 3);
        QCOMPARE(splash.route(), QStringLiteral("content"));
        QVERIFY(!splash.showMaintenanceView());
        QVERIFY(splash.routeChangeAnimated());
    }

    void aReturnBeforeTheFirstFetchEnds()
    {
        m_onboardingComplete = true;
        SplashView splash(services());
        splash.onLaunchAppear();
        splash.onWillEnterForeground();
        finish(m_fetches, 1); // the foreground fetch answers first, flag off
        QCOMPARE(splash.route(), QStringLiteral("content"));

        // The first fetch arrives late with the flag on: only the hidden flag changes.
        m_maintenance = true;
        finish(m_fetches, 0);
        QVERIFY(splash.isActive());
        QVERIFY(splash.showMaintenanceView());
        QCOMPARE(splash.route(), QStringLiteral("content"));
    }

    // Every route the screen publishes, with how it is drawn: "route insertion/removal",
    // each "animated" or "at once".
    static QStringList recordRoutes(SplashView& splash, const std::function<void()>& run)
    {
        QStringList routes;
        auto how = [](bool animated) {
            return animated ? QStringLiteral("animated") : QStringLiteral("at once");
        };
        const auto connection = QObject::connect(&splash, &SplashView::routeChanged, [&] {
            routes << splash.route() + " " + how(splash.routeChangeAnimated()) + "/" +
                          how(splash.routeRemovalAnimated());
        });
        run();
        QObject::disconnect(connection);
        return routes;
    }

    // The logo shows only until the first decision: a decision publishes its route once,
    // the old screen going at once when the change that removed it was not animated.
    void eachDecisionPublishesOneRoute()
    {
        m_onboardingComplete = true;
        SplashView splash(services());
        splash.onLaunchAppear();
        QCOMPARE(recordRoutes(splash, [&] { finish(m_fetches, 0); }),
                 QStringList{"content animated/animated"});

        m_maintenance = true;
        splash.onWillEnterForeground();
        QCOMPARE(recordRoutes(splash, [&] { finish(m_fetches, 1); }),
                 QStringList{"maintenance animated/at once"});

        m_maintenance = false;
        splash.onWillEnterForeground();
        QCOMPARE(recordRoutes(splash, [&] { finish(m_fetches, 2); }),
                 QStringList{"content animated/at once"});
    }

    void aForegroundDecisionOverTheLogo()
    {
        // The app returns before the first fetch ends and the flag is on: the notice comes
        // in over the logo with one animation, the logo fading with it.
        m_maintenance = true;
        SplashView splash(services());
        splash.onLaunchAppear();
        splash.onWillEnterForeground();
        QCOMPARE(recordRoutes(splash, [&] { finish(m_fetches, 1); }),
                 QStringList{"maintenance animated/animated"});
        // At launch the notice replaces the logo at once.
        SplashView other(services());
        other.onLaunchAppear();
        QCOMPARE(recordRoutes(other, [&] { finish(m_fetches, 2); }),
                 QStringList{"maintenance at once/at once"});
    }

    // The choice between the onboarding and the main frame is made from the stored flag
    // each time the route changes: once the onboarding has been completed, the next return
    // of the app proper (here after a maintenance notice) is the main frame.
    void theOnboardingFlagIsReadAtEveryChangeOfRoute()
    {
        SplashView splash(services());
        splash.onLaunchAppear();
        finish(m_fetches, 0);
        QCOMPARE(splash.route(), QStringLiteral("onboarding"));
        m_onboardingComplete = true;

        m_maintenance = true;
        splash.onWillEnterForeground();
        finish(m_fetches, 1);
        QCOMPARE(splash.route(), QStringLiteral("maintenance"));
        m_maintenance = false;
        splash.onWillEnterForeground();
        finish(m_fetches, 2);
        QCOMPARE(splash.route(), QStringLiteral("content"));
    }

    void trackingStatusLines()
    {
        const QStringList expected{"ATTStatus: not determined", "ATTStatus: restricted", "ATTStatus: denied",
                                   "ATTStatus: authorized", "ATTStatus: unknown"};
        for (int status = 0; status <= 4; ++status)
            QCOMPARE(SplashView::trackingStatusLine(status), expected[status]);
        QCOMPARE(SplashView::trackingStatusLine(-1), QStringLiteral("ATTStatus: unknown"));
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestSplashView)
#include "tst_splashview.moc"
