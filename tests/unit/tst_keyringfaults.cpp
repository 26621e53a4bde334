// The keychain against a real Secret Service in trouble: locked, stopped (SIGSTOP), and the
// app quitting while it is stopped. Each case runs in a session bus and gnome-keyring of
// its own (dbus-run-session, tools/with-keyring.sh), so that no other test's keychain is
// locked or stopped.

#include "platform/keychainstore.h"
#include "services/deviceidentity.h"
#include "services/uuidhelper.h"
#include "support/keyringdaemon.h"
#include "support/testprogram.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const QString kService = QStringLiteral("co.brimwell.lumivex");
const QString kIdKey = QStringLiteral("uniqueDeviceIdentifier");
const QString kStored = QStringLiteral("6DF3E780-0000-4000-8000-000000000001");

bool lockKeyring()
{
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    return QDBusConnection::sessionBus().call(lock).type() == QDBusMessage::ReplyMessage;
}

const char* outcomeName(KeychainReadResult::Outcome outcome)
{
    switch (outcome) {
    case KeychainReadResult::Outcome::Found:
        return "found";
    case KeychainReadResult::Outcome::NotFound:
        return "not-found";
    case KeychainReadResult::Outcome::Unreadable:
        return "unreadable";
    case KeychainReadResult::Outcome::Failed:
        return "failed";
    }
    return "?";
}

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// --locked: the identifier is stored, then the keyring locked. libsecret reports a locked
// item as missing; that must not count as an answer.
int lockedCase()
{
    KeychainStore::setBackendForTesting(makeSecretServiceKeychainBackend());
    KeychainStore store(kService);
    if (!store.set(kStored, kIdKey).ok || !lockKeyring())
        return 3;
    say(QStringLiteral("read=%1").arg(QLatin1String(outcomeName(store.get(kIdKey).outcome))));
    say(QStringLiteral("identifier=%1")
            .arg(UUIDHelper().deviceIdentifier().value_or(QStringLiteral("none"))));
    return 0;
}

// --stopped: the daemon stopped while the identifier is asked for; then let go again.
int stoppedCase()
{
    KeychainStore::setBackendForTesting(makeSecretServiceKeychainBackend());
    KeychainStore::setAnswerTimeoutForTesting(std::chrono::milliseconds(1500));
    KeychainStore store(kService);
    const uint daemon = keyringProcess();
    if (!store.set(kStored, kIdKey).ok || daemon == 0)
        return 3;
    ::kill(pid_t(daemon), SIGSTOP);
    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> whileStopped = UUIDHelper().deviceIdentifier();
    const qint64 waited = clock.elapsed();
    ::kill(pid_t(daemon), SIGCONT);
    say(QStringLiteral("while-stopped=%1 waited-ms=%2")
            .arg(whileStopped.value_or(QStringLiteral("none")))
            .arg(waited));
    say(QStringLiteral("after=%1").arg(UUIDHelper().getUniqueDeviceIdentifier()));
    return 0;
}

// --quit-app: an app whose keychain stops while it asks for the identity and stores a push
// token, and which then quits. Prints "quitting" just before it does.
int quittingApp(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KeychainStore::setBackendForTesting(makeSecretServiceKeychainBackend());
    DeviceIdentity::shared().values(true, [](const DeviceIdentity::Values&) {});
    DeviceIdentity::shared().storePushToken(QStringLiteral("token-at-quit"));
    QTimer::singleShot(300, &app, [&app] {
        say(QStringLiteral("quitting"));
        app.quit();
    });
    return QCoreApplication::exec();
}

// --quit-stopped: inside the session, stops the daemon, runs a quitting app and says how
// long its quit took and what it printed on standard error.
int quitStoppedCase()
{
    const uint daemon = keyringProcess();
    if (daemon == 0)
        return 3;
    // The Secret Service is known to the app before it stops: as after a launch.
    ::kill(pid_t(daemon), SIGSTOP);
    QProcess app;
    app.start(QCoreApplication::applicationFilePath(),
              TestProgram::childArguments({QStringLiteral("--quit-app")}));
    QElapsedTimer sinceQuit;
    QByteArray output;
    while (app.state() != QProcess::NotRunning && !output.contains("quitting\n")) {
        app.waitForReadyRead(100);
        output += app.readAllStandardOutput();
    }
    sinceQuit.start();
    const bool ended = app.waitForFinished(30'000);
    const qint64 quitMs = sinceQuit.elapsed();
    if (!ended) {
        app.kill();
        app.waitForFinished();
    }
    ::kill(pid_t(daemon), SIGCONT);
    say(QStringLiteral("ended=%1 exit=%2 quit-ms=%3").arg(ended).arg(app.exitCode()).arg(quitMs));
    say(QStringLiteral("stderr=[%1]").arg(QString::fromUtf8(app.readAllStandardError()).trimmed()));
    return 0;
}

struct Run {
    int exitCode = -1;
    QString output;
};

// The number after `name` in a run's output; a huge one when there is none.
qint64 millisecondsAfter(const QString& output, const char* name)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::escape(QLatin1String(name)) + QStringLiteral("(\\d+)"))
            .match(output);
    return match.hasMatch() ? match.captured(1).toLongLong() : std::numeric_limits<qint64>::max();
}

} // namespace

class TestKeyringFaults : public QObject {
    Q_OBJECT

private:
    // Runs this program with `mode` inside a session bus and a keyring of its own.
    static Run inOwnSession(const QString& mode)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("LUMIVEX_KEYRING_DIR"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("dbus-run-session"),
                      QStringList{QStringLiteral("--"),
                                  QStringLiteral(LUMIVEX_SOURCE_DIR "/tools/with-keyring.sh"),
                                  QCoreApplication::applicationFilePath()} +
                          TestProgram::childArguments({mode}));
        Run run;
        if (!process.waitForFinished(120'000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = QString::fromUtf8(process.readAllStandardOutput());
        return run;
    }

private slots:
    // A locked keyring has given no answer about the identifier: no new one is made.
    void aLockedKeyringIsNoAnswer()
    {
        const Run run = inOwnSession(QStringLiteral("--locked"));
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.output.contains(QStringLiteral("read=failed\n")), qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("identifier=none\n")), qPrintable(run.output));
    }

    // A stopped keyring: the read gives up after its own time-out (1.5 s here), well before
    // D-Bus's own (25 s), without a new identifier, and once the keyring runs again the
    // stored one is read.
    void aStoppedKeyringIsNoAnswerAndKeepsTheIdentifier()
    {
        const Run run = inOwnSession(QStringLiteral("--stopped"));
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.output.contains(QStringLiteral("while-stopped=none ")), qPrintable(run.output));
        QVERIFY2(millisecondsAfter(run.output, "waited-ms=") < 10'000, qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("after=") + kStored + QLatin1Char('\n')),
                 qPrintable(run.output));
    }

    // Quitting while the keyring is stopped and the keychain's worker waits for it: the
    // process ends without waiting for the keychain's answer (which gives up after 30 s),
    // and prints nothing on standard error. The bound here only tells "did not wait" from
    // "waited"; how fast the quit is (within a second) is measured by
    // bench/keyring_stall.sh.
    void quittingWithAStoppedKeyringEndsQuietly()
    {
        const Run run = inOwnSession(QStringLiteral("--quit-stopped"));
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.output.contains(QStringLiteral("ended=1 exit=0 ")), qPrintable(run.output));
        QVERIFY2(millisecondsAfter(run.output, "quit-ms=") < 5'000, qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("stderr=[]")), qPrintable(run.output));
        qInfo("%s", qPrintable(run.output.trimmed()));
    }
};

static int keyringFaultsMain(int argc, char** argv)
{
    if (argc == 2) {
        const QString mode = QString::fromLatin1(argv[1]);
        if (mode == QLatin1String("--quit-app"))
            return quittingApp(argc, argv);
        if (mode == QLatin1String("--locked") || mode == QLatin1String("--stopped") ||
            mode == QLatin1String("--quit-stopped")) {
            QCoreApplication app(argc, argv);
            return mode == QLatin1String("--locked")    ? lockedCase()
                   : mode == QLatin1String("--stopped") ? stoppedCase()
                                                        : quitStoppedCase();
        }
    }
    QCoreApplication app(argc, argv);
    TestKeyringFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

LUMIVEX_TEST_PROGRAM(keyringFaultsMain)

#include "tst_keyringfaults.moc"
