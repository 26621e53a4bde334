/*
 * Tests the identity values kept in the keychain: the device identifier that is made once and then
 * stored, the push token, the per-message identifiers that are never stored, and the onboarding
 * flag kept in user defaults. Each case installs a ScopedKeychain whose in-memory store can be
 * planted, can refuse reads or writes, or can stall. Its counters of reads, writes, calls and
 * main-thread calls show what the code under test asked. The asynchronous DeviceIdentity requests
 * are driven through `ask`, which records whether the callback ran inside the call and starts a
 * clock for the wait.
 */
#include "services/deviceidentity.h"
#include "services/userhelper.h"
#include "services/uuidhelper.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <thread>

namespace {
// The keychain service under which the cases look for the stored items.
const QString kService = QStringLiteral("co.brimwell.lumivex");
// Uppercase hexadecimal in 8-4-4-4-12 groups, so lowercase identifier text would fail the match.
const QRegularExpression
    kUuidText(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// One request's wait for the identity values.
struct Asked {
    // Shared with the callback, so a callback that runs after `ask` has returned still writes
    // where the case reads.
    std::shared_ptr<std::optional<DeviceIdentity::Values>> values =
        std::make_shared<std::optional<DeviceIdentity::Values>>();
    bool atOnce = false; // given inside the call
    QElapsedTimer clock;
};

// The callback only fills the shared optional. A case can read `values` right after the call to
// see an answer given at once, or wait on it with QTRY for one that comes from the worker.
Asked ask(bool withPushToken)
{
    Asked asked;
    asked.clock.start();
    auto values = asked.values;
    DeviceIdentity::shared().values(withPushToken,
                                    [values](const DeviceIdentity::Values& v) { *values = v; });
    // Read straight after the call: it is true only when the callback ran before `values`
    // returned.
    asked.atOnce = asked.values->has_value();
    return asked;
}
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
        // The second call finds the stored text, so only the first call writes.
        QCOMPARE(keychain.memory()->writeCount.load(), 1);
    }

    void aStoredEmptyIdentifierIsReturnedAsItIs()
    {
        ScopedKeychain keychain;
        keychain.memory()->plant(kService, "uniqueDeviceIdentifier", QByteArray());
        // An empty stored value still counts as an answer: it is returned unchanged and no new
        // identifier is written.
        QCOMPARE(UUIDHelper().getUniqueDeviceIdentifier(), QString());
        QCOMPARE(keychain.memory()->writeCount.load(), 0);
    }

    void anUnreadableIdentifierIsReplaced()
    {
        ScopedKeychain keychain;
        keychain.memory()->plant(kService, "uniqueDeviceIdentifier", QByteArray("\xc3\x28", 2));
        // A stored value the helper cannot read is replaced by a new identifier, which is then
        // written over it.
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
        // With writes refused, each call makes an identifier, fails to store it and returns the
        // empty text, so two calls make two write attempts.
        QCOMPARE(keychain.memory()->writeCount.load(), 2);

        keychain.memory()->refuseWrites = false;
        // Once writes succeed again, the next call stores and returns a well-formed identifier.
        QVERIFY(kUuidText.match(UUIDHelper().getUniqueDeviceIdentifier()).hasMatch());
    }

    // Only the keychain's answer that it has no identifier, or none it can read, makes a
    // new one. A keychain that does not answer, is locked or refuses has said nothing of
    // the item: the stored identifier stays and the caller goes on without one.
    void aKeychainWithoutAnAnswerNeverGetsANewIdentifier_data()
    {
        QTest::addColumn<bool>("stalls");
        QTest::newRow("refuses (locked, access denied)") << false;
        QTest::newRow("does not answer in time") << true;
    }
    void aKeychainWithoutAnAnswerNeverGetsANewIdentifier()
    {
        QFETCH(bool, stalls);
        ScopedKeychain keychain;
        keychain.memory()->plant(kService, "uniqueDeviceIdentifier", "6DF3E780-0000-4000-8000-000000000001");
        if (stalls)
            keychain.memory()->stall();
        else
            keychain.memory()->refuseReads = true;
        // The outer optional is set once the reader thread has assigned; the inner one is the
        // identifier, which stays empty when the keychain gives no answer.
        std::optional<std::optional<QString>> got;
        // The read runs on its own thread so the main thread can watch it wait in the stalled
        // keychain and then let it go.
        std::thread reader([&got] { got = UUIDHelper().deviceIdentifier(); });
        if (stalls) {
            // The keychain is resumed only once the reader is inside its call; resuming earlier
            // would leave the stall untested.
            QTRY_COMPARE(keychain.memory()->waitingCalls(), 1);
            keychain.memory()->resume(); // the read ends unanswered
        }
        reader.join();
        QCOMPARE(*got, std::optional<QString>());
        QCOMPARE(keychain.memory()->writeCount.load(), 0);
        // Neither a refusal nor an unanswered read writes anything, so the planted identifier is
        // still stored byte for byte.
        QCOMPARE(keychain.memory()->stored(kService, "uniqueDeviceIdentifier"),
                 QByteArray("6DF3E780-0000-4000-8000-000000000001"));
    }

    void messageIdentifiersAreFreshAndNeverStored()
    {
        ScopedKeychain keychain;
        const QString a = UUIDHelper::generateMessageId();
        const QString b = UUIDHelper::generateMessageId();
        QVERIFY(kUuidText.match(a).hasMatch());
        QVERIFY(a != b);
        // Message identifiers are generated without touching the keychain, for reading or for
        // writing.
        QCOMPARE(keychain.memory()->readCount.load(), 0);
        QCOMPARE(keychain.memory()->writeCount.load(), 0);
    }

    void thePushTokenReadsEmptyWhenAbsentOrUnreadable()
    {
        ScopedKeychain keychain;
        QCOMPARE(UserHelper::shared().pushToken(), QString());
        // The token is stored under its own key in the same service as the identifier.
        UserHelper::shared().setPushToken("fcm-token-1");
        QCOMPARE(UserHelper::shared().pushToken(), QStringLiteral("fcm-token-1"));
        QCOMPARE(QString::fromUtf8(keychain.memory()->stored(kService, "FCMToken")),
                 QStringLiteral("fcm-token-1"));

        keychain.memory()->refuseReads = true;
        // A refused read gives the empty text, not the token that was stored before.
        QCOMPARE(UserHelper::shared().pushToken(), QString());
    }

    void aRefusedPushTokenWriteKeepsTheOldToken()
    {
        ScopedKeychain keychain;
        UserHelper::shared().setPushToken("old");
        keychain.memory()->refuseWrites = true;
        UserHelper::shared().setPushToken("new");
        keychain.memory()->refuseWrites = false;
        // The refused write left the stored token as it was, so the old one is read back.
        QCOMPARE(UserHelper::shared().pushToken(), QStringLiteral("old"));
    }

    // The requests' identity values come from the keychain's worker; the main thread never
    // calls the keychain. The identifier, once known, is given at once from then on.
    void identityValuesNeverTouchTheKeychainOnTheMainThread()
    {
        ScopedKeychain keychain;
        keychain.memory()->plant(kService, "FCMToken", "token-1");
        Asked first = ask(true);
        // The first request cannot be answered inside the call, because the identifier comes from
        // the keychain's worker and arrives later.
        QVERIFY(!first.atOnce);
        QTRY_VERIFY(first.values->has_value());
        const QString id = (*first.values)->deviceId;
        QVERIFY(kUuidText.match(id).hasMatch());
        QCOMPARE((*first.values)->pushToken, QStringLiteral("token-1"));
        // No identifier was planted, so the worker made one and stored it.
        QCOMPARE(QString::fromUtf8(keychain.memory()->stored(kService, "uniqueDeviceIdentifier")), id);

        // Reads so far, to show that the next request adds none.
        const int reads = keychain.memory()->readCount;
        Asked again = ask(false);
        // The identifier is now remembered, so a request without a push token is answered inside
        // the call with no keychain read.
        QVERIFY(again.atOnce);
        QCOMPARE((*again.values)->deviceId, id);
        QCOMPARE(keychain.memory()->readCount.load(), reads);
        QCOMPARE(keychain.memory()->mainThreadCalls.load(), 0);
    }

    // A keychain that hangs: the request goes on after the wait with the empty identifier,
    // asks only once meanwhile, a request while it still hangs goes at once instead of
    // waiting again (a poll keeps its pace), and the next request after the keychain is
    // back gets the identifier it always had.
    void aHangingKeychainDelaysTheRequestOnlyByTheWait()
    {
        ScopedKeychain keychain;
        const QByteArray stored = "6DF3E780-0000-4000-8000-000000000001";
        keychain.memory()->plant(kService, "uniqueDeviceIdentifier", stored);
        keychain.memory()->stall();
        // Shortens how long a request waits for the keychain's answer; it is set back to 5000 ms
        // at the end of this case.
        DeviceIdentity::setAnswerWaitForTesting(std::chrono::milliseconds(300));

        Asked first = ask(false);
        Asked second = ask(true);
        QVERIFY(!first.atOnce && !second.atOnce);
        QTRY_VERIFY(second.values->has_value());
        // The first request is answered only after the 300 ms wait has run out, and with empty
        // values.
        QVERIFY(first.clock.elapsed() >= 300);
        QCOMPARE((*first.values)->deviceId, QString());
        QCOMPARE((*second.values)->deviceId, QString());
        QCOMPARE((*second.values)->pushToken, QString());
        Asked whileStillHanging = ask(true);
        // The wait has already run out once, so a request made while the keychain still hangs is
        // answered at once with the empty identifier.
        QVERIFY(whileStillHanging.atOnce);
        QCOMPARE((*whileStillHanging.values)->deviceId, QString());
        keychain.memory()->resume();
        // Lets the worker finish the calls that were held by the stall before the counts are read.
        flushKeychainWorker();
        QCOMPARE(keychain.memory()->calls.load(), 2); // one question for the identifier, not one per request
        Asked later = ask(false);
        QTRY_VERIFY(later.values->has_value());
        // The identifier planted before the stall comes back unchanged, and nothing new was
        // written.
        QCOMPARE((*later.values)->deviceId, QString::fromUtf8(stored));
        QCOMPARE(keychain.memory()->stored(kService, "uniqueDeviceIdentifier"), stored);
        QCOMPARE(keychain.memory()->writeCount.load(), 0);
        DeviceIdentity::setAnswerWaitForTesting(std::chrono::milliseconds(5000));
    }

    // A token being stored is waited for; a refused store leaves the old one in the request.
    void aRequestCarriesTheTokenTheKeychainHoldsAfterAStore_data()
    {
        QTest::addColumn<bool>("refuseWrites");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stored") << false << "token-2";
        QTest::newRow("refused") << true << "token-1";
    }
    void aRequestCarriesTheTokenTheKeychainHoldsAfterAStore()
    {
        QFETCH(bool, refuseWrites);
        QFETCH(QString, expected);
        ScopedKeychain keychain;
        keychain.memory()->plant(kService, "FCMToken", "token-1");
        Asked before = ask(true);
        QTRY_VERIFY(before.values->has_value());
        QCOMPARE((*before.values)->pushToken, QStringLiteral("token-1"));

        keychain.memory()->refuseWrites = refuseWrites;
        // The store goes through the same worker, so the next request waits for it and reads what
        // the keychain holds afterwards, which is why it is not answered inside the call.
        DeviceIdentity::shared().storePushToken(QStringLiteral("token-2"));
        Asked after = ask(true);
        QVERIFY(!after.atOnce);
        QTRY_VERIFY(after.values->has_value());
        QCOMPARE((*after.values)->pushToken, expected);
        // The store and every read ran off the main thread.
        QCOMPARE(keychain.memory()->mainThreadCalls.load(), 0);
    }

    void theOnboardingFlagLivesInTheUserDefaults()
    {
        // The flag is read from and written to the scoped user defaults, not the keychain.
        ScopedUserDefaults defaults;
        QCOMPARE(UserHelper::shared().isOnboardingComplete(), false);
        UserHelper::shared().setOnboardingComplete(true);
        QCOMPARE(UserHelper::shared().isOnboardingComplete(), true);
        QCOMPARE(defaults.defaults().boolean("isOnboardingComplete"), true);
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
