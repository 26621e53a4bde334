// Quitting the whole app while a request to the generation service is under way: the app
// runs as a process of its own (this program, started again as the app), the local stand-in
// holds its answer back, and the test sends the process SIGTERM, SIGINT or SIGHUP, as a
// desktop session, a terminal's Ctrl+C or a closed terminal does.

#include "app/lumivexapp.h"
#include "app/qmlsetup.h"
#include "core/httpsession.h"
#include "platform/analytics.h"
#include "platform/applifecycle.h"
#include "platform/bundleinfo.h"
#include "services/networkmanager.h"
#include "support/devservice.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

const char* const appMode = "--run-as-app";

// The app as main() runs it, against the stand-in at the given port: starts `request`
// ("upload" or "poll") once the event loop runs, says so on standard output, and goes on
// until it quits.
int runApp(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(BundleInfo::executableName());
    const QStringList arguments = QGuiApplication::arguments();
    const QString request = arguments.value(2);
    TestConfig::install(DevService::configFor(arguments.value(3).toUShort(), arguments.value(4)));
    const ScopedKeychain keychain;
    prepareLumivexLook();

    int status = 0;
    {
        LumivexApp lumivex(AppLifecycle::shared());
        if (!lumivex.show())
            return 3;
        QTimer::singleShot(0, [request] {
            const JobCompletion ignored = [](const JobResult&) {};
            if (request == QLatin1String("upload"))
                NetworkManager::shared().generateImage(QByteArray(200'000, '\x5a'), true, 3, ignored);
            else
                NetworkManager::shared().checkJobStatus(QStringLiteral("job-quit"), ignored);
            // The last event before the quit, which the quit must not lose.
            Analytics::shared().logEvent(QStringLiteral("quit_probe"));
            std::printf("analytics=%s\n", qPrintable(FileAnalytics::defaultFilePath()));
            std::fflush(stdout);
        });
        status = lumivex.exec();
    }
    // Every worker of the app's HTTP clients has ended with the app, before the application
    // object: none is left to hand an answer to a main queue that is gone.
    if (const int left = HttpSession::runningWorkers(); left > 0)
        std::fprintf(stderr, "%d HTTP session worker(s) still run after the app ended\n", left);
    return status;
}

} // namespace

class TestAppQuit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void quitsMidRequest_data();
    void quitsMidRequest();

private:
    DevService m_service;
};

void TestAppQuit::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
}

void TestAppQuit::quitsMidRequest_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("endpoint"); // as the stand-in logs it
    QTest::addColumn<int>("signal");
    QTest::newRow("mid-upload, SIGTERM") << "upload"
                                         << "generate" << SIGTERM;
    QTest::newRow("mid-upload, SIGINT") << "upload"
                                        << "generate" << SIGINT;
    QTest::newRow("mid-upload, SIGHUP") << "upload"
                                        << "generate" << SIGHUP;
    QTest::newRow("mid-poll, SIGTERM") << "poll"
                                       << "job_status" << SIGTERM;
}

// The signal ends the app as closing its window does: exit status 0, not a word on standard
// error, the analytics written to the end, and no waiting for the answer held back.
void TestAppQuit::quitsMidRequest()
{
    QFETCH(QString, request);
    QFETCH(QString, endpoint);
    QFETCH(int, signal);
    // Far longer than any quit may take.
    constexpr int heldBackMs = 30'000;
    m_service.setSwitches(QJsonObject{{endpoint, QJsonObject{{"delay_ms", heldBackMs}}}});
    const int requestsBefore = static_cast<int>(m_service.requests().size());

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("runtime")));
    QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    // As ./run trusts the stand-in for the store lookup.
    environment.insert(QString::fromLatin1(DesktopLaunchServices::extraAuthoritiesVariable()),
                       m_service.stateFolder() + QStringLiteral("/rsa-cert.pem"));
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QCoreApplication::applicationFilePath(),
              {QString::fromLatin1(appMode), request, QString::number(m_service.port()), m_service.pin()});
    QVERIFY(app.waitForStarted());

    // The request has reached the stand-in, which holds its answer back, and the app has
    // said where its analytics go.
    QString output;
    const auto underWay = [&] {
        output += QString::fromUtf8(app.readAllStandardOutput());
        if (!output.contains(QLatin1Char('\n')))
            return false;
        const QList<QJsonObject> requests = m_service.requests();
        for (qsizetype i = requestsBefore; i < requests.size(); ++i) {
            if (requests[i].value(QStringLiteral("endpoint")).toString() == endpoint)
                return true;
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(underWay, 60'000), qPrintable(app.readAllStandardError()));

    // What the launch said is its own business; the quit must say nothing.
    app.readAllStandardError();

    QElapsedTimer quitting;
    quitting.start();
    QCOMPARE(::kill(static_cast<pid_t>(app.processId()), signal), 0);
    QVERIFY(app.waitForFinished(heldBackMs / 2));
    qInfo("quit in %lld ms", quitting.elapsed());

    const QString errors = QString::fromUtf8(app.readAllStandardError());
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY2(app.exitCode() == 0, qPrintable(errors));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));

    const QString analyticsPath =
        output.section(QStringLiteral("analytics="), 1).section(QLatin1Char('\n'), 0, 0);
    QFile analytics(analyticsPath);
    QVERIFY2(analytics.open(QIODevice::ReadOnly), qPrintable(output));
    const QByteArray events = analytics.readAll();
    QVERIFY(events.endsWith('\n'));
    QVERIFY(events.contains("\"quit_probe\""));
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], appMode) == 0)
        return runApp(argc, argv);
    QCoreApplication application(argc, argv);
    TestAppQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appquit.moc"
