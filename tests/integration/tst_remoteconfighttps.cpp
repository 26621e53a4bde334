/*
 * Runs the remote-configuration client through its HTTPS transport against loopback servers,
 * checking that a public-key pin lets in the matching server and keeps any other out. Two
 * TestHttpsServer members are started once and shared by the fixed-answer tests. Each of those
 * tests sets an answer, builds a new RemoteConfigClient around an HttpsRemoteConfigTransport made
 * from a URL and, usually, a pin from TlsPin::publicKeyHash, and runs fetchAndWait. It then checks
 * the outcome, the request lines the server recorded and the values seen after activate(). The
 * impostor rows instead build a fresh pair of HostileServer objects per row, so a redirect script
 * set for one row cannot reach another.
 */
#include "core/tlspin.h"
#include "platform/remoteconfigclient.h"
#include "support/hostileserver.h"
#include "support/scriptedremoteconfig.h"
#include "support/testhttpsserver.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QSslKey>
#include <QtTest>

#include <atomic>

// The remote-configuration client over real TLS against a loopback server with a
// self-signed key.
class TestRemoteConfigHttps : public QObject {
    Q_OBJECT

private slots:
    // If either server fails to start here, QtTest skips every later test, since they all need
    // these ports and certificates.
    void initTestCase();
    void pinMatchesTheRawKeyBytes();
    void pinnedServerDeliversTheDocument();
    void serverAnswersAreCheckedOverTls_data();
    void serverAnswersAreCheckedOverTls();
    void selfSignedServerFailsNormalVerification();
    void wrongPinReceivesNoRequest();
    void pinHoldsAcrossRedirects();
    void impostorReceivesNothing_data();
    void impostorReceivesNothing();

private:
    // Its certificate supplies the pin in most tests; both servers live across tests, so most
    // checks compare request counts with a count taken beforehand.
    TestHttpsServer m_server;
    TestHttpsServer m_otherServer; // a different key at another port
};

void TestRemoteConfigHttps::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_otherServer.start());
}

// The pin is the SHA-256 of the uncompressed EC point, which for P-256 is the last 65
// bytes of the SubjectPublicKeyInfo.
void TestRemoteConfigHttps::pinMatchesTheRawKeyBytes()
{
    const QByteArray spki = m_server.certificate().publicKey().toDer();
    // The SubjectPublicKeyInfo DER wraps the point in algorithm identifiers, so it must be longer
    // than the bare 65-byte point.
    QVERIFY(spki.size() > 65);
    const QByteArray point = spki.right(65);
    // 0x04 marks an uncompressed point; without it, the 65-byte tail would not be the point and
    // the expected hash would be meaningless.
    QCOMPARE(point.at(0), char(0x04));
    const QString expected = QCryptographicHash::hash(point, QCryptographicHash::Sha256).toBase64();
    // publicKeyHash is given the whole certificate DER, so this checks that it finds the same
    // point inside the certificate.
    QCOMPARE(TlsPin::publicKeyHash(m_server.certificate().toDer()), expected);
    QVERIFY(TlsPin::publicKeyHash(m_otherServer.certificate().toDer()) != expected);
    // Empty input yields an empty QString rather than a hash.
    QCOMPARE(TlsPin::publicKeyHash(QByteArray()), QString());
}

void TestRemoteConfigHttps::pinnedServerDeliversTheDocument()
{
    // "YES" must read as true through boolValue below, and the number arrives as a string.
    m_server.setAnswer(200, R"({"show_maintenance_mode": "YES", "app_rating_show_frequency": "7"})");
    const int before = m_server.requests().size();
    RemoteConfigClient client(
        std::make_shared<HttpsRemoteConfigTransport>(m_server.url("/remote-config"),
                                                     TlsPin::publicKeyHash(m_server.certificate().toDer())),
        {});
    const FetchOutcome result = fetchAndWait(client);
    QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
    QCOMPARE(result.status, RemoteConfigFetchStatus::Success);
    QCOMPARE(m_server.requests().size(), before + 1);
    // Exactly one plain GET for the path reaches the server.
    QCOMPARE(m_server.requests().last(), QByteArray("GET /remote-config HTTP/1.1"));
    client.activate();
    QVERIFY(client.value("show_maintenance_mode").boolValue());
    QCOMPARE(client.value("app_rating_show_frequency").stringValue(), QString("7"));
}

void TestRemoteConfigHttps::serverAnswersAreCheckedOverTls_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("server error") << 503 << QByteArray("{}") << "HTTP status 503";
    QTest::newRow("bad JSON") << 200 << QByteArray("{oops") << "not valid JSON";
    QTest::newRow("an array") << 200 << QByteArray("[]") << "not a JSON object";
    // Two MiB of 'x' inside a well-formed object, so size is the only fault; the message quotes
    // the limit as 1048576 bytes, which is 1 MiB.
    QTest::newRow("a valid document past 1 MiB")
        << 200 << "{\"a\": \"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}"
        << "larger than 1048576 bytes";
}

void TestRemoteConfigHttps::serverAnswersAreCheckedOverTls()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, errorPart);
    RemoteConfigClient client(
        std::make_shared<HttpsRemoteConfigTransport>(m_server.url("/remote-config"),
                                                     TlsPin::publicKeyHash(m_server.certificate().toDer())),
        {});
    // A good fetch is activated first so that each row can show that a failed fetch leaves the
    // active value "kept" in place.
    m_server.setAnswer(200, R"({"a": "kept"})");
    QCOMPARE(fetchAndWait(client).status, RemoteConfigFetchStatus::Success);
    client.activate();

    m_server.setAnswer(status, body);
    const FetchOutcome result = fetchAndWait(client);
    QCOMPARE(result.status, RemoteConfigFetchStatus::Failure);
    QVERIFY(result.error);
    // Only a substring is required; on a mismatch the whole message is printed.
    QVERIFY2(result.error->contains(errorPart), qPrintable(*result.error));
    QCOMPARE(client.value("a").stringValue(), QString("kept"));
}

// Without a pin the server must pass normal certificate verification, which a
// self-signed key does not.
void TestRemoteConfigHttps::selfSignedServerFailsNormalVerification()
{
    // The server would answer, so the failure can only come from certificate verification.
    m_server.setAnswer(200, R"({"a": "b"})");
    // No pin is passed, so normal chain verification applies.
    RemoteConfigClient client(std::make_shared<HttpsRemoteConfigTransport>(m_server.url("/remote-config")),
                              {});
    const FetchOutcome result = fetchAndWait(client);
    QCOMPARE(result.status, RemoteConfigFetchStatus::Failure);
    QVERIFY(result.error);
    QVERIFY2(result.error->startsWith("TLS failure"), qPrintable(*result.error));
    client.activate();
    // An empty value shows that nothing from the failed fetch became active.
    QCOMPARE(client.value("a").stringValue(), QString());
}

void TestRemoteConfigHttps::wrongPinReceivesNoRequest()
{
    m_otherServer.setAnswer(200, R"({"a": "b"})");
    // The client connects to m_otherServer while carrying m_server's pin, so the key shown in the
    // handshake differs from the pin.
    RemoteConfigClient client(
        std::make_shared<HttpsRemoteConfigTransport>(m_otherServer.url("/remote-config"),
                                                     TlsPin::publicKeyHash(m_server.certificate().toDer())),
        {});
    const FetchOutcome result = fetchAndWait(client);
    QCOMPARE(result.status, RemoteConfigFetchStatus::Failure);
    QVERIFY(result.error);
    QVERIFY2(result.error->contains("does not match the pinned key"), qPrintable(*result.error));
    // No recorded request line means the refusal came before any HTTP request was written.
    QCOMPARE(m_otherServer.requests().size(), 0);
}

// A redirect to a server with another key meets the pin check on its new connection,
// before that server receives anything.
void TestRemoteConfigHttps::pinHoldsAcrossRedirects()
{
    // The first hop goes to the pinned server and passes the check, so any failure must come from
    // the connection the redirect opens.
    m_server.setAnswer(302, {}, {"Location: " + m_otherServer.url("/remote-config").toEncoded()});
    m_otherServer.setAnswer(200, R"({"a": "b"})");
    const int otherBefore = m_otherServer.requests().size();
    RemoteConfigClient client(
        std::make_shared<HttpsRemoteConfigTransport>(m_server.url("/remote-config"),
                                                     TlsPin::publicKeyHash(m_server.certificate().toDer())),
        {});
    const FetchOutcome result = fetchAndWait(client);
    QCOMPARE(result.status, RemoteConfigFetchStatus::Failure);
    QVERIFY2(result.error && result.error->contains("does not match the pinned key"),
             qPrintable(result.error.value_or("")));
    // The unchanged count shows the redirected request never reached the other server.
    QCOMPARE(m_otherServer.requests().size(), otherBefore);
}

using ImpostorSetup = std::function<void(HostileServer& service, HostileServer& impostor)>;
// Registers the function type so that QTest can use it as a data column.
Q_DECLARE_METATYPE(ImpostorSetup)

void TestRemoteConfigHttps::impostorReceivesNothing_data()
{
    QTest::addColumn<bool>("direct"); // the address names the impostor itself
    QTest::addColumn<ImpostorSetup>("setup");
    // How many requests the legitimate service records before sending the client on.
    QTest::addColumn<int>("serviceRequests");

    // A default-constructed ImpostorSetup is empty, so the test skips setup and the service is
    // never contacted.
    QTest::newRow("the impostor answers at the address") << true << ImpostorSetup() << 0;
    for (const int status : {301, 302, 303, 307, 308}) {
        QTest::addRow("%d to the impostor", status)
            << false << ImpostorSetup([status](HostileServer& service, HostileServer& impostor) {
                   // Every request gets the same redirect, so the service records exactly one
                   // request before the client moves on.
                   service.answerAlways(
                       HostileServer::redirect(status, impostor.url(QStringLiteral("/remote-config"))));
               })
            << 1;
    }
    QTest::newRow("two hops on the service, then the impostor")
        << false << ImpostorSetup([](HostileServer& service, HostileServer& impostor) {
               // fetch_add returns the old value: the first request (0) gets a 302 back to the
               // service's /again, and every later one gets a 307 to the impostor. That makes two
               // service requests.
               auto turn = std::make_shared<std::atomic<int>>(0);
               const QString last = impostor.url(QStringLiteral("/remote-config"));
               service.setScript([turn, last, &service](const HostileServer::Request&) {
                   return turn->fetch_add(1) == 0
                              ? HostileServer::redirect(302, service.url(QStringLiteral("/again")))
                              : HostileServer::redirect(307, last);
               });
           })
        << 2;
    QTest::newRow("to the impostor under another host name")
        << false << ImpostorSetup([](HostileServer& service, HostileServer& impostor) {
               service.answerAlways(HostileServer::redirect(
                   302, QStringLiteral("https://localhost:%1/remote-config").arg(impostor.port())));
           })
        << 1;
}

// Whatever the path to it, a server with another key never receives a byte of the request:
// its key is refused inside the handshake.
void TestRemoteConfigHttps::impostorReceivesNothing()
{
    QFETCH(bool, direct);
    QFETCH(ImpostorSetup, setup);
    QFETCH(int, serviceRequests);
    // Fresh servers per row keep one row's scripted answers out of the next.
    HostileServer service;
    HostileServer impostor;
    QVERIFY(service.start());
    QVERIFY(impostor.start());
    const QByteArray document = R"({"show_maintenance_mode": "true"})";
    // The impostor always serves a valid document, so any leak would show up as
    // show_maintenance_mode being true.
    impostor.answerAlways(HostileServer::answer(HostileServer::response(200, {}, document)));
    if (setup)
        setup(service, impostor);

    const QUrl address(direct ? impostor.url(QStringLiteral("/remote-config"))
                              : service.url(QStringLiteral("/remote-config")));
    // The pin comes from the service, whose key differs from the impostor's.
    RemoteConfigClient client(std::make_shared<HttpsRemoteConfigTransport>(address, service.pin()), {});
    const FetchOutcome result = fetchAndWait(client);
    QVERIFY(result.done);
    QCOMPARE(result.status, RemoteConfigFetchStatus::Failure);
    QVERIFY2(result.error && result.error->startsWith("TLS failure"),
             qPrintable(result.error.value_or(QString())));
    QCOMPARE(service.requests().size(), serviceRequests);
    // Zero bytes means not even the request line reached the impostor.
    QCOMPARE(impostor.bytesReceived(), 0);
    QVERIFY(impostor.refusedEveryHandshake());
    client.activate();
    // An empty value shows the impostor's document never became active.
    QCOMPARE(client.value("show_maintenance_mode").stringValue(), QString());
}

LUMIVEX_TEST_GUILESS_MAIN(TestRemoteConfigHttps)
#include "tst_remoteconfighttps.moc"
