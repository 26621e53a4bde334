// What the app shell's screens draw and how taps and swipes reach their state: the
// splash screen's routed content, the onboarding's paths and the settings list.

#include "creation/pushnotificationpopup.h"
#include "screens/contentview.h"
#include "screens/onboardingview.h"
#include "screens/settingsview.h"
#include "screens/splashview.h"
#include "support/recordingurlopener.h"
#include "support/screenview.h"
#include "support/testsupport.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

using QuickItems::tap;

namespace {

QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// A horizontal drag across most of `item`, as a finger swiping to the next (-1) or the
// previous (+1) page.
void swipe(QQuickWindow* window, QQuickItem* item, int direction)
{
    const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 3});
    const qreal distance = item->width() * 0.6 * direction;
    QPoint point = (centre - QPointF(distance / 2, 0)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, point);
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(window, point + QPoint(static_cast<int>(distance * step / 10), 0), 10);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, point + QPoint(static_cast<int>(distance), 0), 10);
}

// Splash services whose fetches wait in `fetches` and whose maintenance flag is read from
// `maintenance` when a decision asks; the onboarding is never complete.
SplashServices waitingSplashServices(QList<std::function<void(bool)>>& fetches, const bool& maintenance)
{
    SplashServices services;
    services.fetchConfig = [&fetches](std::function<void(bool)> completion) {
        fetches.append(std::move(completion));
    };
    services.remoteFlag = [&maintenance](const QString&) { return maintenance; };
    services.requestTrackingAuthorization = [](std::function<void(int)> handler) { handler(3); };
    services.setBadgeNumber = [](int) {};
    services.isOnboardingComplete = [] { return false; };
    services.records = ScreenRecords::live();
    return services;
}

} // namespace

class TestShellScreens : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScopedUserDefaults> m_defaults;
    std::unique_ptr<ScopedKeychain> m_keychain;
    std::shared_ptr<RecordingAnalytics> m_analytics;
    std::shared_ptr<RecordingUrlOpener> m_opener;

private slots:
    void initTestCase()
    {
        TestConfig::install();
        ScreenView::prepare();
    }
    void init()
    {
        m_defaults = std::make_unique<ScopedUserDefaults>();
        m_keychain = std::make_unique<ScopedKeychain>();
        m_analytics = RecordingAnalytics::install();
        m_opener = RecordingUrlOpener::install();
    }
    void cleanup()
    {
        RecordingUrlOpener::uninstall();
        RecordingAnalytics::uninstall();
        m_keychain.reset();
        m_defaults.reset();
    }

    void onboardingPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("next, then get started") << "buttons";
        QTest::newRow("swipe, then get started") << "swipe";
        QTest::newRow("swipe there and back, then the buttons") << "swipe back";
    }
    void onboardingPaths()
    {
        QFETCH(QString, path);
        OnboardingView state;
        ScreenView screen("OnboardingView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));
        QQuickItem* pager = screen.find("onboardingPager");
        QVERIFY(screen.find("pageDots"));
        QCOMPARE(textOf(QuickItems::find(screen.find("firstPage"), "pageButtonLabel")),
                 QStringLiteral("Next"));

        if (path == "buttons") {
            QVERIFY(tap(QuickItems::find(screen.find("firstPage"), "pageButton")));
            QCOMPARE(state.currentTab(), 1);
        } else {
            swipe(&screen.window(), pager, -1);
            QTRY_COMPARE(state.currentTab(), 1);
            if (path == "swipe back") {
                QTRY_VERIFY(screen.find("secondPage") &&
                            qAbs(screen.find("secondPage")->mapToScene({0, 0}).x()) < 1);
                QTRY_VERIFY(
                    !pager->property("contentItem").value<QQuickItem*>()->property("moving").toBool());
                swipe(&screen.window(), pager, +1);
                QTRY_COMPARE(state.currentTab(), 0);
                QTRY_VERIFY(qAbs(screen.find("firstPage")->mapToScene({0, 0}).x()) < 1);
                QTRY_VERIFY(
                    !pager->property("contentItem").value<QQuickItem*>()->property("moving").toBool());
                QCOMPARE(textOf(QuickItems::find(screen.find("firstPage"), "pageButtonLabel")),
                         QStringLiteral("Next"));
                QVERIFY(tap(QuickItems::find(screen.find("firstPage"), "pageButton")));
                QCOMPARE(state.currentTab(), 1);
            }
        }
        // The pager follows the state, and both pages now read "Get started": the label
        // comes from the selection, not from the page's place.
        QTRY_COMPARE(pager->property("currentIndex").toInt(), 1);
        QQuickItem* secondPage = screen.find("secondPage");
        QTRY_VERIFY(secondPage && qAbs(secondPage->mapToScene({0, 0}).x()) < 1);
        QCOMPARE(textOf(QuickItems::find(secondPage, "pageButtonLabel")), QStringLiteral("Get started"));
        QVERIFY(!state.onboardingCompleted());
        QVERIFY(!m_defaults->defaults().boolean("isOnboardingComplete"));

        QVERIFY(tap(QuickItems::find(secondPage, "pageButton")));
        QVERIFY(state.onboardingCompleted());
        QVERIFY(m_defaults->defaults().boolean("isOnboardingComplete"));
        // The main frame replaces the pages in place.
        QTRY_VERIFY(screen.find("contentView"));
        QVERIFY(!screen.find("onboardingPager"));
    }

    void aShortWindowKeepsThePictureHigh()
    {
        OnboardingView state;
        ScreenView screen("OnboardingView", {{"view", QVariant::fromValue<QObject*>(&state)}},
                          QSize(390, 560));
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));
        QQuickItem* page = screen.find("firstPage");
        QQuickItem* image = QuickItems::find(page, "pageImage");
        QCOMPARE(image->height(), 500.0);
        // The stack, centred, runs over both edges by the same amount.
        const qreal above = -image->mapToItem(page, {0, 0}).y();
        QQuickItem* button = QuickItems::find(page, "pageButton");
        const qreal below = button->mapToItem(page, {0, button->height()}).y() + 50 - page->height();
        QVERIFY(above > 0);
        QVERIFY(qAbs(above - below) < 1);
    }

    // The main frame's header starts at the top of the frame; the title and the gear
    // carry their faint shadows (black at 0.05, one point down).
    void theMainFrameHeader()
    {
        ContentView state;
        ScreenView screen("ContentView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));
        QQuickItem* header = screen.find("header");
        QVERIFY(header);
        QCOMPARE(header->mapToScene({0, 0}).y(), 0.0);

        QQuickItem* title = screen.find("appTitle");
        QVERIFY(title);
        QCOMPARE(title->property("style").toInt(), 2); // Text.Raised: a copy one point below
        const QColor titleShadow = title->property("styleColor").value<QColor>();
        QCOMPARE(titleShadow.rgb(), QColor(Qt::black).rgb());
        QCOMPARE(qRound(titleShadow.alphaF() * 100), 5);

        QQuickItem* gear = screen.find("settingsButton");
        QQuickItem* gearShadow = QuickItems::find(gear, "settingsButtonShadow");
        QVERIFY(gearShadow);
        const QColor shadow = gearShadow->property("color").value<QColor>();
        QCOMPARE(shadow.rgb(), QColor(Qt::black).rgb());
        QCOMPARE(qRound(shadow.alphaF() * 100), 5);
        QCOMPARE(gearShadow->property("blurRadius").toReal(), 2.0);
        QCOMPARE(gearShadow->mapToItem(gear, {0, 0}), QPointF(0, 1));
        QCOMPARE(gearShadow->size(), gear->size());
    }

    // The screens draw with the app's own colours and the controls' fixed light style,
    // never with the desktop's: under a dark palette they look exactly as under a light one.
    void screensLookTheSameUnderADarkDesktop_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("onboarding") << "OnboardingView";
        QTest::newRow("settings") << "SettingsView";
        QTest::newRow("main frame") << "ContentView";
        QTest::newRow("notification prompt") << "PushNotificationPopup";
    }
    void screensLookTheSameUnderADarkDesktop()
    {
        QFETCH(QString, type);
        auto draw = [&type]() -> QImage {
            std::unique_ptr<QObject> state;
            if (type == QLatin1String("OnboardingView"))
                state = std::make_unique<OnboardingView>();
            else if (type == QLatin1String("SettingsView"))
                state = std::make_unique<SettingsView>();
            else if (type == QLatin1String("PushNotificationPopup"))
                state = std::make_unique<PushNotificationPopup>(PushNotificationPopupServices::live());
            else
                state = std::make_unique<ContentView>();
            ScreenView screen(type, {{"view", QVariant::fromValue(state.get())}});
            if (!screen.isReady())
                return {};
            QTest::qWait(200); // let the first frames settle
            return screen.window().grabWindow();
        };
        const QPalette light = QGuiApplication::palette();
        const QImage asDrawn = draw();
        QVERIFY(!asDrawn.isNull());

        QGuiApplication::setPalette(darkDesktopPalette());
        const QImage underDark = draw();
        QGuiApplication::setPalette(light);
        QCOMPARE(underDark, asDrawn);
    }

    void settingsListAsDrawn()
    {
        SettingsView state;
        ScreenView screen("SettingsView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));

        const QList<QQuickItem*> headers = QuickItems::findAll(screen.root(), "sectionHeader");
        QStringList headerTexts;
        for (QQuickItem* header : headers)
            headerTexts << textOf(header);
        QCOMPARE(headerTexts, (QStringList{"Support", "Our other apps", "Legal"}));
        // Headers in order down the screen.
        QVERIFY(headers[0]->mapToScene({0, 0}).y() < headers[1]->mapToScene({0, 0}).y());
        QVERIFY(headers[1]->mapToScene({0, 0}).y() < headers[2]->mapToScene({0, 0}).y());

        const QStringList support{"row_shareApp", "row_rateApp", "row_composeSupportMail"};
        const QStringList legal{"row_openPrivacyPolicy", "row_openTerms"};
        for (const QString& row : support)
            QVERIFY2(QuickItems::find(screen.find("section_support"), row), qPrintable(row));
        for (const QString& row : legal)
            QVERIFY2(QuickItems::find(screen.find("section_legal"), row), qPrintable(row));
        QQuickItem* otherApps = screen.find("section_other_apps");
        for (int i = 0; i < state.myApps().size(); ++i) {
            QQuickItem* row = QuickItems::find(otherApps, QStringLiteral("appRow_%1").arg(i));
            QVERIFY(row);
            QCOMPARE(textOf(QuickItems::find(row, "appName")), state.myApps().at(i).name);
            QCOMPARE(textOf(QuickItems::find(row, "appDescription")), state.myApps().at(i).description);
        }
        QVERIFY(!QuickItems::find(otherApps, QStringLiteral("appRow_%1").arg(state.myApps().size())));

        // Taps reach the actions: rate logs, then opens the review link; another app
        // opens its own link.
        QVERIFY(tap(screen.find("row_rateApp")));
        QCOMPARE(m_analytics->names(), QStringList{"rate_app_click"});
        QCOMPARE(m_opener->opened.value(0).scheme(), QStringLiteral("itms-apps"));
        QVERIFY(tap(QuickItems::find(otherApps, "appRow_2")));
        QCOMPARE(m_opener->opened.value(1).toString(), state.myApps().at(2).url);
        QCOMPARE(m_analytics->names().last(), state.myApps().at(2).eventName + "_app_click");
    }

    void otherAppTextsAreNotLookedUp()
    {
        // "share" is also a key of the string table; an app row still shows it as it is.
        ScreenView screen("AppRowView",
                          {{"name", "share"}, {"description", "rate"}, {"iconName", "avatarly"}});
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));
        QCOMPARE(textOf(screen.find("appName")), QStringLiteral("share"));
        QCOMPARE(textOf(screen.find("appDescription")), QStringLiteral("rate"));
    }

    void splashRouteChanges_data()
    {
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("fades");
        QTest::newRow("flag off: the app fades in") << false << "onboardingView" << true;
        QTest::newRow("flag on: the notice at once") << true << "maintenanceView" << false;
    }
    void splashRouteChanges()
    {
        QFETCH(bool, maintenance);
        QFETCH(QString, screen);
        QFETCH(bool, fades);
        QList<std::function<void(bool)>> fetches;
        ConsoleCapture console;
        SplashView state(waitingSplashServices(fetches, maintenance));
        ScreenView view("SplashView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(view.isReady(), qPrintable(view.errors()));

        // The appearance starts the one fetch; the logo stays until it ends.
        QTRY_COMPARE(fetches.size(), 1);
        QVERIFY(view.find("logoView"));
        QCOMPARE(view.find("splashIcon")->scale(), 1.1);
        QTest::qWait(50);
        QVERIFY(view.find("logoView"));

        fetches.first()(true);
        if (fades) {
            // Both are on screen while the one-second change runs.
            QVERIFY(view.find("logoView"));
            QTRY_VERIFY(view.find(screen));
            QVERIFY(view.find(screen)->opacity() < 1);
        } else {
            QVERIFY(!view.find("logoView"));
            QVERIFY(view.find(screen));
            QCOMPARE(view.find(screen)->opacity(), 1.0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!view.find("logoView"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(view.find(screen)->opacity(), 1.0, 5000);
    }

    // The splash screen appears (the first fetch, the tracking request, the launch count)
    // with the first frame that puts the logo on screen, not while the window is built,
    // and only once however many frames follow.
    void splashAppearsWithItsFirstFrame()
    {
        QList<std::function<void(bool)>> fetches;
        ConsoleCapture console;
        SplashView state(waitingSplashServices(fetches, false));
        const qint64 opens = UserDefaults::standard().integer(QStringLiteral("appOpenCount"));
        ScreenView view("SplashView", {{"view", QVariant::fromValue<QObject*>(&state)}}, {390, 844},
                        ScreenView::Shown::Later);
        QVERIFY2(view.isReady(), qPrintable(view.errors()));
        QVERIFY(view.find("logoView"));
        QTest::qWait(100);
        QCOMPARE(fetches.size(), 0);
        QCOMPARE(console.lines().count("ATTStatus: authorized"), 0);
        QCOMPARE(UserDefaults::standard().integer(QStringLiteral("appOpenCount")), opens);

        QSignalSpy frames(&view.window(), &QQuickWindow::frameSwapped);
        view.show();
        QTRY_COMPARE(fetches.size(), 1);
        QVERIFY(frames.count() > 0);
        QCOMPARE(console.lines().count("ATTStatus: authorized"), 1);
        QCOMPARE(UserDefaults::standard().integer(QStringLiteral("appOpenCount")), opens + 1);

        const qsizetype framesSoFar = frames.count();
        view.window().update();
        QTRY_VERIFY(frames.count() > framesSoFar);
        QTest::qWait(50);
        QCOMPARE(fetches.size(), 1);
        QCOMPARE(UserDefaults::standard().integer(QStringLiteral("appOpenCount")), opens + 1);
    }

    void maintenanceAtAReturnNeverShowsTheLogo()
    {
        bool maintenance = false;
        QList<std::function<void(bool)>> fetches;
        ConsoleCapture console;
        SplashView state(waitingSplashServices(fetches, maintenance));
        ScreenView view("SplashView", {{"view", QVariant::fromValue<QObject*>(&state)}});
        QVERIFY2(view.isReady(), qPrintable(view.errors()));
        fetches.first()(true);
        QTRY_VERIFY_WITH_TIMEOUT(!view.find("logoView"), 5000);

        // The onboarding goes at once and the notice fades in over it; no logo between.
        maintenance = true;
        state.onWillEnterForeground();
        fetches.last()(true);
        QVERIFY(!view.find("onboardingView"));
        QVERIFY(!view.find("logoView"));
        QTRY_VERIFY(view.find("maintenanceView"));
        QVERIFY(!view.find("logoView"));
        QVERIFY(view.find("maintenanceView")->opacity() < 1);
        QTRY_COMPARE_WITH_TIMEOUT(view.find("maintenanceView")->opacity(), 1.0, 5000);

        // And back: the notice goes at once, the onboarding fades in.
        maintenance = false;
        state.onWillEnterForeground();
        fetches.last()(true);
        QVERIFY(!view.find("maintenanceView"));
        QVERIFY(!view.find("logoView"));
        QTRY_VERIFY(view.find("onboardingView"));
        QVERIFY(!view.find("logoView"));
        QTRY_COMPARE_WITH_TIMEOUT(view.find("onboardingView")->opacity(), 1.0, 5000);
    }
};

QTEST_MAIN(TestShellScreens)
#include "tst_shellscreens.moc"
