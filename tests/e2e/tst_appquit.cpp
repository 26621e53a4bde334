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
#include "support/testprogram.h"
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

// The app as a process of its own, with folders of its own, against the stand-in.
class AppProcess {
public:
    // Starts the app and waits until its `request` has reached the stand-in (which logs it
    // under `endpoint`) and the app has said where its analytics go. `beforeExec` runs in
    // the new process before the app's program does. Says why when it fails.
    QString start(const DevService& service, const QString& request, const QString& endpoint,
                  const std::function<void()>& beforeExec = {});
    bool signal(int number) { return ::kill(static_cast<pid_t>(m_process.processId()), number) == 0; }
    [[nodiscard]] QProcess& process() { return m_process; }
    [[nodiscard]] QString analyticsPath() const
    {
        return m_output.section(QStringLiteral("analytics="), 1).section(QLatin1Char('\n'), 0, 0);
    }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_output;
};

QString AppProcess::start(const DevService& service, const QString& request, const QString& endpoint,
                          const std::function<void()>& beforeExec)
{
    const int requestsBefore = static_cast<int>(service.requests().size());
    if (!m_home.isValid() || !QDir(m_home.path()).mkdir(QStringLiteral("runtime")) ||
        !QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return QStringLiteral("no home folder for the app");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    for (const char* name : {"DATA", "CONFIG", "CACHE", "RUNTIME"}) {
        const QString kind = QString::fromLatin1(name);
        environment.insert(
            QStringLiteral("XDG_%1_%2").arg(kind, kind == QLatin1String("RUNTIME") ? "DIR" : "HOME"),
            m_home.filePath(kind.toLower()));
    }
    // As ./run trusts the stand-in for the store lookup.
    environment.insert(QString::fromLatin1(DesktopLaunchServices::extraAuthoritiesVariable()),
                       service.stateFolder() + QStringLiteral("/rsa-cert.pem"));
    m_process.setProcessEnvironment(environment);
    if (beforeExec)
        m_process.setChildProcessModifier(beforeExec);
    m_process.start(QCoreApplication::applicationFilePath(),
                    TestProgram::childArguments({QString::fromLatin1(appMode), request,
                                                 QString::number(service.port()), service.pin()}));
    if (!m_process.waitForStarted())
        return m_process.errorString();

    const auto underWay = [&] {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        if (!m_output.contains(QLatin1Char('\n')))
            return false;
        const QList<QJsonObject> requests = service.requests();
        for (qsizetype i = requestsBefore; i < requests.size(); ++i) {
            if (requests[i].value(QStringLiteral("endpoint")).toString() == endpoint)
                return true;
        }
        return false;
    };
    if (!QTest::qWaitFor(underWay, 60'000))
        return QStringLiteral("the request never got under way: ") +
               QString::fromUtf8(m_process.readAllStandardError());
    // What the launch said is its own business; what follows is the test's.
    m_process.readAllStandardError();
    return {};
}

class TestAppQuit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void quitsMidRequest_data();
    void quitsMidRequest();
    void aSignalIgnoredAtStartStaysIgnored();

private:
    DevService m_service;
};

// Longer than any quit may take: the stand-in holds its answers back this long.
constexpr int heldBackMs = 30'000;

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
    m_service.setSwitches(QJsonObject{{endpoint, QJsonObject{{"delay_ms", heldBackMs}}}});
    AppProcess app;
    const QString failure = app.start(m_service, request, endpoint);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QElapsedTimer quitting;
    quitting.start();
    QVERIFY(app.signal(signal));
    QVERIFY(app.process().waitForFinished(heldBackMs / 2));
    qInfo("quit in %lld ms", quitting.elapsed());

    const QString errors = QString::fromUtf8(app.process().readAllStandardError());
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(app.process().exitCode() == 0, qPrintable(errors));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QFile analytics(app.analyticsPath());
    QVERIFY2(analytics.open(QIODevice::ReadOnly), qPrintable(app.analyticsPath()));
    const QByteArray events = analytics.readAll();
    QVERIFY(events.endsWith('\n'));
    QVERIFY(events.contains("\"quit_probe\""));
}

// Started with SIGHUP ignored (nohup), the app outlives a closed terminal.
void TestAppQuit::aSignalIgnoredAtStartStaysIgnored()
{
    m_service.setSwitches({});
    AppProcess app;
    const QString failure = app.start(m_service, QStringLiteral("poll"), QStringLiteral("job_status"),
                                      [] { ::signal(SIGHUP, SIG_IGN); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(app.signal(SIGHUP));
    // A quit would take a fraction of this.
    QVERIFY(!app.process().waitForFinished(3000));
    QVERIFY(app.signal(SIGTERM));
    QVERIFY(app.process().waitForFinished(heldBackMs / 2));
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 0);
}

static int appQuitMain(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], appMode) == 0)
        return runApp(argc, argv);
    QCoreApplication application(argc, argv);
    TestAppQuit test;
    return QTest::qExec(&test, argc, argv);
}

LUMIVEX_TEST_PROGRAM(appQuitMain)

#include "tst_appquit.moc"
