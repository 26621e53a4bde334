/*
 * Tests for SystemAlerts, the desktop queue of modal alerts: alerts show one at a time in the
 * order presented, and choose answers the current one and moves on to the next. Other parts feed
 * it: a PermissionPrompt through DesktopLaunchServices, the UpdateAlertPresenter interface, and a
 * DesktopStoreReview once install connects them. The tests also check that the texts of these
 * dialogs name no phone store.
 */
#include "app/applaunch.h"
#include "app/systemalerts.h"
#include "platform/applifecycle.h"
#include "platform/permissionprompt.h"
#include "platform/storereview.h"
#include "support/recordingurlopener.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSystemAlerts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TestConfig::install(); }

    void alertsQueueAndAnswerInOrder()
    {
        SystemAlerts alerts;
        QSignalSpy changed(&alerts, &SystemAlerts::currentChanged);
        QList<QPair<QString, int>> answers;
        // record makes one callback per alert that logs its name and the chosen button; the second
        // argument is ignored here.
        auto record = [&answers](const QString& who) {
            return [&answers, who](int button, int) { answers.append({who, button}); };
        };
        alerts.present(SystemAlerts::Alert{"first", "", {"No", "Yes"}, false, record("first")});
        alerts.present(SystemAlerts::Alert{"second", "", {"No", "Yes"}, false, record("second")});
        // The second alert waits in the queue, so currentChanged has fired only for the first.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(alerts.title(), QStringLiteral("first"));
        alerts.choose(1);
        QCOMPARE(alerts.title(), QStringLiteral("second"));
        alerts.choose(0);
        QVERIFY(!alerts.isPresented());
        QCOMPARE(answers, (QList<QPair<QString, int>>{{"first", 1}, {"second", 0}}));
        // With nothing shown, choose is ignored and calls no handler.
        alerts.choose(1); // nothing shown: nothing happens
        QCOMPARE(answers.size(), 2);
    }

    void oneQuestionAskedTwiceIsShownOnce()
    {
        // The tracking question comes at launch from the splash screen's appearance and
        // from the first activation; the user answers it once and both hear the answer.
        QTemporaryDir dir;
        AppLifecycle lifecycle;
        DesktopLaunchServices platform(lifecycle, {});
        SystemAlerts alerts;
        // No store review is passed; only permission prompts reach the alerts here.
        alerts.install(platform, nullptr);
        // The prompt keeps its status in an ini file inside the temporary directory, so nothing
        // persists past the test.
        const PermissionPrompt prompt(dir.filePath("permissions.ini"), "tracking/authorizationStatus");
        QMutex mutex;
        QList<int> statuses;
        // The handler and the test both touch statuses; the lock keeps those accesses from
        // overlapping.
        auto handler = [&mutex, &statuses](int status) {
            QMutexLocker lock(&mutex);
            statuses.append(status);
        };
        prompt.request("Track?", 3, 2, handler);
        prompt.request("Track?", 3, 2, handler);
        QTRY_VERIFY(alerts.isPresented());
        // A short wait gives a second alert time to appear before the queue is counted.
        QTest::qWait(50);
        QCOMPARE(alerts.pendingCount(), 1);
        QCOMPARE(alerts.buttons(), (QStringList{"Don't Allow", "Allow"}));
        // Allow, the second button, answers both requests, and each handler gets status 3.
        alerts.choose(1);
        QTRY_COMPARE(
            [&] {
                QMutexLocker lock(&mutex);
                return statuses;
            }(),
            (QList<int>{3, 3}));
        QCOMPARE(prompt.status(), 3);
        QVERIFY(!alerts.isPresented());
    }

    void updateAlertButtonsMapToChoices_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("choice");
        QTest::newRow("Update") << 0 << int(UpdateAlertChoice::Update);
        QTest::newRow("Next time") << 1 << int(UpdateAlertChoice::NextTime);
        QTest::newRow("Skip this version") << 2 << int(UpdateAlertChoice::SkipThisVersion);
        // Closing the alert without a button, index -1, counts as Next time.
        QTest::newRow("closed without a button") << -1 << int(UpdateAlertChoice::NextTime);
    }
    void updateAlertButtonsMapToChoices()
    {
        QFETCH(int, button);
        QFETCH(int, choice);
        SystemAlerts alerts;
        const UpdateAlert alert =
            UpdateAlert::make("Lumivex", StoreVersionInfo{"2.0", {}, QUrl("https://apps.example.com")});
        std::optional<UpdateAlertChoice> chosen;
        // The cast picks the UpdateAlertPresenter overload of present, which turns the button
        // index into an UpdateAlertChoice for the callback.
        static_cast<UpdateAlertPresenter&>(alerts).present(alert,
                                                           [&chosen](UpdateAlertChoice c) { chosen = c; });
        QCOMPARE(alerts.title(), QStringLiteral("Update Available"));
        QCOMPARE(alerts.buttons(), (QStringList{"Update", "Next time", "Skip this version"}));
        alerts.choose(button);
        QVERIFY(chosen);
        QCOMPARE(int(*chosen), choice);
    }

    void reviewRequestNeedsAStarToSendTheUserToTheStore()
    {
        auto opener = RecordingUrlOpener::install();
        AppLifecycle lifecycle;
        DesktopLaunchServices platform(lifecycle, {});
        DesktopStoreReview review;
        SystemAlerts alerts;
        alerts.install(platform, &review);

        review.requestReview();
        // A second request while the first is showing is dropped, not queued.
        review.requestReview(); // one request at a time on screen
        QCOMPARE(alerts.pendingCount(), 1);
        QVERIFY(alerts.asksForRating());
        // The second argument is the star rating; Submit with zero stars opens nothing.
        alerts.choose(1, 0); // "Submit" without a rating
        QVERIFY(opener->opened.isEmpty());

        review.requestReview();
        // Not Now ignores the rating, even five stars.
        alerts.choose(0, 5); // "Not Now"
        QVERIFY(opener->opened.isEmpty());

        review.requestReview();
        // Submit with a rating opens the store's review page once.
        alerts.choose(1, 4);
        QCOMPARE(opener->opened.size(), 1);
        QCOMPARE(opener->opened.first().toString(),
                 QStringLiteral("https://apps.example.com/us/app/id1000000001?action=write-review"));
        RecordingUrlOpener::uninstall();
    }

    // The desktop's own dialogs stand in for the phone's and name no store the desktop
    // does not have.
    void standInDialogsNameNoStoreThatIsNotThere_data()
    {
        // Each row joins an alert's title, message and button labels with newlines into one text.
        QTest::addColumn<QString>("texts");
        auto joined = [](const SystemAlerts::Alert& alert) {
            return QStringList{alert.title, alert.message, alert.buttons.join(' ')}.join('\n');
        };
        QTest::newRow("store review") << joined(SystemAlerts::reviewAlert({}));
        QTest::newRow("notifications") << joined(SystemAlerts::notificationAlert({}));
        QTest::newRow("a permission") << joined(SystemAlerts::permissionAlert("Allow tracking?", {}));
        const UpdateAlert update =
            UpdateAlert::make("Lumivex", StoreVersionInfo{"2.0", {}, QUrl("https://apps.example.com")});
        QTest::newRow("update") << QStringList{update.title, update.message, update.updateButton,
                                               update.nextTimeButton, update.skipButton}
                                       .join('\n');
    }
    void standInDialogsNameNoStoreThatIsNotThere()
    {
        QFETCH(QString, texts);
        // The check ignores case, so any spelling of the listed store names fails and prints the
        // whole text.
        for (const char* store : {"App Store", "iTunes", "Play Store", "Google Play"})
            QVERIFY2(!texts.contains(QLatin1String(store), Qt::CaseInsensitive), qPrintable(texts));
    }
};

LUMIVEX_TEST_MAIN(TestSystemAlerts)
#include "tst_systemalerts.moc"
