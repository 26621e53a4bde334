#include "app/appdelegate.h"
#include "platform/platformservices.h"
#include "platform/pushmessaging.h"
#include "services/userhelper.h"
#include "support/fakeplatform.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// One delegate over recording doubles that share one call log.
struct Fixture {
    CallLog log;
    RecordingNotificationCenter notificationCenter{log};
    RecordingRemoteNotifications remoteNotifications{log};
    RecordingPushMessaging messaging{log};
    RecordingInstallAttribution attribution{log};
    RecordingUpdatePrompt updatePrompt{log};
    AppDelegate delegate{unreachableNetworkManager(), services(messaging)};

    LaunchServices services(PushMessaging& client)
    {
        return LaunchServices{
            .configurePlatformServices = [this] { log.add(QStringLiteral("configure")); },
            .notificationCenter = notificationCenter,
            .remoteNotifications = remoteNotifications,
            .messaging = client,
            .installAttribution = attribution,
            .updatePrompt = updatePrompt,
        };
    }
};

QVariantMap payloadFromJson(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).toVariant().toMap();
}

} // namespace

class TestAppDelegate : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        TestConfig::install();
        m_console = std::make_unique<ConsoleCapture>();
        m_keychain = std::make_unique<ScopedKeychain>();
    }
    void cleanup()
    {
        m_keychain.reset();
        m_console.reset();
    }

    void launchStartsServicesInOrder()
    {
        Fixture f;
        QVERIFY(f.delegate.didFinishLaunchingWithOptions());
        QCOMPARE(f.log.calls(), (QStringList{
                                    "configure",
                                    "notificationCenter.setDelegate",
                                    "messaging.setDelegate",
                                    "notificationCenter.setBadgeNumber(0)",
                                    "notificationCenter.requestAuthorization(7)",
                                    "installAttribution.start(abcdef123456, production)",
                                    "updatePrompt.start(onActivation)",
                                }));
        QCOMPARE(f.notificationCenter.delegate(), &f.delegate);
        QCOMPARE(f.messaging.delegate(), &f.delegate);
        // The launch did not wait for the answer: nothing is registered yet.
        QCoreApplication::processEvents();
        QCOMPARE(f.log.count("remoteNotifications.register"), 0);
    }

    void everyAuthorizationAnswerRegisters_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("granted") << true << QString() << QStringList{};
        QTest::newRow("denied") << false << QString() << QStringList{};
        QTest::newRow("failed")
            << false << "The dialog could not be shown."
            << QStringList{"Error requesting notification authorization: The dialog could not be shown."};
    }
    void everyAuthorizationAnswerRegisters()
    {
        QFETCH(bool, granted);
        QFETCH(QString, error);
        QFETCH(QStringList, lines);
        Fixture f;
        f.delegate.didFinishLaunchingWithOptions();
        f.log.clear();

        f.notificationCenter.answer(granted,
                                    error.isEmpty() ? std::nullopt : std::optional(PlatformError{error}));
        QTRY_COMPARE(f.log.calls(),
                     (QStringList{"remoteNotifications.register",
                                  "messaging.setDeviceToken(00112233445566778899aabbccddeeff)"}));
        // The answer came on the centre's thread; the registration ran on the main thread.
        QVERIFY(f.notificationCenter.answerThread() != QThread::currentThread());
        QCOMPARE(f.remoteNotifications.registeredOn.load(), QThread::currentThread());
        QCOMPARE(m_console->lines(), lines);
    }

    // A user who says no still ends with a registration token in the keychain.
    void denialStillStoresRegistrationToken()
    {
        PlatformServices::markConfiguredForTesting();
        CallLog log;
        RecordingNotificationCenter center(log);
        RecordingRemoteNotifications remote(log);
        DesktopPushMessaging messaging;
        RecordingInstallAttribution attribution(log);
        RecordingUpdatePrompt prompt(log);
        AppDelegate delegate(unreachableNetworkManager(),
                             LaunchServices{{}, center, remote, messaging, attribution, prompt});
        delegate.didFinishLaunchingWithOptions();

        center.answer(false);
        const QString expected =
            *DesktopPushMessaging::registrationToken(std::get<QByteArray>(remote.outcome));
        QTRY_COMPARE(UserHelper::shared().pushToken(), expected);
        QCOMPARE(messaging.deviceToken(), std::get<QByteArray>(remote.outcome));
        QCOMPARE(m_console->lines(), QStringList{"FCM Token: " + expected});
    }

    void registrationFailureIsPrintedOnly()
    {
        Fixture f;
        f.remoteNotifications.outcome = PlatformError{QStringLiteral("No push service.")};
        f.delegate.didFinishLaunchingWithOptions();
        f.log.clear();
        f.notificationCenter.answer(true);
        QTRY_COMPARE(f.log.calls(), QStringList{"remoteNotifications.register"});
        QCoreApplication::processEvents();
        QCOMPARE(f.log.calls(), QStringList{"remoteNotifications.register"});
        QCOMPARE(m_console->lines(),
                 QStringList{"Failed to register for remote notifications: No push service."});
    }

    void pushToken_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<bool>("refuseWrites");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("token") << std::optional<QString>("fresh-token") << false << "fresh-token"
                               << QStringList{"FCM Token: fresh-token"};
        QTest::newRow("no token") << std::optional<QString>() << false << "old-token" << QStringList{};
        QTest::newRow("keychain refuses") << std::optional<QString>("fresh-token") << true << "old-token"
                                          << QStringList{"FCM Token: fresh-token"};
    }
    void pushToken()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(bool, refuseWrites);
        QFETCH(QString, stored);
        QFETCH(QStringList, lines);
        m_keychain->memory()->plant(UserHelper::keychainService(), "FCMToken", "old-token");
        m_keychain->memory()->refuseWrites = refuseWrites;
        Fixture f;

        f.delegate.didReceivePushToken(token);
        flushKeychainWorker();
        QCOMPARE(m_keychain->memory()->stored(UserHelper::keychainService(), "FCMToken"), stored.toUtf8());
        QCOMPARE(m_keychain->memory()->mainThreadCalls.load(), 0);
        QCOMPARE(m_console->lines(), lines);
    }

    void foregroundNotificationIsNotPresented()
    {
        Fixture f;
        f.notificationCenter.setBadgeNumber(4);
        std::optional<NotificationPresentationOptions> options;
        f.delegate.willPresentNotification(
            Notification{"id", "title", "body", {{"aps", QVariantMap{{"badge", 9}}}}},
            [&](NotificationPresentationOptions given) { options = given; });
        QCOMPARE(options, std::optional<NotificationPresentationOptions>(0));
        QCOMPARE(f.notificationCenter.badgeNumber(), 4);
    }

    void remoteNotificationBadge_data()
    {
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<int>("badge");
        QTest::newRow("badge 3") << payloadFromJson(jsonText("{'aps': {'badge': 3}}")) << 3;
        QTest::newRow("badge 0 clears") << payloadFromJson(jsonText("{'aps': {'badge': 0}}")) << 0;
        QTest::newRow("badge as text") << payloadFromJson(jsonText("{'aps': {'badge': '3'}}")) << 5;
        QTest::newRow("no aps") << payloadFromJson(jsonText("{'message': 'hello'}")) << 5;
        QTest::newRow("aps not an object") << payloadFromJson(jsonText("{'aps': 'badge'}")) << 5;
        QTest::newRow("no badge") << payloadFromJson(jsonText("{'aps': {'alert': 'hi'}}")) << 5;
        QTest::newRow("fraction") << payloadFromJson(jsonText("{'aps': {'badge': 2.5}}")) << 5;
        QTest::newRow("Boolean") << payloadFromJson(jsonText("{'aps': {'badge': true}}")) << 5;
        QTest::newRow("beyond int") << payloadFromJson(jsonText("{'aps': {'badge': 1e12}}")) << 5;
        QTest::newRow("native integer") << QVariantMap{{"aps", QVariantMap{{"badge", 12}}}} << 12;
        QTest::newRow("native hash") << QVariantMap{{"aps", QVariantHash{{"badge", qint64(7)}}}} << 7;
    }
    void remoteNotificationBadge()
    {
        QFETCH(QVariantMap, payload);
        QFETCH(int, badge);
        Fixture f;
        f.notificationCenter.setBadgeNumber(5);
        std::optional<BackgroundFetchResult> result;
        f.delegate.didReceiveRemoteNotification(payload,
                                                [&](BackgroundFetchResult given) { result = given; });
        QCOMPARE(f.notificationCenter.badgeNumber(), badge);
        QCOMPARE(result, std::optional(BackgroundFetchResult::NewData));
        QCOMPARE(m_console->lines().size(), 1); // the payload itself
        QCOMPARE(QJsonDocument::fromJson(m_console->lines().first().toUtf8()).object(),
                 QJsonObject::fromVariantMap(payload));
    }

    // An authorisation answer that comes after the delegate is gone is dropped safely.
    void lateAnswerAfterDelegateIsGone()
    {
        CallLog log;
        RecordingNotificationCenter center(log);
        RecordingRemoteNotifications remote(log);
        RecordingPushMessaging messaging(log);
        RecordingInstallAttribution attribution(log);
        RecordingUpdatePrompt prompt(log);
        {
            AppDelegate delegate(unreachableNetworkManager(),
                                 LaunchServices{{}, center, remote, messaging, attribution, prompt});
            delegate.didFinishLaunchingWithOptions();
        }
        QCOMPARE(center.delegate(), nullptr);
        log.clear();
        center.answer(true);
        QTest::qWait(50);
        QCOMPARE(log.calls(), QStringList{});
    }

private:
    std::unique_ptr<ConsoleCapture> m_console;
    std::unique_ptr<ScopedKeychain> m_keychain;
};

LUMIVEX_TEST_GUILESS_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
