#include "platform/keychainstore.h"
#include "services/uuidhelper.h"
#include "support/testprogram.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// Without a session bus, ./run gives the app a keyring kept in a folder of its own
// (tools/with-keyring.sh with LUMIVEX_KEYRING_DIR), so that the keychain, and with it the
// device identifier, lasts from one start to the next as on a phone. Each start here is
// a new process with its own session bus, as ./run makes them.

namespace {

const char* const kPrintIdentifier = "--print-device-identifier";

// One start of the "app": the device identifier, from the Secret Service only (the file
// fallback would make the identifier last without any keyring).
int printDeviceIdentifier(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!secretServiceReachable()) {
        std::fprintf(stderr, "no Secret Service on the session bus\n");
        return 3;
    }
    KeychainStore::setBackendForTesting(makeSecretServiceKeychainBackend());
    std::printf("%s\n", qPrintable(UUIDHelper().getUniqueDeviceIdentifier()));
    return 0;
}

struct Start {
    int exitCode = -1;
    QString identifier;
    QString errors;
};

} // namespace

class TestKeyringFolder : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Runs one start inside a new session bus, with the keyring in `keyringFolder` (none:
    // a keyring for this start only).
    Start start(const QString& keyringFolder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("LUMIVEX_KEYRING_DIR"));
        if (!keyringFolder.isEmpty())
            environment.insert(QStringLiteral("LUMIVEX_KEYRING_DIR"), keyringFolder);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("dbus-run-session"),
                      QStringList{QStringLiteral("--"),
                                  QStringLiteral(LUMIVEX_SOURCE_DIR "/tools/with-keyring.sh"),
                                  QCoreApplication::applicationFilePath()} +
                          TestProgram::childArguments({QString::fromLatin1(kPrintIdentifier)}));
        Start result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            result.errors = QStringLiteral("timed out");
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.identifier = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        result.errors = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

private slots:
    void theIdentifierLastsAsLongAsTheKeyring_data()
    {
        QTest::addColumn<bool>("keptFolder");
        QTest::newRow("keyring kept in a folder (./run)") << true;
        QTest::newRow("keyring for one start (./test)") << false;
    }
    void theIdentifierLastsAsLongAsTheKeyring()
    {
        QFETCH(bool, keptFolder);
        const QString folder = keptFolder ? m_dir.filePath(QStringLiteral("kept")) : QString();

        const Start first = start(folder);
        QVERIFY2(first.exitCode == 0, qPrintable(first.errors));
        QCOMPARE(first.identifier.size(), 36);
        const Start second = start(folder);
        QVERIFY2(second.exitCode == 0, qPrintable(second.errors));
        QCOMPARE(second.identifier.size(), 36);
        QCOMPARE(first.identifier == second.identifier, keptFolder);
    }

    void theKeyringAndItsSecretAreTheOwnersOnly()
    {
        const QString folder = m_dir.filePath(QStringLiteral("modes"));
        const Start first = start(folder);
        QVERIFY2(first.exitCode == 0, qPrintable(first.errors));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const auto ownerAndUser =
            owner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QCOMPARE(QFileInfo(folder).permissions(), ownerAndUser);
        QCOMPARE(QFileInfo(folder + QStringLiteral("/secret")).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/data/keyrings/login.keyring")));
    }

    // A keyring whose secret no longer opens it must stop the start with a reason, not
    // let the app run against a locked keychain (where it would make a new identity).
    void aKeyringThatNoLongerOpensStopsTheStart()
    {
        const QString folder = m_dir.filePath(QStringLiteral("changed"));
        const Start first = start(folder);
        QVERIFY2(first.exitCode == 0, qPrintable(first.errors));
        QFile secret(folder + QStringLiteral("/secret"));
        QVERIFY(secret.open(QIODevice::WriteOnly | QIODevice::Truncate));
        secret.write("not-the-secret");
        secret.close();

        const Start second = start(folder);
        QVERIFY(second.exitCode != 0);
        QVERIFY(second.identifier.isEmpty());
        QVERIFY2(second.errors.contains(QStringLiteral("does not open with its secret")),
                 qPrintable(second.errors));
    }
};

static int keyringFolderMain(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kPrintIdentifier) == 0)
        return printDeviceIdentifier(argc, argv);
    QCoreApplication app(argc, argv);
    TestKeyringFolder test;
    return QTest::qExec(&test, argc, argv);
}

LUMIVEX_TEST_PROGRAM(keyringFolderMain)

#include "tst_keyringfolder.moc"
