#include "services/userhelper.h"
#include "services/uuidhelper.h"
#include "support/testsupport.h"

#include <QRegularExpression>
#include <QTest>

namespace {
const QString kService = QStringLiteral("co.brimwell.lumivex");
const QRegularExpression
    kUuidText(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
} // namespace

class TestIdentity : public QObject {
    Q_OBJECT

private slots:
    void theDeviceIdentifierIsMadeOnceAndKept()
    {
        ScopedKeychain keychain;
        const QString first = UUIDHelper().getUniqueDeviceIdentifier();
        QVERIFY2(kUuidText.match(first).hasMatch(), qPrintable(first));
        QCOMPARE(QString::fromUtf8(keychain.memory()->stored(kService, "uniqueDeviceIdentifier")), first);
        QCOMPARE(UUIDHelper().getUniqueDeviceIdentifier(), first);
        QCOMPARE(keychain.memory()->writeCount.load(), 1);
    }

    void aStoredEmptyIdentifierIsReturnedAsItIs()
    {
        ScopedKeychain keychain;
        keychain.memory()->plant(kService, "uniqueDeviceIdentifier", QByteArray());
        QCOMPARE(UUIDHelper().getUniqueDeviceIdentifier(), QString());
        QCOMPARE(keychain.memory()->writeCount.load(), 0);
    }

    void anUnreadableIdentifierIsReplaced()
    {
        ScopedKeychain keychain;
        keychain.memory()->plant(kService, "uniqueDeviceIdentifier", QByteArray("\xc3\x28", 2));
        const QString replaced = UUIDHelper().getUniqueDeviceIdentifier();
        QVERIFY(kUuidText.match(replaced).hasMatch());
        QCOMPARE(QString::fromUtf8(keychain.memory()->stored(kService, "uniqueDeviceIdentifier")), replaced);
    }

    void aRefusingKeychainGivesTheEmptyTextAndRetriesEachTime()
    {
        ScopedKeychain keychain;
        keychain.memory()->refuseWrites = true;
        QCOMPARE(UUIDHelper().getUniqueDeviceIdentifier(), QString());
        QCOMPARE(UUIDHelper().getUniqueDeviceIdentifier(), QString());
        QCOMPARE(keychain.memory()->writeCount.load(), 2);

        keychain.memory()->refuseWrites = false;
        QVERIFY(kUuidText.match(UUIDHelper().getUniqueDeviceIdentifier()).hasMatch());
    }

    void messageIdentifiersAreFreshAndNeverStored()
    {
        ScopedKeychain keychain;
        const QString a = UUIDHelper::generateMessageId();
        const QString b = UUIDHelper::generateMessageId();
        QVERIFY(kUuidText.match(a).hasMatch());
        QVERIFY(a != b);
        QCOMPARE(keychain.memory()->readCount.load(), 0);
        QCOMPARE(keychain.memory()->writeCount.load(), 0);
    }

    void thePushTokenReadsEmptyWhenAbsentOrUnreadable()
    {
        ScopedKeychain keychain;
        QCOMPARE(UserHelper::shared().pushToken(), QString());
        UserHelper::shared().setPushToken("fcm-token-1");
        QCOMPARE(UserHelper::shared().pushToken(), QStringLiteral("fcm-token-1"));
        QCOMPARE(QString::fromUtf8(keychain.memory()->stored(kService, "FCMToken")),
                 QStringLiteral("fcm-token-1"));

        keychain.memory()->refuseReads = true;
        QCOMPARE(UserHelper::shared().pushToken(), QString());
    }

    void aRefusedPushTokenWriteKeepsTheOldToken()
    {
        ScopedKeychain keychain;
        UserHelper::shared().setPushToken("old");
        keychain.memory()->refuseWrites = true;
        UserHelper::shared().setPushToken("new");
        keychain.memory()->refuseWrites = false;
        QCOMPARE(UserHelper::shared().pushToken(), QStringLiteral("old"));
    }

    void theOnboardingFlagLivesInTheUserDefaults()
    {
        ScopedUserDefaults defaults;
        QCOMPARE(UserHelper::shared().isOnboardingComplete(), false);
        UserHelper::shared().setOnboardingComplete(true);
        QCOMPARE(UserHelper::shared().isOnboardingComplete(), true);
        QCOMPARE(defaults.defaults().boolean("isOnboardingComplete"), true);
    }
};

QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
