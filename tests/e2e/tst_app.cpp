// The whole app against the local stand-in service, in one offscreen window of a phone's
// or a tablet's size (LUMIVEX_E2E_IDIOM=phone|pad), from fresh data folders: the first
// launch through the onboarding to the main frame and its settings, the maintenance
// notice across returns to the foreground, and the platform's own dialogs. Each step
// leaves a picture in <build>/screenshots/app_<step>_<phone|tablet>.png.
//
// The generation road (home → picker → style → result → save) runs on the drawn home and
// editing screens; the desktop's file dialog is answered through the picker's state.

#include "app/lumivexapp.h"
#include "creation/homeview.h"
#include "creation/imageeditview.h"
#include "platform/applifecycle.h"
#include "platform/device.h"
#include "platform/sharesheet.h"
#include "platform/storereview.h"
#include "platform/userdefaults.h"
#include "screens/splashview.h"
#include "services/networkmanager.h"
#include "support/apprun.h"
#include "support/devservice.h"
#include "support/quickitems.h"
#include "support/recordingurlopener.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using QuickItems::find;
using QuickItems::tap;

class TestApp : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppRun> m_run;

    QQuickWindow* window() const { return m_run->window(); }

    void shoot(const QString& step) { QVERIFY(m_run->shoot(step)); }

    // Waits for the named screen to be the only one left on screen (a change of route
    // fades the old one out over a second).
    void waitForScreen(const QString& name)
    {
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), name) != nullptr, AppRun::stepTimeout);
        const QStringList screens{"logoView", "maintenanceView", "onboardingView", "contentView"};
        for (const QString& other : screens) {
            if (other != name && other != QLatin1String("onboardingView"))
                QTRY_VERIFY_WITH_TIMEOUT(find(window(), other) == nullptr, AppRun::stepTimeout);
        }
        QTRY_COMPARE_WITH_TIMEOUT(find(window(), name)->opacity(), 1.0, AppRun::stepTimeout);
    }

    void writeRemoteConfig(bool maintenance)
    {
        QFile file(m_run->service().remoteConfigPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(jsonText(maintenance ? "{'show_maintenance_mode': 'true'}"
                                        : "{'show_maintenance_mode': 'false'}"));
    }

    // How many requests of `endpoint` ("lookup", "remote_config", …) the stand-in answered.
    int requestsTo(const QString& endpoint) const
    {
        int count = 0;
        for (const QJsonObject& request : m_run->service().requests())
            count += request.value("endpoint").toString() == endpoint ? 1 : 0;
        return count;
    }

    void returnToForeground()
    {
        AppLifecycle::shared().handleApplicationState(Qt::ApplicationHidden);
        AppLifecycle::shared().handleApplicationState(Qt::ApplicationActive);
    }

    // Answers every queued system alert with `button`, `times` alerts in all.
    void answerAlerts(int times, int button)
    {
        for (int i = 0; i < times; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(m_run->app().alerts().isPresented(), AppRun::stepTimeout);
            QVERIFY(tap(find(window(), QStringLiteral("alertButton%1").arg(button))));
        }
    }

    // Every item draws a symbol the app has: none asks for one it lacks, nor for one
    // without a name.
    static void failOnMissingSymbols()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("No glyph for the system symbol")));
    }

private slots:
    void initTestCase()
    {
        failOnMissingSymbols();
        DevService::Options service;
        service.pendingPolls = 0; // the first status answer completes the job
        m_run = std::make_unique<AppRun>();
        QString error;
        QVERIFY2(m_run->start(
                     service, [this] { writeRemoteConfig(false); }, &error),
                 qPrintable(error));
        QCOMPARE(window()->size(), Device::current().launchWindowSize());
    }

    void init() { failOnMissingSymbols(); }

    void cleanupTestCase() { m_run.reset(); }

    void firstLaunchAsksOnceThenShowsTheOnboarding()
    {
        QVERIFY(find(window(), "logoView"));
        shoot("logo");
        // The delegate's launch ran before the splash screen was built, with the one
        // service client of the run.
        QCOMPARE(&m_run->app().delegate().networkManager(), &NetworkManager::shared());
        // The notification permission at launch, and the tracking question asked by the
        // splash screen's appearance and by the first activation: one dialog each, the
        // launch's first.
        QTRY_VERIFY_WITH_TIMEOUT(m_run->app().alerts().isPresented(), AppRun::stepTimeout);
        QCOMPARE(m_run->app().alerts().title(), SystemAlerts::notificationAlert({}).title);
        shoot("permission");
        answerAlerts(2, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_run->app().alerts().isPresented(), AppRun::stepTimeout);
        QTest::qWait(200);
        QVERIFY(!m_run->app().alerts().isPresented());

        // Both tracking requests of the launch (appearance and first activation) hear the
        // one answer.
        QTRY_COMPARE_WITH_TIMEOUT(m_run->console().lines().count("ATTStatus: authorized"), 2,
                                  AppRun::stepTimeout);

        waitForScreen("onboardingView");
        QCOMPARE(UserDefaults::standard().integer("appOpenCount"), 1);
        QCOMPARE(m_run->app().splash()->route(), QStringLiteral("onboarding"));
        shoot("onboarding_first");
    }

    void onboardingStepsToTheMainFrame()
    {
        QQuickItem* firstPage = find(window(), "firstPage");
        QVERIFY(firstPage);
        QCOMPARE(QuickItems::find(firstPage, "pageButtonLabel")->property("text").toString(),
                 QStringLiteral("Next"));
        QVERIFY(find(window(), "pageDots"));
        QVERIFY(tap(QuickItems::find(firstPage, "pageButton")));

        QQuickItem* pager = find(window(), "onboardingPager");
        QTRY_COMPARE_WITH_TIMEOUT(pager->property("currentIndex").toInt(), 1, AppRun::stepTimeout);
        QQuickItem* secondPage = find(window(), "secondPage");
        QTRY_VERIFY_WITH_TIMEOUT(secondPage && qAbs(secondPage->mapToScene({0, 0}).x()) < 1,
                                 AppRun::stepTimeout);
        QCOMPARE(QuickItems::find(secondPage, "pageButtonLabel")->property("text").toString(),
                 QStringLiteral("Get started"));
        QVERIFY(!UserDefaults::standard().boolean("isOnboardingComplete"));
        shoot("onboarding_second");

        QVERIFY(tap(QuickItems::find(secondPage, "pageButton")));
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "contentView"), AppRun::stepTimeout);
        QVERIFY(UserDefaults::standard().boolean("isOnboardingComplete"));
        QVERIFY(!find(window(), "firstPage"));
        QVERIFY(find(window(), "appTitle"));
        shoot("content");
    }

    void settingsArePushedAndPopped()
    {
        QVERIFY(tap(find(window(), "settingsButton")));
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "settingsView"), AppRun::stepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!find(window(), "contentFrame"), AppRun::stepTimeout);
        QQuickItem* settings = find(window(), "settingsView");
        QTRY_COMPARE_WITH_TIMEOUT(settings->mapToScene({0, 0}).x(), 0.0, AppRun::stepTimeout);
        shoot("settings");

        // Sharing shows the store link with a copy button; on a tablet as a popover in
        // the middle of the window.
        QVERIFY(tap(find(window(), "row_shareApp")));
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "shareSheet"), AppRun::stepTimeout);
        QVERIFY(find(window(), "sharedText")
                    ->property("text")
                    .toString()
                    .contains("https://apps.example.com/us/app/id1000000001"));
        QCOMPARE(ShareSheet::shared().asPopover(), Device::current().isPad());
        if (Device::current().isPad()) {
            QQuickItem* sheet = find(window(), "shareSheet");
            const QPointF centre = sheet->mapToScene({sheet->width() / 2, sheet->height() / 2});
            QVERIFY(qAbs(centre.x() - window()->width() / 2.0) < 1);
            QVERIFY(qAbs(centre.y() - window()->height() / 2.0) < 1);
        }
        shoot("share");
        QVERIFY(tap(find(window(), "closeShareButton")));
        QTRY_VERIFY(!ShareSheet::shared().isPresented());
        // Escape closes the sheet on top, and only it; then it goes back from the settings.
        QVERIFY(tap(find(window(), "row_shareApp")));
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "shareSheet"), AppRun::stepTimeout);
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(!ShareSheet::shared().isPresented());
        QVERIFY(find(window(), "settingsView"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "contentFrame"), AppRun::stepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!find(window(), "settingsView"), AppRun::stepTimeout);
        QVERIFY(tap(find(window(), "settingsButton")));
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "settingsView"), AppRun::stepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!find(window(), "navigation")->property("busy").toBool(),
                                 AppRun::stepTimeout);

        QVERIFY(tap(find(window(), "row_openPrivacyPolicy")));
        QCOMPARE(m_run->opener().opened.last().toString(),
                 QStringLiteral("https://docs.example.com/docs/lumivex/privacy_policy"));

        QVERIFY(tap(find(window(), "backButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(window(), "settingsView"), AppRun::stepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "contentFrame"), AppRun::stepTimeout);
        // And again.
        QVERIFY(tap(find(window(), "settingsButton")));
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "settingsView"), AppRun::stepTimeout);
        QVERIFY(tap(find(window(), "backButton")));
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "contentFrame"), AppRun::stepTimeout);
    }

    void maintenanceComesAndGoesWithReturnsToTheForeground()
    {
        m_run->analytics().clear();
        writeRemoteConfig(true);
        // Nothing changes while the app stays in the foreground: losing and regaining the
        // focus (to a dialog of the system's, say) is an activation but no return, so it
        // asks for tracking and looks the store up again, and fetches nothing.
        int trackingLines = m_run->console().lines().count("ATTStatus: authorized");
        const int lookups = requestsTo("lookup");
        const int fetches = requestsTo("remote_config");
        AppLifecycle::shared().handleApplicationState(Qt::ApplicationInactive);
        AppLifecycle::shared().handleApplicationState(Qt::ApplicationActive);
        QTRY_COMPARE_WITH_TIMEOUT(m_run->console().lines().count("ATTStatus: authorized"), trackingLines + 1,
                                  AppRun::stepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo("lookup"), lookups + 1, AppRun::stepTimeout);
        // A fetch, had one started with the lookup, is answered as fast as the lookup.
        QVERIFY(!QTest::qWaitFor(
            [&] { return requestsTo("remote_config") > fetches || find(window(), "maintenanceView"); },
            2000));
        QVERIFY(find(window(), "contentView"));
        QCOMPARE(m_run->analytics().names().count("maintenance_screen_shown"), 0);

        trackingLines = m_run->console().lines().count("ATTStatus: authorized");
        returnToForeground();
        waitForScreen("maintenanceView");
        // Each activation asks again and hears the remembered answer.
        QTRY_COMPARE_WITH_TIMEOUT(m_run->console().lines().count("ATTStatus: authorized"), trackingLines + 1,
                                  AppRun::stepTimeout);
        QCOMPARE(m_run->analytics().names().count("maintenance_screen_shown"), 1);
        shoot("maintenance");

        writeRemoteConfig(false);
        returnToForeground();
        waitForScreen("contentView");
        QCOMPARE(m_run->app().splash()->route(), QStringLiteral("content"));
        QCOMPARE(m_run->analytics().names().count("maintenance_screen_shown"), 1);
        QCOMPARE(UserDefaults::standard().integer("appOpenCount"), 1);
    }

    void reviewRequestAsksForStarsAndLinksToTheStore()
    {
        m_run->opener().opened.clear();
        auto* review = dynamic_cast<DesktopStoreReview*>(&StoreReview::shared());
        QVERIFY(review);
        review->requestReview();
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "ratingStars"), AppRun::stepTimeout);
        // "Submit" waits for a rating.
        QVERIFY(tap(find(window(), "alertButton1")));
        QVERIFY(m_run->app().alerts().isPresented());
        QVERIFY(tap(find(window(), "star4")));
        shoot("review");
        QVERIFY(tap(find(window(), "alertButton1")));
        QVERIFY(!m_run->app().alerts().isPresented());
        QCOMPARE(m_run->opener().opened.size(), 1);
        QCOMPARE(m_run->opener().opened.first().host(), QStringLiteral("apps.example.com"));
    }

    void aNewerStoreVersionShowsTheUpdateAlert()
    {
        QFile lookup(m_run->service().lookupPath());
        QVERIFY(lookup.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lookup.write(jsonText(
            "{'resultCount': 1, 'results': [{'version': '9.0.0', 'currentVersionReleaseDate': "
            "'2020-01-01T00:00:00Z', 'trackViewUrl': 'https://apps.example.com/app/id1000000001'}]}"));
        lookup.close();
        returnToForeground();
        QTRY_VERIFY_WITH_TIMEOUT(m_run->app().alerts().isPresented(), AppRun::stepTimeout);
        QCOMPARE(m_run->app().alerts().title(), QStringLiteral("Update Available"));
        QCOMPARE(m_run->app().alerts().buttons(), (QStringList{"Update", "Next time", "Skip this version"}));
        shoot("update");
        // "Update" hands the store page to the platform's link opener.
        m_run->opener().opened.clear();
        QVERIFY(tap(find(window(), "alertButton0")));
        QVERIFY(!m_run->app().alerts().isPresented());
        QCOMPARE(m_run->opener().opened, QList<QUrl>{QUrl("https://apps.example.com/app/id1000000001")});
    }

    // The road of one generation on the main frame: pick → style → result → save.
    void generationRoadEndsInASavedPicture()
    {
        QQuickItem* homeItem = find(window(), "homeView");
        QVERIFY(homeItem);
        auto* homeState = qobject_cast<HomeView*>(homeItem->property("view").value<QObject*>());
        QVERIFY(homeState);
        shoot("home");
        m_run->console().clear();

        // Pick: the upload button presents the picker; the test answers the desktop's
        // file dialog with a photo.
        QVERIFY(tap(find(window(), "uploadButton")));
        QTRY_VERIFY_WITH_TIMEOUT(homeState->picker(), AppRun::stepTimeout);
        const QString photoPath = m_run->homePath("photo.png");
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(QColor(120, 160, 220));
        QVERIFY(photo.save(photoPath));
        homeState->picker()->finishPicking(QUrl::fromLocalFile(photoPath));
        QTRY_VERIFY_WITH_TIMEOUT(homeState->editView(), AppRun::stepTimeout);
        ImageEditView* edit = homeState->editView();
        // The editing screen is drawn over the whole window, for this state.
        QQuickItem* cover = find(window(), "editScreen");
        QVERIFY(cover);
        auto* editItem = cover->property("item").value<QQuickItem*>();
        QVERIFY(editItem);
        QCOMPARE(editItem->property("view").value<QObject*>(), edit);
        QCOMPARE(editItem->size(), QSizeF(window()->size()));
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "tile_Anime"), AppRun::stepTimeout);
        shoot("edit");

        // Style: a tap on a tile runs a generation against the stand-in, which ends with
        // its picture on the screen.
        QVERIFY(tap(find(window(), "tile_Anime")));
        QTRY_VERIFY_WITH_TIMEOUT(edit->generatedImage().has_value(), 30'000);
        QVERIFY(!edit->showAlert());
        QCOMPARE(edit->selectedFilter(), FilterOption::builtInList().first());
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "feedbackRow"), AppRun::stepTimeout);
        shoot("result");

        // Save: the first save asks for the Pictures folder in the app's own dialog.
        edit->saveGeneratedImage();
        QTRY_VERIFY_WITH_TIMEOUT(m_run->app().alerts().isPresented(), AppRun::stepTimeout);
        // The question shows above the editing screen's cover over the window.
        QVERIFY(find(window(), "systemAlertView")->z() > cover->z());
        shoot("photo_permission");
        answerAlerts(1, 1);
        const QDir saved(m_run->homePath("Pictures/Lumivex"));
        QTRY_COMPARE_WITH_TIMEOUT(saved.entryList({"*.jpg"}, QDir::Files).size(), 1, AppRun::stepTimeout);

        // The remote configuration has no style list: the editing screen read it (and said
        // it could not) once, when it opened, however often its state changed since.
        QCOMPARE(
            m_run->console().lines().filter(QRegularExpression("^Failed to decode filter_options: ")).size(),
            1);
    }

    // The push token the launch stored in the keychain went up with the photo, as the
    // upload's "push_token" part.
    void theUploadCarriedThePushTokenStoredAtLaunch()
    {
        const QString stored =
            QString::fromUtf8(m_run->keychain().memory()->stored("co.brimwell.lumivex", "FCMToken"));
        QCOMPARE(stored.size(), 43); // a registration token
        QList<QJsonObject> uploads;
        for (const QJsonObject& request : m_run->service().requests()) {
            if (request.value("method").toString() == QLatin1String("POST"))
                uploads.append(request);
        }
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().value("form").toObject().value("push_token").toString(), stored);
        // Launch, token, upload and polls: the keychain was never asked on the main thread.
        QCOMPARE(m_run->keychain().memory()->mainThreadCalls.load(), 0);
    }
};

LUMIVEX_TEST_MAIN(TestApp)
#include "tst_app.moc"
