#include "app/startup.h"
#include "support/testhttpsserver.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTest>

#include <cstdio>

// The app's last moments: a network manager parented to the application (the remote
// configuration's) keeps its HTTPS connections cached on a thread of its own. Each case
// is a process of its own, since what goes wrong happens after the application object.

namespace {

const char* const kChildMode = "--exit-after-https-request";

// One short "app": fetches one HTTPS address through a manager parented to the
// application, then ends as main() does.
int exitAfterHttpsRequest(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestHttpsServer server;
    if (!server.start())
        return 3;
    auto* manager = new QNetworkAccessManager(&app);
    QNetworkRequest request(server.url());
    QSslConfiguration tls = request.sslConfiguration();
    tls.setCaCertificates({server.certificate()});
    request.setSslConfiguration(tls);
    QNetworkReply* reply = manager->get(request);
    QObject::connect(reply, &QNetworkReply::finished, &app,
                     [&app, reply] { app.exit(reply->error() == QNetworkReply::NoError ? 0 : 4); });
    const int status = QCoreApplication::exec();
    Startup::finish();
    return status;
}

} // namespace

class TestApplicationExit : public QObject {
    Q_OBJECT

private slots:
    void theAppEndsWithoutWarnings()
    {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildMode)});
        QVERIFY(process.waitForFinished(60000));
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("invalid nullptr parameter")), qPrintable(errors));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildMode) == 0)
        return exitAfterHttpsRequest(argc, argv);
    QCoreApplication app(argc, argv);
    TestApplicationExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_applicationexit.moc"
