#include "platform/keychainstore.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>

// Runs the same behaviour against the real Secret Service (under ./test a private
// gnome-keyring) and against the owner-only file fallback.
class TestKeychainStore : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A service name of its own per run, so runs never see each other's items.
    static QString freshService()
    {
        return QStringLiteral("lumivex.test.") + QUuid::createUuid().toString(QUuid::Id128);
    }

    std::shared_ptr<KeychainBackend> backendNamed(const QString& name)
    {
        if (name == QLatin1String("secret-service")) {
            if (!secretServiceReachable()) {
                if (qEnvironmentVariableIsSet("LUMIVEX_REQUIRE_SECRET_SERVICE"))
                    qFatal("No Secret Service on the session bus although the test run provides one");
                return nullptr;
            }
            return makeSecretServiceKeychainBackend();
        }
        return makeFileKeychainBackend(m_dir.filePath(QStringLiteral("private/keychain.json")));
    }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("secret service") << "secret-service";
        QTest::newRow("file") << "file";
    }
    void roundTrip()
    {
        QFETCH(QString, backend);
        auto chosen = backendNamed(backend);
        if (!chosen)
            QSKIP("No Secret Service reachable outside ./test");
        ScopedKeychain scoped(chosen);
        KeychainStore store(freshService());

        QCOMPARE(store.get("FCMToken").outcome, KeychainReadResult::Outcome::NotFound);

        QVERIFY(store.set("token-1", "FCMToken").ok);
        QCOMPARE(store.get("FCMToken").value, QStringLiteral("token-1"));

        QVERIFY(store.set("tökén-2 ✓", "FCMToken").ok); // replaces, keeps non-ASCII text
        const KeychainReadResult replaced = store.get("FCMToken");
        QVERIFY(replaced.isFound());
        QCOMPARE(replaced.value, QStringLiteral("tökén-2 ✓"));

        QVERIFY(store.set(QString(), "uniqueDeviceIdentifier").ok); // an empty text is a value
        const KeychainReadResult empty = store.get("uniqueDeviceIdentifier");
        QVERIFY(empty.isFound());
        QVERIFY(empty.value.isEmpty());

        KeychainStore other(freshService());
        QCOMPARE(other.get("FCMToken").outcome, KeychainReadResult::Outcome::NotFound);

        QVERIFY(store.remove("FCMToken").ok);
        QCOMPARE(store.get("FCMToken").outcome, KeychainReadResult::Outcome::NotFound);
    }

    void bytesThatAreNotTextReadAsAFailure_data() { roundTrip_data(); }
    void bytesThatAreNotTextReadAsAFailure()
    {
        QFETCH(QString, backend);
        auto chosen = backendNamed(backend);
        if (!chosen)
            QSKIP("No Secret Service reachable outside ./test");
        ScopedKeychain scoped(chosen);
        const QString service = freshService();
        QVERIFY(chosen->write(service, "uniqueDeviceIdentifier", QByteArray("\xff\xfe\x80", 3)).ok);
        const KeychainReadResult read = KeychainStore(service).get("uniqueDeviceIdentifier");
        QCOMPARE(read.outcome, KeychainReadResult::Outcome::Failed);
        QVERIFY(!read.error.isEmpty());
    }

    void fallbackFileIsOwnerOnly()
    {
        const QString path = m_dir.filePath(QStringLiteral("perm/keychain.json"));
        ScopedKeychain scoped(makeFileKeychainBackend(path));
        QVERIFY(KeychainStore(freshService()).set("secret", "FCMToken").ok);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(::stat(QFile::encodeName(m_dir.filePath("perm")).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
    }

    void damagedFallbackFileFailsWithoutLosingIt()
    {
        const QString path = m_dir.filePath(QStringLiteral("damaged/keychain.json"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();
        ScopedKeychain scoped(makeFileKeychainBackend(path));
        KeychainStore store(freshService());
        QCOMPARE(store.get("FCMToken").outcome, KeychainReadResult::Outcome::Failed);
        QVERIFY(!store.set("x", "FCMToken").ok);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{ not json"));
    }

    void refusingStoreReportsFailures()
    {
        auto memory = std::make_shared<MemoryKeychainBackend>();
        memory->refuseReads = true;
        memory->refuseWrites = true;
        ScopedKeychain scoped(memory);
        KeychainStore store("co.brimwell.lumivex");
        QCOMPARE(store.get("FCMToken").outcome, KeychainReadResult::Outcome::Failed);
        QVERIFY(!store.set("x", "FCMToken").ok);
    }
};

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "tst_keychainstore.moc"
