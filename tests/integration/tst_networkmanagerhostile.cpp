// The service client against a hostile or broken server: real TLS on loopback, scripted
// answers, every byte each connection delivered counted.

#include "core/mainqueue.h"
#include "services/networkmanager.h"
#include "support/hostileserver.h"
#include "support/networkerrorkind.h"
#include "support/opensslcheck.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include "contentencoding.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

#include <atomic>

namespace {

// The body every answering server returns in these tests. A successful case checks that the client
// read "job-7" from it as the job id.
const QByteArray record = QByteArrayLiteral(R"({"job_id":"job-7","status":"completed"})");

// The exact description the client reports when a handshake fails the key pin. Failing rows
// compare it character for character.
const QString pinFailure = QString::fromUtf8(
    "Server trust evaluation failed due to reason: Custom trust evaluation failed with error: The operation "
    "couldn\u2019t be completed. (NSURLErrorDomain error -1202.)");
// The description the client reports when the server closes the connection after reading the
// request and before answering.
const QString connectionLost =
    QStringLiteral("URLSessionTask failed with error: The network connection was lost.");

// The two servers of a case: the service the client pins, and an impostor with another key
// on another port of the same host.
struct Servers {
    // The server whose key the client is pinned to; its requests are recorded and compared with
    // the row's serviceSaw column.
    HostileServer& service;
    // A server with a different key. The test requires that it receives zero request bytes and
    // refuses every handshake.
    HostileServer& impostor;
    // The configuration the client is built from once the setup has run, so a setup can repoint
    // the base URL at the impostor.
    AppConfig& config;
};
using Setup = std::function<void(Servers&)>;

// Called without an object in the rows below, so these point to static factories that build
// scripted actions. They keep the data rows short.
const auto answer = &HostileServer::answer;
const auto redirect = &HostileServer::redirect;

// Answers the requests in turn with `actions`; the last one repeats.
HostileServer::Script inTurn(QList<HostileServer::Action> actions)
{
    // The returned lambda is copied into std::function, and every copy shares this one counter
    // through the shared_ptr. Being atomic, concurrent calls each take a distinct index.
    auto next = std::make_shared<std::atomic<int>>(0);
    return [actions, next](const HostileServer::Request&) {
        const int index = next->fetch_add(1);
        // Clamps to the last action. With two actions, calls 0, 1, 2 and 3 get actions 0, 1, 1 and
        // 1. An empty list asks for index -1, and QList::value then returns a default Action.
        return actions.value(qMin<qsizetype>(index, actions.size() - 1));
    };
}

// Builds a gzip stream that decodes to at least `size` zero bytes. It is tiny on the wire but huge
// once decoded.
QByteArray gzipOfZeros(qint64 size)
{
    z_stream stream{};
    // In zlib, windowBits 15 + 16 selects the gzip wrapper rather than the zlib one, and level 9
    // compresses the zeros as far as it can.
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    char buffer[64 * 1024];
    // Feeds whole 1 MiB blocks, so a size that is not a multiple of 1 MiB is rounded up. For 256
    // << 20 there are exactly 256 blocks.
    for (qint64 done = 0; done < size; done += zeros.size()) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        // Only the block that reaches or passes `size` finishes the stream; the earlier blocks
        // leave deflate free to buffer.
        const int flush = done + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
        // Drains deflate until it leaves room in the 64 KiB buffer. A full buffer means more
        // output may still be pending.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            // Appends only the bytes deflate actually wrote, which is the buffer size minus the
            // space left over.
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// What the service saw of each request: its method, and whether it carried the upload's
// form ("POST form"), another body, or none ("GET").
QStringList shapes(const QList<HostileServer::Request>& requests)
{
    // Walks the requests in arrival order. The first request's body is the reference that " form"
    // is judged against.
    QStringList result;
    for (const HostileServer::Request& request : requests) {
        QString shape = QString::fromLatin1(request.method);
        // A body is " form" when it has the same bytes as the first request's body. A bodiless
        // request stays bare, such as "GET". So a 302 hop shows as "GET" after "POST form".
        if (!request.body.isEmpty())
            shape +=
                request.body == requests.first().body ? QStringLiteral(" form") : QStringLiteral(" other");
        result.append(shape);
    }
    return result;
}

// A client of `service`, pinned to its key.
std::unique_ptr<NetworkManager> clientOf(const HostileServer& service)
{
    // Builds the config from the test defaults, then sets the service's base URL and its key hash
    // as the only accepted key.
    AppConfig config = TestConfig::make();
    config.serviceBaseUrl = QUrl(service.url(QStringLiteral("/api/lumivex/v1")));
    config.pinnedKeyHash = service.pin();
    return std::make_unique<NetworkManager>(config);
}

// The names of a request's header lines, in the order they came.
QList<QByteArray> headerNames(const HostileServer::Request& request)
{
    QList<QByteArray> names;
    // Skips the request line. Each remaining line still ends in '\r', and the blank line closing
    // the head is dropped by the trimmed test.
    for (const QByteArray& line : request.head.split('\n').mid(1)) {
        // A line without ':' has indexOf -1, and left(-1) returns the whole line as its name.
        if (!line.trimmed().isEmpty())
            names.append(line.left(line.indexOf(':')));
    }
    return names;
}

} // namespace

// Lets a Setup function be stored in a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(Setup)

class TestNetworkManagerHostile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hostile_data();
    void hostile();
    void statusRequestCarriesOnlyItsHeaders();
    void uploadCarriesOnlyItsHeaders();
    void jobIdKeepsCharactersAllowedInASegment();
    void anUnstoredDeviceIdentifierGoesOutEmpty_data();
    void anUnstoredDeviceIdentifierGoesOutEmpty();
    void aFileBackedUploadFollowsARedirectWhole_data();
    void aFileBackedUploadFollowsARedirectWhole();

private:
    // Sends one request and waits for its completion (and a little after it, where a
    // second call or a resend would show).
    std::optional<JobResult> run(NetworkManager& manager, bool upload, int* calls = nullptr);

    // An in-memory keychain, replaced for each test function. One test uses it to make writes
    // fail.
    std::unique_ptr<ScopedKeychain> m_keychain;
    // User defaults scoped to a single test function, so nothing a client stores carries over to
    // the next one.
    std::unique_ptr<ScopedUserDefaults> m_defaults;
    // Records the analytics events sent during a test function. Failing hostile rows expect
    // exactly one "generate_fail" event.
    std::shared_ptr<RecordingAnalytics> m_analytics;
};

// QTest calls this before every test function and every data row, so each case starts with an
// empty keychain, empty defaults and no recorded events.
void TestNetworkManagerHostile::init()
{
    m_keychain = std::make_unique<ScopedKeychain>(std::make_shared<MemoryKeychainBackend>());
    m_defaults = std::make_unique<ScopedUserDefaults>();
    m_analytics = RecordingAnalytics::install();
    TestConfig::install();
}

// Uninstalls the recorder before releasing it, then tears down the other fixtures in reverse order
// of init().
void TestNetworkManagerHostile::cleanup()
{
    RecordingAnalytics::uninstall();
    m_analytics.reset();
    m_defaults.reset();
    m_keychain.reset();
}

std::optional<JobResult> TestNetworkManagerHostile::run(NetworkManager& manager, bool upload, int* calls)
{
    // The result and the count live on the heap and are captured by value. A completion that fires
    // after run() returns therefore writes to live storage, not to a dead stack frame.
    auto result = std::make_shared<std::optional<JobResult>>();
    auto count = std::make_shared<int>(0);
    JobCompletion done = [result, count](const JobResult& outcome) {
        ++*count;
        *result = outcome;
    };
    // The upload is 40,000 bytes of 0xd8, large enough to show whether an "Expect: 100-continue"
    // header is added.
    if (upload)
        manager.generateImage(QByteArray(40'000, '\xd8'), true, 3, done);
    else
        manager.checkJobStatus(QStringLiteral("job-7"), done);
    // Polls every 10 ms for up to 60 s. QTest::qWait keeps processing events, so the client and
    // its main-queue work can make progress.
    const QDeadlineTimer deadline(60'000);
    while (*count == 0 && !deadline.hasExpired())
        QTest::qWait(10);
    // Keeps waiting after the first completion, so a second completion or a resent request would
    // still be counted.
    QTest::qWait(300);
    if (calls)
        *calls = *count;
    // Empty if the deadline passed without a completion, which callers catch with QVERIFY(result).
    return *result;
}

void TestNetworkManagerHostile::hostile_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<NetworkError::Kind>("kind");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("serviceSaw"); // shapes() of the service's requests

    using K = NetworkError::Kind;
    // A placeholder for the kind column. hostile() reads the kind only on failing rows.
    const auto ok = K::Transport; // not looked at when the request succeeds

    // The pin, checked in every handshake: the impostor never receives a request byte.
    for (const bool upload : {false, true}) {
        const char* what = upload ? "upload" : "status";
        // The client still pins the service's key but is pointed at the impostor. The handshake
        // fails, so the service sees nothing.
        QTest::addRow("%s: another key answers at the service address", what)
            << upload << Setup([](Servers& s) {
                   s.config.serviceBaseUrl = QUrl(s.impostor.url(QStringLiteral("/api/lumivex/v1")));
                   s.impostor.answerAlways(answer(HostileServer::response(200, {}, record)));
               })
            << false << K::Trust << pinFailure << QStringList();
        // The service sends two 307s, first to itself and then to the impostor's URL on another
        // port. It therefore records two requests, and 307 keeps the upload's method and form.
        QTest::addRow("%s: redirect chain ends at another key on another port", what)
            << upload << Setup([](Servers& s) {
                   s.service.setScript(inTurn({redirect(307, QStringLiteral("/next")),
                                               redirect(307, s.impostor.url(QStringLiteral("/last")))}));
                   s.impostor.answerAlways(answer(HostileServer::response(200, {}, record)));
               })
            << false << K::Trust << pinFailure
            << (upload ? QStringList{"POST form", "POST form"} : QStringList{"GET", "GET"});
    }
    // The first 302 turns the POST into a GET, so the service records the form once and then a
    // bodiless GET before the hop to the impostor fails the pin.
    QTest::newRow("upload: 302 chain to another key turns into GETs first") << true << Setup([](Servers& s) {
        s.service.setScript(inTurn({redirect(302, QStringLiteral("/next")),
                                    redirect(302, s.impostor.url(QStringLiteral("/last")))}));
        s.impostor.answerAlways(answer(HostileServer::response(200, {}, record)));
    }) << false << K::Trust << pinFailure << QStringList{"POST form", "GET"};

    // Redirects within the service host, as the protocol's defaults follow them.
    const Setup twoHops = [](Servers& s) {
        // One relative and one absolute redirect on the same host and port, then the record. This
        // gives three GETs and a success.
        s.service.setScript(inTurn({redirect(302, QStringLiteral("/a")), redirect(302, s.service.url("/b")),
                                    answer(HostileServer::response(200, {}, record))}));
    };
    QTest::newRow("status: two hops on the service host")
        << false << twoHops << true << ok << QString() << QStringList{"GET", "GET", "GET"};
    // These three statuses rewrite an upload as a GET, so the body is dropped on the second
    // request.
    for (const int status : {301, 302, 303}) {
        QTest::addRow("upload: %d turns the POST into a GET", status) << true << Setup([status](Servers& s) {
            s.service.setScript(
                inTurn({redirect(status, "/moved"), answer(HostileServer::response(200, {}, record))}));
        }) << true << ok << QString() << QStringList{"POST form", "GET"};
    }
    // These two statuses resend the same method and the same form bytes, which shapes() reports as
    // "POST form" twice.
    for (const int status : {307, 308}) {
        QTest::addRow("upload: %d keeps method and body", status) << true << Setup([status](Servers& s) {
            s.service.setScript(
                inTurn({redirect(status, "/moved"), answer(HostileServer::response(200, {}, record))}));
        }) << true << ok << QString() << QStringList{"POST form", "POST form"};
    }
    // The same port, but the host name "localhost" instead of the address the client was
    // configured with. The client refuses this hop before connecting, so the service records one
    // request.
    QTest::newRow("status: redirect to another host")
        << false << Setup([](Servers& s) {
               s.service.answerAlways(
                   redirect(302, QStringLiteral("https://localhost:%1/x").arg(s.service.port())));
           })
        << false << K::Trust
        << "Server trust evaluation failed due to reason: No trust evaluator exists for host localhost."
        << QStringList{"GET"};
    // The host stays the same but the scheme drops to plain http. The client fails the hop, so
    // only the first POST arrives.
    QTest::newRow("upload: redirect to http on the service host")
        << true << Setup([](Servers& s) {
               s.service.answerAlways(
                   redirect(307, QStringLiteral("http://127.0.0.1:%1/x").arg(s.service.port())));
           })
        << false << K::Trust
        << "Server trust evaluation failed due to reason: No trust evaluator exists for host 127.0.0.1 "
           "without "
           "https."
        << QStringList{"POST form"};
    // The service records eleven GETs, the original request and ten followed hops, before the
    // client stops with "too many HTTP redirects".
    QTest::newRow("status: eleven redirects")
        << false << Setup([](Servers& s) { s.service.answerAlways(redirect(302, QStringLiteral("/again"))); })
        << false << K::Transport << "URLSessionTask failed with error: too many HTTP redirects"
        << QStringList(11, QStringLiteral("GET"));

    // Answers that are unusual but sound.
    QTest::newRow("status: an informational answer first") << false << Setup([](Servers& s) {
        // A 100 Continue interim answer and the final 200 arrive in one write. The client must
        // skip the interim answer and read the real one.
        s.service.answerAlways(
            answer("HTTP/1.1 100 Continue\r\n\r\n" + HostileServer::response(200, {}, record)));
    }) << true << ok << QString() << QStringList{"GET"};
    // The chunk size is written in hex for record.size(). The zero chunk is followed by a trailer
    // field that the client must accept.
    QTest::newRow("status: chunked, with a trailer") << false << Setup([](Servers& s) {
        s.service.answerAlways(answer(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Check\r\nConnection: close\r\n\r\n" +
            QByteArray::number(record.size(), 16) + "\r\n" + record + "\r\n0\r\nX-Check: 1\r\n\r\n"));
    }) << true << ok << QString() << QStringList{"GET"};

    // Nothing is sent twice: a connection lost before the answer fails that request.
    for (const bool upload : {false, true}) {
        // The server reads the whole request and then closes the connection. Exactly one request
        // arrives, and there is one completion, so nothing is resent.
        QTest::addRow("%s: closed after reading the request", upload ? "upload" : "status")
            << upload << Setup([](Servers& s) {
                   s.service.answerAlways({HostileServer::Action::Kind::CloseAfterRequest, {}});
               })
            << false << K::Transport << connectionLost << QStringList{upload ? "POST form" : "GET"};
    }
    // The server never answers, so the 2000 ms timeout set in hostile() ends the request with a
    // timeout error.
    QTest::newRow("status: the server stalls") << false << Setup([](Servers& s) {
        s.service.answerAlways({HostileServer::Action::Kind::Stall, {}});
    }) << false << K::Transport << "URLSessionTask failed with error: The request timed out."
                                               << QStringList{"GET"};

    // Bounded answers.
    QTest::newRow("status: 40 MB answer announced")
        << false << Setup([](Servers& s) {
               // 40,000,000 bytes exceeds the 33,554,432-byte (32 MiB) cap. A Content-Length
               // header announces this size in advance.
               s.service.answerAlways(answer(HostileServer::response(200, {}, QByteArray(40'000'000, ' '))));
           })
        << false << K::Transport
        << "URLSessionTask failed with error: The answer is larger than 33554432 bytes."
        << QStringList{"GET"};
    // No Content-Length is sent, so the body runs until the connection closes. The same cap
    // applies to bytes as they are read.
    QTest::newRow("status: 40 MB answer until the connection closes")
        << false << Setup([](Servers& s) {
               s.service.answerAlways(
                   answer("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(40'000'000, ' ')));
           })
        << false << K::Transport
        << "URLSessionTask failed with error: The answer is larger than 33554432 bytes."
        << QStringList{"GET"};
    // 256 << 20 = 268,435,456 decoded bytes, far over the 32 MiB cap, sent in only a small
    // compressed body. The cap is applied to the decoded content.
    QTest::newRow("status: gzip of 256 MiB") << false << Setup([](Servers& s) {
        s.service.answerAlways(
            answer(HostileServer::response(200, {"Content-Encoding: gzip"}, gzipOfZeros(256 << 20))));
    }) << false << K::Transport
                                             << "URLSessionTask failed with error: The answer's content "
                                                "(encoded as \"gzip\") could not be decoded: it "
                                                "is larger than 33554432 bytes."
                                             << QStringList{"GET"};
    // Each filler line is 10 + 90 + 2 = 102 bytes, so it takes about 196,000 lines to pass 20 MB.
    // The client must stop at its 65,536-byte head limit.
    QTest::newRow("status: 20 MB of header lines")
        << false << Setup([](Servers& s) {
               QByteArray head = "HTTP/1.1 200 OK\r\n";
               while (head.size() < 20'000'000)
                   head += "X-Filler: " + QByteArray(90, 'f') + "\r\n";
               s.service.answerAlways(answer(head + "Content-Length: 2\r\n\r\n{}"));
           })
        << false << K::Transport
        << "URLSessionTask failed with error: The answer's head is larger than 65536 bytes."
        << QStringList{"GET"};

    // Content decoding: every gzip member, nothing after a stream.
    QTest::newRow("status: gzip in two members") << false << Setup([](Servers& s) {
        // The record is split after 10 bytes into two concatenated gzip members. The decoder must
        // continue into the second member to return the whole record.
        const QByteArray body =
            ContentEncoding::encodeGzip(record.left(10)) + ContentEncoding::encodeGzip(record.mid(10));
        s.service.answerAlways(answer(HostileServer::response(200, {"Content-Encoding: gzip"}, body)));
    }) << true << ok << QString() << QStringList{"GET"};
    QTest::newRow("status: junk after the gzip stream")
        << false << Setup([](Servers& s) {
               // The bytes after a complete gzip stream are read as a further member, and its
               // header check fails.
               const QByteArray body = ContentEncoding::encodeGzip(record) + "junk";
               s.service.answerAlways(answer(HostileServer::response(200, {"Content-Encoding: gzip"}, body)));
           })
        << false << K::Transport
        << "URLSessionTask failed with error: The answer's content (encoded as \"gzip\") could not be "
           "decoded: "
           "incorrect header check."
        << QStringList{"GET"};
}

void TestNetworkManagerHostile::hostile()
{
    QFETCH(bool, upload);
    QFETCH(Setup, setup);
    QFETCH(bool, succeeds);
    QFETCH(NetworkError::Kind, kind);
    QFETCH(QString, description);
    QFETCH(QStringList, serviceSaw);

    // Both servers start fresh for each row, so request logs and byte counts belong to this row
    // alone.
    HostileServer service;
    HostileServer impostor;
    QVERIFY(service.start());
    QVERIFY(impostor.start());
    AppConfig config = TestConfig::make();
    config.serviceBaseUrl = QUrl(service.url(QStringLiteral("/api/lumivex/v1")));
    config.pinnedKeyHash = service.pin();
    Servers servers{service, impostor, config};
    // Runs before the manager is built, so changes the setup makes to config reach the client.
    setup(servers);
    // The client is built from the config once the row's setup has changed it.
    NetworkManager manager(config);
    // Long enough for a loaded machine, short enough for the stalled server.
    manager.setStatusTimeout(std::chrono::milliseconds(2000));

    int calls = 0;
    const std::optional<JobResult> result = run(manager, upload, &calls);
    // Exactly one completion per request, for success and failure alike, within the 300 ms that
    // run() waits past it.
    QCOMPARE(calls, 1);
    QVERIFY(result);
    if (succeeds) {
        const auto* response = std::get_if<JobResponse>(&*result);
        const auto* error = std::get_if<NetworkError>(&*result);
        QVERIFY2(response, qPrintable(error ? error->description : QString()));
        QCOMPARE(response->jobId, QStringLiteral("job-7"));
    } else {
        const auto* error = std::get_if<NetworkError>(&*result);
        QVERIFY(error);
        QCOMPARE(error->description, description);
        QCOMPARE(error->kind, kind);
        // Both the status request and the upload record this single event on failure.
        QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("generate_fail")});
    }
    QCOMPARE(shapes(service.requests()), serviceSaw);
    // No request byte ever reaches a key other than the pinned one.
    QCOMPARE(impostor.bytesReceived(), 0);
    // The impostor must have rejected the TLS handshake each time, not merely received zero
    // request bytes.
    QVERIFY(impostor.refusedEveryHandshake());
}

void TestNetworkManagerHostile::statusRequestCarriesOnlyItsHeaders()
{
    HostileServer service;
    QVERIFY(service.start());
    service.answerAlways(answer(HostileServer::response(200, {}, record)));
    QVERIFY(run(*clientOf(service), false));

    QCOMPARE(service.requests().size(), 1);
    const HostileServer::Request request = service.requests().first();
    // The job id is appended as a path segment under the base URL's path.
    QVERIFY(request.head.startsWith("GET /api/lumivex/v1/generate/job-7 HTTP/1.1\r\n"));
    // Compares the header names and their order as sent. No other header, such as Content-Length,
    // may appear.
    QCOMPARE(headerNames(request),
             (QList<QByteArray>{"Host", "X-Request-ID", "X-Device-ID", "X-Message-ID", "X-Request-Time",
                                "Platform", "Content-Type", "X-Country", "Accept-Encoding", "Accept-Language",
                                "User-Agent"}));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("Accept-Encoding"), QByteArray("br;q=1.0, gzip;q=0.9, deflate;q=0.8"));
    QCOMPARE(request.header("Accept-Language"), NetworkManager::acceptLanguage());
    QCOMPARE(request.header("User-Agent"), NetworkManager::userAgent());
}

void TestNetworkManagerHostile::uploadCarriesOnlyItsHeaders()
{
    HostileServer service;
    QVERIFY(service.start());
    service.answerAlways(answer(HostileServer::response(200, {}, record)));
    QVERIFY(run(*clientOf(service), true)); // 40 kB: curl would ask for "100-continue" if let

    const HostileServer::Request request = service.requests().value(0);
    QCOMPARE(headerNames(request),
             (QList<QByteArray>{"Host", "X-Request-ID", "X-Device-ID", "X-Message-ID", "X-Request-Time",
                                "Platform", "X-Country", "Accept-Encoding", "Accept-Language", "User-Agent",
                                "Content-Type", "Content-Length"}));
    // The form boundary starts with a fixed prefix, and the part after it varies.
    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary=lumivex.boundary."));
    // The announced length equals the bytes the server actually read as the body.
    QCOMPARE(request.header("Content-Length").toLongLong(), request.body.size());
}

void TestNetworkManagerHostile::jobIdKeepsCharactersAllowedInASegment()
{
    HostileServer service;
    QVERIFY(service.start());
    service.answerAlways(answer(HostileServer::response(200, {}, record)));
    const auto manager = clientOf(service);
    int calls = 0;
    // The id mixes characters that are allowed in a path segment with '/', '?', '#' and a space.
    manager->checkJobStatus(QStringLiteral("a+b=c:d@e!f$g&h'i(j)k*l,m;n/o?p#q r"),
                            [&](const JobResult&) { ++calls; });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 30'000);
    // Characters allowed in a segment stay as they are. '/' becomes %2F, '?' becomes %3F, '#'
    // becomes %23 and the space becomes %20, so the id cannot leave its segment.
    QCOMPARE(service.requests().value(0).target,
             QByteArray("/api/lumivex/v1/generate/a+b=c:d@e!f$g&h'i(j)k*l,m;n%2Fo%3Fp%23q%20r"));
}

void TestNetworkManagerHostile::anUnstoredDeviceIdentifierGoesOutEmpty_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("upload") << true;
    QTest::newRow("job status") << false;
}

// A device identifier the keychain would not keep goes out as an empty "X-Device-ID"
// (never left out), and the signature covers it as the empty text.
void TestNetworkManagerHostile::anUnstoredDeviceIdentifierGoesOutEmpty()
{
    QFETCH(bool, upload);
    // The keychain now refuses every write, so the device identifier cannot be stored.
    m_keychain->memory()->refuseWrites = true;
    HostileServer service;
    QVERIFY(service.start());
    service.answerAlways(answer(HostileServer::response(200, {}, record)));
    QVERIFY(run(*clientOf(service), upload));

    QCOMPARE(service.requests().size(), 1);
    const HostileServer::Request request = service.requests().first();
    // The header must be present even when its value is empty.
    QVERIFY2(request.head.contains("\r\nX-Device-ID:"), request.head.constData());
    QCOMPARE(headerNames(request).count("X-Device-ID"), 1);
    QCOMPARE(request.header("X-Device-ID"), QByteArray());
    // The message id goes out as 36 characters even when the device identifier does not.
    QCOMPARE(request.header("X-Message-ID").size(), 36);
    // Recomputes the HMAC-SHA256 over the message id followed by the request time, keyed with the
    // signing key, and expects the Base64 result.
    QCOMPARE(
        request.header("X-Request-ID"),
        OpenSslCheck::hmacSha256Base64(TestConfig::signingKey().toUtf8(),
                                       request.header("X-Message-ID") + request.header("X-Request-Time")));
}

void TestNetworkManagerHostile::aFileBackedUploadFollowsARedirectWhole_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("307") << 307;
    QTest::newRow("308") << 308;
}

// An upload from the size on that is sent from a temporary file: a redirect that keeps
// the method sends the whole form again, from its first byte, to the new address.
void TestNetworkManagerHostile::aFileBackedUploadFollowsARedirectWhole()
{
    QFETCH(int, status);
    HostileServer service;
    QVERIFY(service.start());
    // The first answer redirects with the row's status, and every later request gets the record.
    service.setScript(inTurn(
        {redirect(status, QStringLiteral("/moved")), answer(HostileServer::response(200, {}, record))}));
    const auto manager = clientOf(service);
    bool inFile = false;
    // The observer sees the encoded form before it is sent and records whether it was written to a
    // temporary file.
    manager->setFormObserver([&inFile](EncodedForm& form) { inFile = form.isInFile(); });
    // An image exactly at the memory threshold. The form wraps it with boundaries and headers, so
    // the form is larger and goes to a file.
    QByteArray image(MultipartForm::encodingMemoryThreshold, Qt::Uninitialized);
    // Random words seeded with the status give a body that is unlikely to repeat by chance, so the
    // contains check below means something.
    QRandomGenerator(status).fillRange(reinterpret_cast<quint32*>(image.data()), image.size() / 4);

    int calls = 0;
    std::optional<JobResult> result;
    manager->generateImage(image, true, 3, [&](const JobResult& outcome) {
        ++calls;
        result = outcome;
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 60'000);
    QVERIFY(inFile);
    QVERIFY(result && std::holds_alternative<JobResponse>(*result));

    const QList<HostileServer::Request> requests = service.requests();
    // The redirect plus the resend, with no further request.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[1].method, QByteArray("POST"));
    QCOMPARE(requests[1].target, QByteArray("/moved"));
    const QByteArray& form = requests[0].body;
    // The form holds the image plus multipart framing, so it is strictly larger than the image.
    QVERIFY(form.size() > image.size());
    QCOMPARE(requests[0].header("Content-Length").toLongLong(), form.size());
    QVERIFY(form.startsWith("--lumivex.boundary."));
    QVERIFY(form.contains(image));
    // The second hop carries the same bytes, every one of them.
    QCOMPARE(requests[1].header("Content-Length").toLongLong(), form.size());
    // The second hop carries the full length, so the file was read again from its start and not
    // from where the first send left off.
    QCOMPARE(requests[1].body.size(), form.size());
    QVERIFY(requests[1].body == form);
}

// Runs the test class through the project's main macro.
LUMIVEX_TEST_GUILESS_MAIN(TestNetworkManagerHostile)
#include "tst_networkmanagerhostile.moc"
