/*
 * Checks CryptoHelper's request signature against a reference HMAC-SHA256 computed directly with
 * OpenSSL. The signed message is deviceId, messageId and timestamp joined with nothing between
 * them and encoded as UTF-8. The result is the Base64 of the digest. initTestCase installs the
 * test configuration, and the reference takes its key from TestConfig::signingKey.
 */
#include "services/cryptohelper.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QTest>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// The reference: OpenSSL's HMAC over the same bytes, independent of our code.
QString opensslSignature(const QByteArray& key, const QByteArray& message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-256 fills 32 bytes of the EVP_MAX_MD_SIZE buffer and sets length to 32.
    HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()),
         digest, &length);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toBase64());
}

} // namespace

class TestCryptoHelper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TestConfig::install(); }

    void matchesAnIndependentHmac_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("timestamp");
        QTest::newRow("typical") << "6F1B8C1E-3A7D-4E8B-9C2F-1D5A7B3E9F00"
                                 << "0C4D2E6F-8A1B-4C3D-9E5F-7A6B8C9D0E1F"
                                 << "1765540800123";
        QTest::newRow("empty device id") << ""
                                         << "0C4D2E6F-8A1B-4C3D-9E5F-7A6B8C9D0E1F"
                                         << "1765540800123";
        // Empty fields give an empty message, which is still a valid HMAC input.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "";
        QTest::newRow("non-ASCII") << "é"
                                   << "✓"
                                   << "0";
    }
    void matchesAnIndependentHmac()
    {
        QFETCH(QString, deviceId);
        QFETCH(QString, messageId);
        QFETCH(QString, timestamp);
        const QString ours = CryptoHelper::shared().generateSignature(deviceId, messageId, timestamp);
        // The key is the 64 characters of the key text as bytes, not 32 decoded bytes.
        const QString reference =
            opensslSignature(TestConfig::signingKey().toUtf8(), (deviceId + messageId + timestamp).toUtf8());
        QCOMPARE(ours, reference);
        // The 32 digest bytes make 11 Base64 groups of four, 44 characters in all. The last group
        // carries only 2 bytes, hence the single trailing '='.
        QCOMPARE(ours.size(), 44);
        QVERIFY(ours.endsWith('='));
    }

    void theKeyTextIsNotDecodedFromHex()
    {
        const QString ours = CryptoHelper::shared().generateSignature("a", "b", "1");
        const QString withDecodedKey =
            opensslSignature(QByteArray::fromHex(TestConfig::signingKey().toLatin1()), "ab1");
        // Decoding the hex key text would give a different key, and so a different digest.
        QVERIFY(ours != withDecodedKey);
    }

    void everyCharacterCountsButTheSeamsDoNot()
    {
        const CryptoHelper& crypto = CryptoHelper::shared();
        const QString base = crypto.generateSignature("DEVICE", "MESSAGE", "1700000000000");
        QVERIFY(crypto.generateSignature("DEVICF", "MESSAGE", "1700000000000") != base);
        QVERIFY(crypto.generateSignature("DEVICE", "MESSAGE", "1700000000001") != base);
        // The fields are simply joined, so moving characters from one field to the next leaves the
        // message, and the signature, unchanged.
        QCOMPARE(crypto.generateSignature("DEVIC", "EMESSAGE", "1700000000000"), base);
        QCOMPARE(crypto.generateSignature("DEVICEMESSAGE", "", "1700000000000"), base);
    }

    void anUnsetKeyGivesTheEmptyText()
    {
        // The static form takes the key as an argument, and a null key yields an empty string
        // instead of a signature.
        QCOMPARE(CryptoHelper::signature(QString(), "a", "b", "1"), QString());
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestCryptoHelper)
#include "tst_cryptohelper.moc"
