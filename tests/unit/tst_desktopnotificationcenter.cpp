/*
 * Tests DesktopNotificationCenter, which asks the user for notification permission through an
 * injected asker and keeps the answer in an INI store, so a later centre on the same file answers
 * without asking. It also reports status, settings, badge and delegate. Handlers are expected to
 * run off the test's thread, so results are gathered under a mutex and awaited with QTRY macros
 * rather than checked right after the call. Each test uses its own QTemporaryDir, so no stored
 * answer carries over.
 */
#include "platform/desktopnotificationcenter.h"
#include "support/testprogram.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One call of an authorization handler: what it granted, any error, and the thread it ran on, so
// tests can check that the callback left the test thread.
struct Answer {
    bool granted = false;
    std::optional<PlatformError> error;
    QThread* thread = nullptr;
};

// Collects answers from the centre's worker thread.
struct Answers {
    QMutex mutex;
    QList<Answer> list;
    // The handler captures this, so the Answers object must outlive every request it is handed to;
    // each call appends one entry in arrival order.
    NotificationCenter::AuthorizationHandler handler()
    {
        return [this](bool granted, std::optional<PlatformError> error) {
            QMutexLocker lock(&mutex);
            list.append({granted, error, QThread::currentThread()});
        };
    }
    qsizetype size()
    {
        QMutexLocker lock(&mutex);
        return list.size();
    }
    // Returns a copy taken under the lock, so the caller never holds a reference into a list the
    // worker may still be growing.
    Answer at(qsizetype i)
    {
        QMutexLocker lock(&mutex);
        return list.at(i);
    }
};

// Answers the question with `allowed` and counts how often it was asked.
struct ScriptedAsker {
    // Set per data row through aggregate initialisation, as in ScriptedAsker user{allowed}.
    bool allowed = true;
    int asked = 0;
    NotificationAuthorizationOptions options = 0;
    DesktopNotificationCenter::Asker asker()
    {
        // Answers synchronously, before the asker returns.
        return [this](NotificationAuthorizationOptions given, std::function<void(bool)> answer) {
            ++asked;
            options = given;
            answer(allowed);
        };
    }
};

constexpr NotificationAuthorizationOptions kAll =
    NotificationOption::Alert | NotificationOption::Badge | NotificationOption::Sound;

} // namespace

class TestDesktopNotificationCenter : public QObject {
    Q_OBJECT

private slots:
    void askedOnceAndRemembered_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<NotificationAuthorizationStatus>("status");
        QTest::newRow("allowed") << true << NotificationAuthorizationStatus::Authorized;
        QTest::newRow("refused") << false << NotificationAuthorizationStatus::Denied;
    }
    void askedOnceAndRemembered()
    {
        QFETCH(bool, allowed);
        QFETCH(NotificationAuthorizationStatus, status);
        QTemporaryDir dir;
        const QString store = dir.filePath("platform.ini");
        ScriptedAsker user{allowed};
        Answers answers;
        {
            // The first centre lives in this block, so it is destroyed before the second one opens
            // the same file, as when an app quits and is relaunched.
            DesktopNotificationCenter center(user.asker(), store);
            center.requestAuthorization(kAll, answers.handler());
            QTRY_COMPARE(answers.size(), 1);
            // kAll must reach the asker as it was requested; the test expects the value 7.
            QCOMPARE(user.options, 7U);
            QCOMPARE(center.authorizationStatus(), status);
        }
        // The next launch answers from the store without asking.
        DesktopNotificationCenter nextLaunch(user.asker(), store);
        nextLaunch.requestAuthorization(kAll, answers.handler());
        QTRY_COMPARE(answers.size(), 2);
        // Still one question after two requests: the second centre took its answer from the store.
        QCOMPARE(user.asked, 1);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(answers.at(i).granted, allowed);
            QVERIFY(!answers.at(i).error);
            QVERIFY(answers.at(i).thread != QThread::currentThread());
        }
    }

    // Requests made while the question is open get its answer; the user is asked once.
    void concurrentRequestsShareOneQuestion()
    {
        QTemporaryDir dir;
        std::function<void(bool)> pendingAnswer;
        int asked = 0;
        // The asker keeps the answer without calling it, which holds the question open while the
        // second request arrives.
        DesktopNotificationCenter center(
            [&](NotificationAuthorizationOptions, std::function<void(bool)> answer) {
                ++asked;
                pendingAnswer = std::move(answer);
            },
            dir.filePath("platform.ini"));
        Answers answers;
        center.requestAuthorization(kAll, answers.handler());
        center.requestAuthorization(kAll, answers.handler());
        // The asker may run after requestAuthorization returns, so wait until it has been called.
        QTRY_VERIFY(pendingAnswer);
        // Lets queued work run, so a second question would already have been asked before the
        // count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(asked, 1);
        pendingAnswer(true);
        pendingAnswer(false); // a second answer from a confused dialog changes nothing
        QTRY_COMPARE(answers.size(), 2);
        // Both waiting requests got the first answer, true; the later false reached neither them
        // nor the stored status.
        QVERIFY(answers.at(0).granted && answers.at(1).granted);
        QCOMPARE(center.authorizationStatus(), NotificationAuthorizationStatus::Authorized);
    }

    void nobodyToAskIsAnError()
    {
        QTemporaryDir dir;
        // With an empty Asker the request fails with a described error rather than a refusal, and
        // nothing is stored: the status stays NotDetermined.
        DesktopNotificationCenter center({}, dir.filePath("platform.ini"));
        Answers answers;
        center.requestAuthorization(kAll, answers.handler());
        QTRY_COMPARE(answers.size(), 1);
        QVERIFY(!answers.at(0).granted);
        QVERIFY(answers.at(0).error);
        QVERIFY(!answers.at(0).error->localizedDescription.isEmpty());
        QCOMPARE(center.authorizationStatus(), NotificationAuthorizationStatus::NotDetermined);
    }

    void settingsReportTheStatus_data()
    {
        QTest::addColumn<std::optional<NotificationAuthorizationStatus>>("stored");
        QTest::addColumn<NotificationAuthorizationStatus>("reported");
        QTest::addColumn<bool>("granted");
        using S = NotificationAuthorizationStatus;
        // Provisional and ephemeral answer a request as granted, like authorized; denied answers
        // as refused. The granted column of the nothing-stored row is never checked.
        QTest::newRow("nothing stored") << std::optional<S>() << S::NotDetermined << false;
        QTest::newRow("denied") << std::optional(S::Denied) << S::Denied << false;
        QTest::newRow("authorized") << std::optional(S::Authorized) << S::Authorized << true;
        QTest::newRow("provisional") << std::optional(S::Provisional) << S::Provisional << true;
        QTest::newRow("ephemeral") << std::optional(S::Ephemeral) << S::Ephemeral << true;
    }
    void settingsReportTheStatus()
    {
        QFETCH(std::optional<NotificationAuthorizationStatus>, stored);
        QFETCH(NotificationAuthorizationStatus, reported);
        QFETCH(bool, granted);
        QTemporaryDir dir;
        DesktopNotificationCenter center({}, dir.filePath("platform.ini"));
        if (stored)
            center.setAuthorizationStatus(*stored);

        QMutex mutex;
        std::optional<NotificationSettings> settings;
        QThread* thread = nullptr;
        // The settings callback runs off the test thread, so its results are written and read
        // under the mutex.
        center.getNotificationSettings([&](NotificationSettings given) {
            QMutexLocker lock(&mutex);
            settings = given;
            thread = QThread::currentThread();
        });
        // QTRY_VERIFY evaluates this lambda afresh on each poll, taking the lock each time.
        QTRY_VERIFY([&] {
            QMutexLocker lock(&mutex);
            return settings.has_value();
        }());
        QCOMPARE(settings->authorizationStatus, reported);
        QVERIFY(thread != QThread::currentThread());

        if (stored) { // a decided permission is answered without asking
            Answers answers;
            // With no asker, an undecided status would come back as an error, so only rows with a
            // stored status make a request.
            center.requestAuthorization(kAll, answers.handler());
            QTRY_COMPARE(answers.size(), 1);
            QCOMPARE(answers.at(0).granted, granted);
        }
    }

    void unreadableStoredStatusIsNotDetermined()
    {
        QTemporaryDir dir;
        {
            // The QSettings is destroyed at the end of the block, which writes the value to disk
            // before the centre reads it.
            QSettings store(dir.filePath("platform.ini"), QSettings::IniFormat);
            // 42 is not a status the centre knows, so the centre falls back to NotDetermined
            // rather than failing.
            store.setValue("notifications/authorizationStatus", 42);
        }
        DesktopNotificationCenter center({}, dir.filePath("platform.ini"));
        QCOMPARE(center.authorizationStatus(), NotificationAuthorizationStatus::NotDetermined);
    }

    void badgeAndDelegateAreKept()
    {
        QTemporaryDir dir;
        DesktopNotificationCenter center({}, dir.filePath("platform.ini"));
        QCOMPARE(center.badgeNumber(), 0);
        center.setBadgeNumber(3);
        QCOMPARE(center.badgeNumber(), 3);
        struct Quiet final : NotificationCenterDelegate {
            void willPresentNotification(const Notification&,
                                         std::function<void(NotificationPresentationOptions)>) override
            {}
        } delegate;
        center.setDelegate(&delegate);
        // The centre keeps the very pointer it was given, compared by address.
        QCOMPARE(center.delegate(), &delegate);
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestDesktopNotificationCenter)
#include "tst_desktopnotificationcenter.moc"
