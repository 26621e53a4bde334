/*
 * Tests StoreLookupClient, which fetches the store lookup answer over HTTPS while trusting only
 * the certificates it is given, against an in-process LookupServer. initTestCase runs the openssl
 * command line to make a self-signed RSA certificate for 127.0.0.1. It loads that certificate as
 * the client's trust list and as the server's identity, then starts the server once. init resets
 * the server's status, body and recorded request lines before each test. lookupOnce turns the
 * callback API into a blocking call. The last test runs the whole chain, from an application
 * activation through StoreUpdatePrompt to a recorded alert.
 */
#include "platform/applifecycle.h"
#include "platform/storelookup.h"
#include "platform/updateprompt.h"
#include "support/fakeplatform.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A one-answer-per-connection HTTPS server on 127.0.0.1 with a self-signed certificate.
class LookupServer : public QObject {
public:
    // These public fields are set by the tests and read when each request is answered, so a change
    // affects the next connection.
    QByteArray status = "200 OK";
    QByteArray body;
    QList<QByteArray> requestLines;

    bool start(const QSslCertificate& certificate, const QSslKey& key)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        // The server does not ask the client for a certificate.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(tls);
        // Qt's default of 5 s can pass on a loaded machine (the sanitizer suite) after the
        // client has finished its side of a TLS 1.3 handshake and sent its request: the
        // server would then drop a connection the client already uses.
        m_server.setHandshakeTimeout(60'000);
        // The loop drains every queued connection, since one signal may stand for several.
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        // Port 0 lets the system pick a free port, which url() then reads back.
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    void serve(QTcpSocket* socket)
    {
        // Each connection deletes itself once the peer or server closes it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Each connection has its own buffer, kept across readyRead calls because the headers may
        // arrive in pieces.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            // Waits for the end of the headers and ignores any body. A request that has grown past
            // 64 KiB is never answered, even after its headers end.
            if (!request->contains("\r\n\r\n") || request->size() > 64 * 1024)
                return;
            // Only the request line is recorded, for example "GET /lookup?... HTTP/1.1".
            requestLines.append(request->left(request->indexOf("\r\n")));
            // The status is copied as given, such as "404 Not Found". Content-Length and
            // Connection: close let the client know where the answer ends.
            socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
            request->clear();
        });
    }

    QSslServer m_server;
};

// Polls in 10 ms steps up to 1000 times. A lookup that never answers returns nullopt with a
// warning, which is the same value a failed lookup delivers.
std::optional<QByteArray> lookupOnce(StoreLookupClient& client)
{
    bool answered = false;
    std::optional<QByteArray> body;
    client.lookup([&](std::optional<QByteArray> given) {
        answered = true;
        body = std::move(given);
    });
    for (int turn = 0; turn < 1000 && !answered; ++turn) // at most about 10 seconds
        QTest::qWait(10);
    if (!answered)
        qWarning("the lookup never answered");
    return body;
}

} // namespace

class TestStoreLookupClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                  m_dir.filePath("key.pem"), "-out", m_dir.filePath("cert.pem")});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        // The client's own loader and QSslCertificate::fromPath each must find exactly one
        // certificate in the same file.
        m_certificates = StoreLookupClient::certificatesFromFile(m_dir.filePath("cert.pem"));
        QCOMPARE(m_certificates.size(), 1);
        const QList<QSslCertificate> serverCertificates =
            QSslCertificate::fromPath(m_dir.filePath("cert.pem"), QSsl::Pem);
        QCOMPARE(serverCertificates.size(), 1);
        QFile keyFile(m_dir.filePath("key.pem"));
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        // QSsl::Rsa matches the rsa:2048 key generated above.
        const QSslKey key(&keyFile, QSsl::Rsa);
        QVERIFY(!key.isNull());
        QVERIFY(m_server.start(serverCertificates.first(), key));
    }

    void init()
    {
        m_server.status = "200 OK";
        m_server.body = R"({"resultCount":1,"results":[]})";
        m_server.requestLines.clear();
    }

    void trustedAuthorityGetsTheAnswer()
    {
        StoreLookupClient client(m_server.url("/lookup"), m_certificates);
        QCOMPARE(lookupOnce(client), std::optional(m_server.body));
        // The client adds the bundleId query to the path it was given.
        QCOMPARE(m_server.requestLines,
                 QList<QByteArray>{"GET /lookup?bundleId=co.brimwell.lumivex HTTP/1.1"});
    }

    void failuresAnswerNothing_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("bodyBytes");
        // With an empty list, the self-signed certificate has no trusted authority.
        QTest::newRow("certificate not trusted") << "https" << false << QByteArray("200 OK") << 10;
        QTest::newRow("not found") << "https" << true << QByteArray("404 Not Found") << 10;
        QTest::newRow("server error") << "https" << true << QByteArray("503 Service Unavailable") << 10;
        // A 3 MiB body must be refused even with a 200 status.
        QTest::newRow("oversized answer") << "https" << true << QByteArray("200 OK") << 3 * 1024 * 1024;
        QTest::newRow("plain http") << "http" << true << QByteArray("200 OK") << 10;
    }
    void failuresAnswerNothing()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, trusted);
        QFETCH(QByteArray, status);
        QFETCH(int, bodyBytes);
        m_server.status = status;
        // A body of spaces; only its size matters, and for the error statuses not even that.
        m_server.body = QByteArray(bodyBytes, ' ');
        QUrl url = m_server.url("/lookup");
        url.setScheme(scheme);
        StoreLookupClient client(url, trusted ? m_certificates : QList<TlsCertificate>{});
        if (scheme == "http")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not an https address"));
        QCOMPARE(lookupOnce(client), std::optional<QByteArray>());
    }

    // The whole road: activation, lookup over TLS, rules, alert.
    void activationShowsAlertFromStore()
    {
        ScopedUserDefaults defaults;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The release is dated three days before now, and the prompt's clock is fixed at now, so
        // the rules see a 3-day-old release of 9.0 against installed 1.0.0.
        m_server.body =
            QByteArray(
                "{\"resultCount\":1,\"results\":[{\"version\":\"9.0\",\"currentVersionReleaseDate\":\"") +
            now.addDays(-3).toString(Qt::ISODate).toUtf8() +
            "\",\"trackViewUrl\":\"https://apps.example.com/app/id1000000001\"}]}";
        StoreLookupClient client(m_server.url("/lookup"), m_certificates);
        AppLifecycle lifecycle;
        RecordingUpdateAlertPresenter presenter;
        StoreUpdatePrompt prompt(lifecycle, {.lookup = [&](auto answer) { client.lookup(std::move(answer)); },
                                             .presenter = &presenter,
                                             .openUrl = {},
                                             .clock = [now] { return now; },
                                             .defaults = &defaults.defaults(),
                                             .installedVersion = "1.0.0",
                                             .appName = "Lumivex",
                                             .rules = {}});
        // start must come before the activation below, since the check runs on activation.
        prompt.start(UpdatePrompt::CheckMode::OnActivation);
        lifecycle.handleApplicationState(Qt::ApplicationActive);
        // Waits up to 10 s for exactly one alert, because the lookup runs asynchronously over TLS.
        QTRY_COMPARE_WITH_TIMEOUT(presenter.alerts.size(), 1, 10000);
        QCOMPARE(presenter.alerts.first().storeVersion, "9.0");
    }

private:
    QTemporaryDir m_dir;
    QList<TlsCertificate> m_certificates;
    LookupServer m_server;
};

LUMIVEX_TEST_GUILESS_MAIN(TestStoreLookupClient)
#include "tst_storelookupclient.moc"
