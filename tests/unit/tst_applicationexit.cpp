#include "core/httpsession.h"
#include "core/tlspin.h"
#include "platform/remoteconfigclient.h"
#include "support/testhttpsserver.h"
#include "support/testprogram.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <cstdio>

// The app's last moments: the remote configuration's client lives in a static and its HTTP
// session on a worker thread of its own, which must end while the application object still
// exists. Each case is a process of its own, since what goes wrong happens after the
// application object.

namespace {

const char* const kChildMode = "--exit-after-https-request";

// One short "app": fetches the remote configuration over HTTPS once, then ends as main()
// does.
int exitAfterHttpsRequest(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestHttpsServer server;
    if (!server.start())
        return 3;
    // Like the app's, the transport outlives the application object.
    static HttpsRemoteConfigTransport transport(server.url(),
                                                TlsPin::publicKeyHash(server.certificate().toDer()));
    transport.get(
        [&app](const RemoteConfigTransport::Response& response) { app.exit(response.error ? 4 : 0); });
    const int status = QCoreApplication::exec();
    // Its session's worker has ended with the event loop, while the application object exists.
    return HttpSession::runningWorkers() == 0 ? status : 5;
}

} // namespace

class TestApplicationExit : public QObject {
    Q_OBJECT

private slots:
    void theAppEndsWithoutWarnings()
    {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(),
                      TestProgram::childArguments({QString::fromLatin1(kChildMode)}));
        QVERIFY(process.waitForFinished(60000));
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("invalid nullptr parameter")), qPrintable(errors));
    }
};

static int applicationExitMain(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildMode) == 0)
        return exitAfterHttpsRequest(argc, argv);
    QCoreApplication app(argc, argv);
    TestApplicationExit test;
    return QTest::qExec(&test, argc, argv);
}

LUMIVEX_TEST_PROGRAM(applicationExitMain)

#include "tst_applicationexit.moc"
