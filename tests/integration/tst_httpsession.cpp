// The app's HTTP session under each of its trust policies, over real TLS on loopback: the
// host's evaluator asked inside every handshake, or ordinary certificate checks with extra
// authorities. A refused server never receives a request byte.

#include "core/httpsession.h"
#include "core/tlspin.h"
#include "support/hostileserver.h"
#include "support/testprogram.h"

#include <QScopeGuard>
#include <QTest>

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

Q_DECLARE_METATYPE(SessionResponse::Failure)

// Faults of libcurl's multi interface, put in by this test: the program's own
// curl_multi_perform and curl_multi_poll stand before libcurl's for the session's calls and
// pass each one on, unless told to fail it.
namespace {
std::atomic<bool> failPerform{false};
std::atomic<bool> failPoll{false};
std::atomic<int> multiCalls{0}; // perform and poll calls, failed or not

template <typename Function> Function realCurl(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    ++multiCalls;
    if (failPerform)
        return CURLM_OUT_OF_MEMORY;
    static const auto real = realCurl<CURLMcode (*)(CURLM*, int*)>("curl_multi_perform");
    return real(multi, running);
}

extern "C" CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeoutMs,
                                     int* ready)
{
    ++multiCalls;
    if (failPoll)
        return CURLM_UNRECOVERABLE_POLL;
    static const auto real =
        realCurl<CURLMcode (*)(CURLM*, curl_waitfd*, unsigned int, int, int*)>("curl_multi_poll");
    return real(multi, extra, count, timeoutMs, ready);
}

namespace {

const QByteArray document = QByteArrayLiteral(R"({"a":"b"})");

const auto answer = &HostileServer::answer;
const auto redirect = &HostileServer::redirect;

// Sends one GET and waits for its outcome (at most 30 s).
SessionResponse get(HttpSession& session, const QString& url)
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<SessionResponse> outcome;
    SessionRequest request;
    request.method = "GET";
    request.url = QUrl(url);
    session.start(request, [&](SessionResponse response) {
        std::lock_guard lock(mutex);
        outcome = std::move(response);
        arrived.notify_one();
    });
    std::unique_lock lock(mutex);
    if (!arrived.wait_for(lock, std::chrono::seconds(30), [&] { return outcome.has_value(); }))
        qFatal("the session never answered");
    return *outcome;
}

// One evaluator call as the closure saw it.
struct Evaluation {
    QString host;
    QString leafPin;
};

} // namespace

class TestHttpSession : public QObject {
    Q_OBJECT
private slots:
    void handshakeAsksTheHostsEvaluator_data();
    void handshakeAsksTheHostsEvaluator();
    void onlyTheEvaluatedHostIsReached();
    void certificateAuthorities_data();
    void certificateAuthorities();
    void aFailingMultiInterfaceEndsTheRequests_data();
    void aFailingMultiInterfaceEndsTheRequests();
};

void TestHttpSession::handshakeAsksTheHostsEvaluator_data()
{
    QTest::addColumn<bool>("trusts");
    QTest::addColumn<bool>("redirected"); // one hop to another port of the host first
    QTest::newRow("trusted") << true << false;
    QTest::newRow("trusted, after a redirect") << true << true;
    QTest::newRow("refused") << false << false;
}

// The evaluator's answer alone decides, once for each connection, with the host's name.
void TestHttpSession::handshakeAsksTheHostsEvaluator()
{
    QFETCH(bool, trusts);
    QFETCH(bool, redirected);
    HostileServer first;
    HostileServer server;
    QVERIFY(first.start());
    QVERIFY(server.start());
    first.answerAlways(redirect(307, server.url(QStringLiteral("/doc"))));
    server.answerAlways(answer(HostileServer::response(200, {}, document)));

    std::mutex mutex;
    QList<Evaluation> evaluations;
    CustomPublicKeyTrustEvaluator evaluator{[&](const ServerTrust& trust, const QString& host) {
        std::lock_guard lock(mutex);
        evaluations.append({host, TlsPin::publicKeyHash(trust.leafCertificate())});
        return trusts;
    }};
    HttpSession session(ServerTrustPolicy::evaluated(QStringLiteral("127.0.0.1"), evaluator));
    const SessionResponse response =
        get(session, redirected ? first.url(QStringLiteral("/start")) : server.url(QStringLiteral("/doc")));

    std::lock_guard lock(mutex);
    if (trusts) {
        QCOMPARE(response.failure, SessionResponse::Failure::None);
        QCOMPARE(response.body, document);
        QCOMPARE(server.requests().size(), 1);
    } else {
        QCOMPARE(response.failure, SessionResponse::Failure::TrustEvaluationFailed);
        QVERIFY(server.refusedEveryHandshake());
    }
    QList<Evaluation> expected;
    if (redirected)
        expected.append({QStringLiteral("127.0.0.1"), first.pin()});
    expected.append({QStringLiteral("127.0.0.1"), server.pin()});
    QCOMPARE(evaluations.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(evaluations[i].host, expected[i].host);
        QCOMPARE(evaluations[i].leafPin, expected[i].leafPin);
    }
}

// Every host must be evaluated: any other is not even connected to.
void TestHttpSession::onlyTheEvaluatedHostIsReached()
{
    HostileServer server;
    QVERIFY(server.start());
    server.answerAlways(answer(HostileServer::response(200, {}, document)));
    HttpSession session(ServerTrustPolicy::evaluated(
        QStringLiteral("127.0.0.1"),
        CustomPublicKeyTrustEvaluator{[](const ServerTrust&, const QString&) { return true; }}));
    const SessionResponse response =
        get(session, QStringLiteral("https://localhost:%1/doc").arg(server.port()));
    QCOMPARE(response.failure, SessionResponse::Failure::UntrustedHost);
    QCOMPARE(response.reason, QStringLiteral("No trust evaluator exists for host localhost."));
    QVERIFY(server.connections().isEmpty());
}

void TestHttpSession::certificateAuthorities_data()
{
    QTest::addColumn<bool>("trustServer"); // its certificate is an extra authority
    QTest::addColumn<QString>("host");
    QTest::addColumn<SessionResponse::Failure>("failure");
    QTest::addColumn<QString>("reasonPart");
    using F = SessionResponse::Failure;
    QTest::newRow("an extra authority") << true << "127.0.0.1" << F::None << QString();
    QTest::newRow("self-signed, not trusted")
        << false << "127.0.0.1" << F::CertificateRejected << "self-signed certificate";
    QTest::newRow("trusted, but for another name")
        << true << "localhost" << F::CertificateRejected
        << "no alternative certificate subject name matches target host name 'localhost'";
}

// Without an evaluator the session checks certificates as a browser does.
void TestHttpSession::certificateAuthorities()
{
    QFETCH(bool, trustServer);
    QFETCH(QString, host);
    QFETCH(SessionResponse::Failure, failure);
    QFETCH(QString, reasonPart);
    HostileServer server;
    QVERIFY(server.start());
    server.answerAlways(answer(HostileServer::response(200, {}, document)));
    HttpSession session(ServerTrustPolicy::certificateAuthorities(
        trustServer ? TlsCertificate::fromPem(server.certificatePem()) : QList<TlsCertificate>{}));

    const SessionResponse response =
        get(session, QStringLiteral("https://%1:%2/doc").arg(host).arg(server.port()));
    QCOMPARE(response.failure, failure);
    QVERIFY2(response.reason.contains(reasonPart), qPrintable(response.reason));
    if (failure == SessionResponse::Failure::None) {
        QCOMPARE(response.body, document);
    } else {
        QCOMPARE(server.bytesReceived(), 0);
        QVERIFY(server.requests().isEmpty());
    }
}

void TestHttpSession::aFailingMultiInterfaceEndsTheRequests_data()
{
    QTest::addColumn<bool>("poll"); // else perform
    QTest::addColumn<QString>("reason");
    QTest::newRow("poll") << true << "The network layer failed: Unrecoverable error in select/poll.";
    QTest::newRow("perform") << false << "The network layer failed: Out of memory.";
}

// A multi interface that fails ends the requests under way with the failure, and the worker
// waits for the next request instead of calling it again and again; that request finds a
// fresh multi handle.
void TestHttpSession::aFailingMultiInterfaceEndsTheRequests()
{
    QFETCH(bool, poll);
    QFETCH(QString, reason);
    HostileServer server;
    QVERIFY(server.start());
    server.answerAlways({HostileServer::Action::Kind::Stall, {}});
    HttpSession session(ServerTrustPolicy::evaluated(
        QStringLiteral("127.0.0.1"),
        CustomPublicKeyTrustEvaluator{[](const ServerTrust&, const QString&) { return true; }}));
    // The request is under way (the server holds it) when the interface starts failing.
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<SessionResponse> outcome;
    SessionRequest request;
    request.method = "GET";
    request.url = QUrl(server.url(QStringLiteral("/doc")));
    session.start(request, [&](SessionResponse response) {
        std::lock_guard lock(mutex);
        outcome = std::move(response);
        ended.notify_one();
    });
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 30'000);
    (poll ? failPoll : failPerform) = true;
    const auto healed = qScopeGuard([] {
        failPoll = false;
        failPerform = false;
    });
    // A second request wakes the worker from the poll it waits in; the next call fails, and
    // both requests end with the failure.
    std::optional<SessionResponse> second;
    session.start(request, [&](SessionResponse response) {
        std::lock_guard lock(mutex);
        second = std::move(response);
        ended.notify_one();
    });
    {
        std::unique_lock lock(mutex);
        QVERIFY(ended.wait_for(lock, std::chrono::seconds(30),
                               [&] { return outcome.has_value() && second.has_value(); }));
    }
    for (const SessionResponse& response : {*outcome, *second}) {
        QCOMPARE(response.failure, SessionResponse::Failure::Transport);
        QCOMPARE(response.reason, reason);
    }

    // Idle after the failure: not a call more while nothing is asked.
    const int callsAfterFailure = multiCalls;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QCOMPARE(multiCalls.load(), callsAfterFailure);

    failPoll = false;
    failPerform = false;
    server.answerAlways(answer(HostileServer::response(200, {}, document)));
    const SessionResponse next = get(session, server.url(QStringLiteral("/doc")));
    QCOMPARE(next.failure, SessionResponse::Failure::None);
    QCOMPARE(next.body, document);
}

LUMIVEX_TEST_GUILESS_MAIN(TestHttpSession)
#include "tst_httpsession.moc"
