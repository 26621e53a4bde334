// One app per data folder, with real processes of the app: a second launch brings the
// running window forward and ends; another data folder runs on its own; the lock of a
// killed app is taken over by the next launch.

#include "support/testprogram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int kStartTimeout = 60'000;

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    // The app with data folder `data`, in a runtime folder shared by every launch here.
    std::unique_ptr<QProcess> launch(const QString& data)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(data));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("LUMIVEX_CONFIG"), path(QStringLiteral("lumivex.conf")));
        // Its keychain is the file in its data folder, not the test run's keyring.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(LUMIVEX_APP_PATH));
        return process;
    }

    // The processes that hold a data folder's lock: the first line of each lock file.
    QList<qint64> lockHolders() const
    {
        QList<qint64> holders;
        const QDir runtime(path(QStringLiteral("runtime")));
        for (const QString& name : runtime.entryList({QStringLiteral("lumivex-*.lock")}, QDir::Files)) {
            QFile lock(runtime.filePath(name));
            if (lock.open(QIODevice::ReadOnly))
                holders.append(lock.readLine().trimmed().toLongLong());
        }
        return holders;
    }

    static void stop(QProcess& process)
    {
        process.kill();
        process.waitForFinished();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(path(QStringLiteral("runtime"))));
        QFile::setPermissions(path(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile key(path(QStringLiteral("signing.key")));
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(QByteArray(64, 'a'));
        key.close();
        QCOMPARE(QProcess::execute(QStringLiteral(LUMIVEX_SOURCE_DIR "/tools/dev-config.sh"),
                                   {path(QStringLiteral("lumivex.conf")), QStringLiteral("1"),
                                    QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="),
                                    key.fileName()}),
                 0);
    }

    void aSecondLaunchBringsTheFirstForwardAndEnds()
    {
        auto first = launch(QStringLiteral("data-a"));
        QTRY_VERIFY_WITH_TIMEOUT(lockHolders().contains(first->processId()), kStartTimeout);

        auto second = launch(QStringLiteral("data-a"));
        QVERIFY(second->waitForFinished(kStartTimeout));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        const QString said = QString::fromUtf8(second->readAllStandardOutput());
        QVERIFY2(said.contains(QStringLiteral("is already running with the data folder")) &&
                     said.contains(QStringLiteral("its window has been brought to the front.")),
                 qPrintable(said));
        QByteArray firstSaid;
        QTRY_VERIFY_WITH_TIMEOUT(
            (firstSaid += first->readAllStandardOutput())
                .contains("Another launch with this data folder brought the window to the front."),
            10'000);
        QCOMPARE(first->state(), QProcess::Running);

        // Another data folder is another app.
        auto other = launch(QStringLiteral("data-b"));
        QTRY_VERIFY_WITH_TIMEOUT(lockHolders().contains(other->processId()), kStartTimeout);
        QCOMPARE(other->state(), QProcess::Running);
        stop(*other);
        stop(*first);
    }

    // A killed app leaves its lock and socket behind: the next launch takes them over, and
    // a launch after it finds it running.
    void theLockOfAKilledAppIsTakenOver()
    {
        auto killed = launch(QStringLiteral("data-c"));
        QTRY_VERIFY_WITH_TIMEOUT(lockHolders().contains(killed->processId()), kStartTimeout);
        const qint64 killedId = killed->processId();
        stop(*killed);
        QVERIFY(lockHolders().contains(killedId)); // left behind

        auto next = launch(QStringLiteral("data-c"));
        QTRY_VERIFY_WITH_TIMEOUT(lockHolders().contains(next->processId()), kStartTimeout);
        auto later = launch(QStringLiteral("data-c"));
        QVERIFY(later->waitForFinished(kStartTimeout));
        QVERIFY2(later->readAllStandardOutput().contains("its window has been brought to the front."),
                 "the later launch did not reach the app that took the lock over");
        QCOMPARE(next->state(), QProcess::Running);
        stop(*next);
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
