/*
 * Tests device-token registration and the registration token derived from it. registerOnce drives
 * the asynchronous register call by spinning the event loop until the callback has given an
 * outcome. DesktopRemoteNotifications keeps its device token in the store file it is given, so the
 * same file yields the same token and a different file yields another. DesktopPushMessaging turns
 * a device token into a 43-character registration token and tells its delegate on the main thread,
 * even when the token was set from another thread. TokenRecorder records each delivered token
 * together with the thread it arrived on.
 */
#include "platform/platformservices.h"
#include "platform/pushmessaging.h"
#include "platform/remotenotifications.h"
#include "support/testprogram.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TokenRecorder final : PushMessagingDelegate {
    QList<std::optional<QString>> tokens;
    QList<QThread*> threads;
    // Records both value and thread, so tests can check the number of calls, the token and where
    // it was delivered.
    void didReceivePushToken(const std::optional<QString>& token) override
    {
        tokens.append(token);
        threads.append(QThread::currentThread());
    }
};

RemoteNotifications::Outcome registerOnce(RemoteNotifications& remote)
{
    std::optional<RemoteNotifications::Outcome> outcome;
    remote.registerForRemoteNotifications([&](RemoteNotifications::Outcome given) { outcome = given; });
    // Waits at most 500 turns of 10 ms, about five seconds. On timeout it returns a PlatformError,
    // so the comparisons that follow fail instead of hanging.
    for (int turn = 0; turn < 500 && !outcome; ++turn)
        QTest::qWait(10);
    return outcome.value_or(PlatformError{"no answer"});
}

} // namespace

// The device token from registration and the registration token made from it.
class TestPushMessaging : public QObject {
    Q_OBJECT

private slots:
    // Marks the services as configured, so the clients here do not warn or stop for use before
    // configuration.
    void initTestCase() { PlatformServices::markConfiguredForTesting(); }

    void deviceTokenStaysAcrossLaunches()
    {
        QTemporaryDir dir;
        const QString store = dir.filePath("folder/platform.ini");
        DesktopRemoteNotifications first(store);
        const auto token = registerOnce(first);
        QVERIFY(std::holds_alternative<QByteArray>(token));
        QCOMPARE(std::get<QByteArray>(token).size(), DesktopRemoteNotifications::deviceTokenLength);
        // Registering again on the same object returns the same token.
        QCOMPARE(registerOnce(first), token);

        DesktopRemoteNotifications nextLaunch(store);
        QCOMPARE(registerOnce(nextLaunch), token);

        QTemporaryDir otherDir;
        DesktopRemoteNotifications otherDevice(otherDir.filePath("platform.ini"));
        // A separate store file gets its own token.
        QVERIFY(registerOnce(otherDevice) != token);
    }

    void answersOnLaterMainLoopTurn()
    {
        QTemporaryDir dir;
        DesktopRemoteNotifications remote(dir.filePath("platform.ini"));
        bool answered = false;
        remote.registerForRemoteNotifications([&](RemoteNotifications::Outcome) { answered = true; });
        // The callback must not run inside the call; QTRY_VERIFY then spins the event loop until
        // it does.
        QVERIFY(!answered);
        QTRY_VERIFY(answered);
    }

    void storeThatCannotBeWrittenIsAnError()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A path component is a regular file, so the store's folder cannot be created.
        // Registration must then report an error with a non-empty description.
        DesktopRemoteNotifications remote(dir.filePath("file/platform.ini")); // a folder that is a file
        const auto outcome = registerOnce(remote);
        QVERIFY(std::holds_alternative<PlatformError>(outcome));
        QVERIFY(!std::get<PlatformError>(outcome).localizedDescription.isEmpty());
    }

    void registrationTokenComesOnMainThread()
    {
        DesktopPushMessaging messaging;
        TokenRecorder recorder;
        messaging.setDelegate(&recorder);
        const QByteArray device = QByteArray(32, '\x07');
        std::optional<QString> expected = DesktopPushMessaging::registrationToken(device);
        QVERIFY(expected);
        // Here a 32-byte device token gives 43 characters, and the 8-byte tokens below give 43 as
        // well.
        QCOMPARE(expected->size(), 43);

        QThread worker; // handed over from another thread, still told on the main thread
        worker.start();
        QObject context;
        context.moveToThread(&worker);
        QMetaObject::invokeMethod(
            &context, [&] { messaging.setDeviceToken(device); }, Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();

        QTRY_COMPARE(recorder.tokens.size(), 1);
        QCOMPARE(recorder.tokens.first(), expected);
        QCOMPARE(recorder.threads.first(), QThread::currentThread());
        QCOMPARE(messaging.deviceToken(), device);
    }

    void registrationTokenFollowsDeviceToken()
    {
        const QByteArray a = QByteArray::fromHex("0102030405060708");
        const QByteArray b = QByteArray::fromHex("0102030405060709");
        // The same device token always gives the same registration token, a change of one byte
        // gives a different one, and an empty device token gives none.
        QCOMPARE(DesktopPushMessaging::registrationToken(a), DesktopPushMessaging::registrationToken(a));
        QVERIFY(DesktopPushMessaging::registrationToken(a) != DesktopPushMessaging::registrationToken(b));
        QVERIFY(!DesktopPushMessaging::registrationToken(QByteArray()));
        // Safe in headers and form fields as it stands.
        QVERIFY(QRegularExpression("^[A-Za-z0-9_-]{43}$")
                    .match(*DesktopPushMessaging::registrationToken(a))
                    .hasMatch());
    }

    void noDelegateNoCall()
    {
        DesktopPushMessaging messaging;
        TokenRecorder recorder;
        messaging.setDelegate(&recorder);
        // The delegate is cleared before the token is set; the 20 ms wait gives any queued
        // delivery a chance to arrive.
        messaging.setDelegate(nullptr);
        messaging.setDeviceToken("device");
        QTest::qWait(20);
        QVERIFY(recorder.tokens.isEmpty());
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestPushMessaging)
#include "tst_pushmessaging.moc"
