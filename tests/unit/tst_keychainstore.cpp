/*
 * Runs the same KeychainStore checks against two backends picked by name: the Secret Service, and
 * a file backend under a temporary directory. Each backend is held in a ScopedKeychain while a
 * store uses it. Every test takes a fresh service name, so items never leak between tests or runs.
 * The file backend's failure rules are covered too: owner-only permissions, damaged files kept
 * aside under numbered names with one console line each, bad single items read as Unreadable, and
 * a full disk leaving earlier items intact. A backend that refuses I/O gives Failed, which stays
 * distinct from NotFound.
 */
#include "platform/keychainstore.h"
#include "support/testprogram.h"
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
    // Shared by every file-backend test in this object for the whole run. Those tests use one file
    // and stay apart only through their service names.
    QTemporaryDir m_dir;

    // A service name of its own per run, so runs never see each other's items.
    static QString freshService()
    {
        return QStringLiteral("lumivex.test.") + QUuid::createUuid().toString(QUuid::Id128);
    }

    // Returns null only for "secret-service" when no service is reachable and
    // LUMIVEX_REQUIRE_SECRET_SERVICE is unset. If that variable is set, a missing service aborts
    // the run. Any other name gets a file backend whose "private" subdirectory doesn't exist yet.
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

        // A new service must read as NotFound, not Failed or Unreadable, before anything is
        // written.
        QCOMPARE(store.get("FCMToken").outcome, KeychainReadResult::Outcome::NotFound);

        // set takes the value first and the key second.
        QVERIFY(store.set("token-1", "FCMToken").ok);
        QCOMPARE(store.get("FCMToken").value, QStringLiteral("token-1"));

        QVERIFY(store.set("tökén-2 ✓", "FCMToken").ok); // replaces, keeps non-ASCII text
        const KeychainReadResult replaced = store.get("FCMToken");
        QVERIFY(replaced.isFound());
        QCOMPARE(replaced.value, QStringLiteral("tökén-2 ✓"));

        // An empty text is stored and found; it must not read as missing.
        QVERIFY(store.set(QString(), "uniqueDeviceIdentifier").ok); // an empty text is a value
        const KeychainReadResult empty = store.get("uniqueDeviceIdentifier");
        QVERIFY(empty.isFound());
        QVERIFY(empty.value.isEmpty());

        // A store with another service name must not see this store's key, even on the same
        // backend.
        KeychainStore other(freshService());
        QCOMPARE(other.get("FCMToken").outcome, KeychainReadResult::Outcome::NotFound);

        QVERIFY(store.remove("FCMToken").ok);
        QCOMPARE(store.get("FCMToken").outcome, KeychainReadResult::Outcome::NotFound);
    }

    // Reuses the two backend rows.
    void bytesThatAreNotTextReadAsAFailure_data() { roundTrip_data(); }
    void bytesThatAreNotTextReadAsAFailure()
    {
        QFETCH(QString, backend);
        auto chosen = backendNamed(backend);
        if (!chosen)
            QSKIP("No Secret Service reachable outside ./test");
        ScopedKeychain scoped(chosen);
        const QString service = freshService();
        // Writes raw bytes through the backend itself, skipping the store's text encoding, so that
        // the store meets bytes that aren't text.
        QVERIFY(chosen->write(service, "uniqueDeviceIdentifier", QByteArray("\xff\xfe\x80", 3)).ok);
        const KeychainReadResult read = KeychainStore(service).get("uniqueDeviceIdentifier");
        // Such bytes must read as Unreadable with an error message, not as NotFound or an empty
        // value.
        QCOMPARE(read.outcome, KeychainReadResult::Outcome::Unreadable);
        QVERIFY(!read.error.isEmpty());
    }

    void fallbackFileIsOwnerOnly()
    {
        // The "perm" directory doesn't exist yet, so its mode is the one the backend chose when it
        // created the directory.
        const QString path = m_dir.filePath(QStringLiteral("perm/keychain.json"));
        ScopedKeychain scoped(makeFileKeychainBackend(path));
        QVERIFY(KeychainStore(freshService()).set("secret", "FCMToken").ok);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Masking with 0777 drops the file-type bits and keeps only permissions: the file must be
        // 0600 and the directory 0700.
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(::stat(QFile::encodeName(m_dir.filePath("perm")).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
    }

    // A fallback file that is no keychain document any more is kept beside it, never
    // deleted, and a new one is started: the items read as missing, so the app makes a new
    // identifier instead of going without one for good.
    void aDamagedFallbackFileIsSetAsideAndANewOneStarted_data()
    {
        // Covers four kinds of damage: no bytes, a cut-off document, bytes that aren't JSON, and
        // JSON that is not an object.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << jsonText("{'co.brimwell.lumivex':{'uniqueDevice");
        QTest::newRow("garbled") << QByteArray::fromHex("00ff") + "{ not json";
        QTest::newRow("not an object") << QByteArray("[1,2]");
    }
    void aDamagedFallbackFileIsSetAsideAndANewOneStarted()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("private/keychain.json"));
        // Creates the parent directory so the damaged file exists before the backend first opens
        // it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        auto plantDamaged = [&] {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        plantDamaged();
        // Starts the capture before the backend exists, so the single line about setting the file
        // aside is caught.
        ConsoleCapture console;
        ScopedKeychain scoped(makeFileKeychainBackend(path));
        KeychainStore store(QStringLiteral("co.brimwell.lumivex"));

        // A damaged file reads as NotFound, not Unreadable, so the caller can store a fresh
        // identifier.
        QCOMPARE(store.get("uniqueDeviceIdentifier").outcome, KeychainReadResult::Outcome::NotFound);
        QVERIFY(store.set("new-id", "uniqueDeviceIdentifier").ok);
        QCOMPARE(store.get("uniqueDeviceIdentifier").value, QStringLiteral("new-id"));
        QFile aside(path + QStringLiteral(".damaged"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content);
        // Exactly one console line, and it must name where the damaged copy went.
        QCOMPARE(console.lines().size(), 1);
        QVERIFY2(console.lines().constFirst().contains(aside.fileName()),
                 qPrintable(console.lines().join('\n')));

        // Damaged again: the first one set aside stays as it is.
        plantDamaged();
        // The second damaged copy goes to ".2.damaged", and the first keeps its size: set-aside
        // copies are never overwritten.
        QCOMPARE(store.get("uniqueDeviceIdentifier").outcome, KeychainReadResult::Outcome::NotFound);
        QVERIFY(QFile::exists(path + QStringLiteral(".2.damaged")));
        QCOMPARE(aside.size(), content.size());
    }

    // An item whose stored form is no value of ours is unreadable (and so replaced by the
    // identity), not missing; the other items of the file stay readable.
    void aMalformedItemIsUnreadable_data()
    {
        // In both documents the file is still a JSON object and "other" is intact. Only "k" is
        // bad.
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("not Base64") << jsonText("{'s':{'k':'***','other':'dg=='}}");
        QTest::newRow("not a text") << jsonText("{'s':{'k':7,'other':'dg=='}}");
    }
    void aMalformedItemIsUnreadable()
    {
        QFETCH(QByteArray, document);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keychain.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document);
        file.close();
        ScopedKeychain scoped(makeFileKeychainBackend(path));
        KeychainStore store(QStringLiteral("s"));
        QCOMPARE(store.get("k").outcome, KeychainReadResult::Outcome::Unreadable);
        // The neighbour item still reads, so one bad item doesn't spoil the rest.
        QCOMPARE(store.get("other").value, QStringLiteral("v"));
        // Item-level damage leaves the file in place; nothing is set aside.
        QVERIFY(!QFile::exists(path + QStringLiteral(".damaged")));
    }

    // A full disk: the write fails, the file keeps the items it had.
    void aFullDiskKeepsTheFallbackFile()
    {
        // SmallFileSystem needs root to mount. Without it the test is skipped, not failed.
        SmallFileSystem disk;
        if (!disk.isValid())
            QSKIP("Mounting a small file system needs root");
        ConsoleCapture console;
        const QString path = disk.filePath(QStringLiteral("private/keychain.json"));
        ScopedKeychain scoped(makeFileKeychainBackend(path));
        KeychainStore store(QStringLiteral("co.brimwell.lumivex"));
        QVERIFY(store.set("kept-id", "uniqueDeviceIdentifier").ok);
        disk.fill();
        // A 5000-character value cannot fit once the disk is full, so this write must fail.
        QVERIFY(!store.set(QString(5000, QLatin1Char('t')), "FCMToken").ok);
        QCOMPARE(store.get("uniqueDeviceIdentifier").value, QStringLiteral("kept-id"));
        // The failed write leaves no partial FCMToken item, and the earlier identifier survives.
        QCOMPARE(store.get("FCMToken").outcome, KeychainReadResult::Outcome::NotFound);
        // The failed write is reported on the console exactly once.
        QCOMPARE(console.lines().size(), 1);
    }

    void refusingStoreReportsFailures()
    {
        auto memory = std::make_shared<MemoryKeychainBackend>();
        // Refusing both reads and writes shows that backend refusals come back as Failed, never as
        // NotFound.
        memory->refuseReads = true;
        memory->refuseWrites = true;
        ScopedKeychain scoped(memory);
        KeychainStore store("co.brimwell.lumivex");
        QCOMPARE(store.get("FCMToken").outcome, KeychainReadResult::Outcome::Failed);
        QVERIFY(!store.set("x", "FCMToken").ok);
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestKeychainStore)
#include "tst_keychainstore.moc"
