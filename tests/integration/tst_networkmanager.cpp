// The service client against the local stand-in over real TLS on a free port.

#include "core/mainqueue.h"
#include "services/deviceidentity.h"
#include "services/networkmanager.h"
#include "services/userhelper.h"
#include "support/devservice.h"
#include "support/networkerrorkind.h"
#include "support/opensslcheck.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <openssl/evp.h>

namespace {

// A gradient where pixel (10, 20) is rgb(40, 100, 30), so every call with the same format and size
// gives the same encoded bytes.
QByteArray picture(const char* format, int width = 64, int height = 48)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 4 % 256, y * 5 % 256, (x + y) % 256));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

QString sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// The upload body as the service expects it, written out here rather than by our form code.
QByteArray expectedForm(const QByteArray& boundary, const QByteArray& image, bool isJpeg,
                        const QByteArray& token, int mode)
{
    // The parts come in the order image, push_token, mode and output_format, with CRLF after each
    // header block and value and a closing boundary ending in "--". Any change in order or spacing
    // from the client changes the SHA-256 that uploadOnTheWire compares.
    const QByteArray b = "--" + boundary;
    return b + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"" +
           (isJpeg ? "image.jpg" : "image.png") +
           "\"\r\nContent-Type: " + (isJpeg ? "image/jpeg" : "image/png") + "\r\n\r\n" + image + "\r\n" + b +
           "\r\nContent-Disposition: form-data; name=\"push_token\"\r\n\r\n" + token + "\r\n" + b +
           "\r\nContent-Disposition: form-data; name=\"mode\"\r\n\r\n" + QByteArray::number(mode) + "\r\n" +
           b + "\r\nContent-Disposition: form-data; name=\"output_format\"\r\n\r\n" +
           (isJpeg ? "jpeg" : "png") + "\r\n" + b + "--\r\n";
}

// What one request's completion saw.
struct Outcome {
    // Tests expect exactly one completion; run counts them so a second call shows up.
    int calls = 0;
    // This and afterReturn are AND-ed over every call, so one bad call leaves them false.
    bool onMainThread = true;
    bool afterReturn = true;
    // A snapshot of the analytics names taken when the completion ran, which shows whether events
    // were logged before or after it.
    QStringList eventsAtCompletion;
    std::optional<JobResult> result;

    // Null when no completion arrived or when the result holds an error.
    [[nodiscard]] const JobResponse* response() const
    {
        return result ? std::get_if<JobResponse>(&*result) : nullptr;
    }
    [[nodiscard]] const NetworkError* error() const
    {
        // Null when no completion arrived or when the result holds a response.
        return result ? std::get_if<NetworkError>(&*result) : nullptr;
    }
};

} // namespace

// init gives each test function a fresh memory keychain, defaults, analytics and manager. It also
// clears the shared service's switches and marks where its request log stands, so newRequests
// shows only this function's traffic.
class TestNetworkManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void uploadOnTheWire_data();
    void uploadOnTheWire();
    void jobRunsToCompletion();
    void failedJobCarriesItsError();
    void answers_data();
    void answers();
    void redirects_data();
    void redirects();
    void pinMatches_data();
    void pinMatches();
    void pinMismatchSendsNothing_data();
    void pinMismatchSendsNothing();
    void reservedCharactersInJobId_data();
    void reservedCharactersInJobId();
    void largeUploadGoesThroughFile();
    void requestsTimeOut_data();
    void requestsTimeOut();
    void wrongSigningKeyIsRejected();
    void aHangingKeychainHoldsNoRequestBack();

private:
    // Starts a request, waits for its completion and a little after it, and returns what
    // the completion saw.
    Outcome run(const std::function<void(JobCompletion)>& start);
    // One JPEG upload in mode 1. Analytics are cleared afterwards, so the caller sees only its own
    // events; an empty string means the upload failed.
    QString uploadJob(NetworkManager& manager);
    [[nodiscard]] NetworkManager& manager() { return *m_manager; }

    // TMPDIR points here for the whole run, so upload files can be seen as they appear and
    // disappear.
    QTemporaryDir m_temp;
    DevService m_service;
    std::unique_ptr<NetworkManager> m_manager;
    std::unique_ptr<ScopedKeychain> m_keychain;
    std::unique_ptr<ScopedUserDefaults> m_defaults;
    std::shared_ptr<RecordingAnalytics> m_analytics;
    // Size of the service's request log at init; newRequests skips everything before it.
    qsizetype m_requestsBefore = 0;
    // What the shared service received since this test function began.
    [[nodiscard]] QList<QJsonObject> newRequests() const
    {
        return m_service.requests().mid(m_requestsBefore);
    }
};

void TestNetworkManager::initTestCase()
{
    // Upload files land here, where the test can see them come and go.
    qputenv("TMPDIR", m_temp.path().toLocal8Bit());
    // The service is started only after TMPDIR is set.
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
}

void TestNetworkManager::init()
{
    // A memory backend lets tests refuse writes, plant entries and stall calls.
    m_keychain = std::make_unique<ScopedKeychain>(std::make_shared<MemoryKeychainBackend>());
    m_defaults = std::make_unique<ScopedUserDefaults>();
    m_analytics = RecordingAnalytics::install();
    // The config is installed, the switches are cleared and the log is marked before the manager
    // exists, so none of its requests fall before the mark.
    TestConfig::install(m_service.config());
    m_service.setSwitches({});
    m_requestsBefore = m_service.requests().size();
    m_manager = std::make_unique<NetworkManager>(m_service.config());
}

void TestNetworkManager::cleanup()
{
    // The manager goes first, before the fakes it may still call.
    m_manager.reset();
    RecordingAnalytics::uninstall();
    m_analytics.reset();
    m_defaults.reset();
    m_keychain.reset();
}

// Both the outcome and the returned flag live in shared pointers, so a completion that fires after
// run has returned still writes to valid memory.
Outcome TestNetworkManager::run(const std::function<void(JobCompletion)>& start)
{
    auto outcome = std::make_shared<Outcome>();
    auto returned = std::make_shared<bool>(false);
    auto analytics = m_analytics;
    // If start calls the completion before it returns, returned is still false and afterReturn
    // records that.
    start([outcome, returned, analytics](const JobResult& result) {
        ++outcome->calls;
        outcome->onMainThread = outcome->onMainThread && MainQueue::isMainThread();
        outcome->afterReturn = outcome->afterReturn && *returned;
        outcome->eventsAtCompletion = analytics->names();
        outcome->result = result;
    });
    *returned = true;
    // Waits up to 60 s in 10 ms steps that process events, so main-thread completions can run; on
    // timeout calls stays 0 and the caller's checks fail.
    const QDeadlineTimer deadline(60'000);
    while (outcome->calls == 0 && !deadline.hasExpired())
        QTest::qWait(10);
    QTest::qWait(50); // a second call would show up here
    return *outcome;
}

QString TestNetworkManager::uploadJob(NetworkManager& manager)
{
    // Mode 1, matching the upload most tests need before they poll.
    const Outcome outcome =
        run([&](JobCompletion done) { manager.generateImage(picture("JPEG"), true, 1, done); });
    m_analytics->clear();
    return outcome.response() ? outcome.response()->jobId : QString();
}

void TestNetworkManager::uploadOnTheWire_data()
{
    QTest::addColumn<bool>("isJpeg");
    QTest::addColumn<QString>("pushToken");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("identifierKept"); // else the keychain refuses to store one
    // Rows differ in format, push token, mode and whether the keychain may store the device
    // identifier.
    QTest::newRow("JPEG") << true << "fcm-token:abc" << 3 << true;
    QTest::newRow("PNG") << false << "fcm-token:abc" << 0 << true;
    QTest::newRow("no push token") << true << "" << 12 << true;
    QTest::newRow("no device identifier kept") << true << "fcm-token:abc" << 5 << false;
}

void TestNetworkManager::uploadOnTheWire()
{
    QFETCH(bool, isJpeg);
    QFETCH(QString, pushToken);
    QFETCH(int, mode);
    QFETCH(bool, identifierKept);
    // With an empty token none is set, and the expected form then carries an empty push_token.
    if (!pushToken.isEmpty())
        UserHelper::shared().setPushToken(pushToken);
    // When writes are refused the identifier cannot be kept, and the X-Device-ID check below
    // expects it empty.
    m_keychain->memory()->refuseWrites = !identifierKept;
    const QByteArray image = picture(isJpeg ? "JPEG" : "PNG");

    const Outcome outcome =
        run([&](JobCompletion done) { manager().generateImage(image, isJpeg, mode, done); });
    QCOMPARE(outcome.calls, 1);
    QVERIFY(outcome.onMainThread);
    QVERIFY(outcome.afterReturn);
    QVERIFY(outcome.response());
    QVERIFY(!outcome.response()->jobId.isEmpty());
    // On success nothing is logged before the completion runs; generate_success only appears
    // afterwards.
    QCOMPARE(outcome.eventsAtCompletion, QStringList());
    QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("generate_success")});

    const QList<QJsonObject> requests = newRequests();
    // The upload is the only request, with no extra round trip.
    QCOMPARE(requests.size(), 1);
    const QJsonObject request = requests.first();
    QCOMPARE(request.value("status").toInt(), 200);
    QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(request.value("target").toString(), QStringLiteral("/api/lumivex/v1/generate"));
    const QJsonObject form = request.value("form").toObject();
    const QByteArray boundary = form.value("boundary").toString().toLatin1();
    // The boundary is a fixed prefix followed by exactly 16 lowercase hex digits, so it changes
    // from upload to upload.
    QVERIFY2(QRegularExpression(QStringLiteral("^lumivex\\.boundary\\.[0-9a-f]{16}$"))
                 .match(QString::fromLatin1(boundary))
                 .hasMatch(),
             boundary.constData());
    QCOMPARE(DevService::header(request, "Content-Type"),
             QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary));
    // Hashed against the body written out here with the boundary the service saw, so the whole
    // wire form is checked byte for byte.
    QCOMPARE(request.value("body_sha256").toString(),
             sha256Hex(expectedForm(boundary, image, isJpeg, pushToken.toUtf8(), mode)));
    QCOMPARE(form.value("push_token").toString(), pushToken);

    // Identity and session headers, the signature checked with OpenSSL directly.
    const QString deviceId = DevService::header(request, "X-Device-ID");
    const QString messageId = DevService::header(request, "X-Message-ID");
    const QString time = DevService::header(request, "X-Request-Time");
    // The time header must be exactly thirteen digits.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{13}$")).match(time).hasMatch());
    // The signature is base64 HMAC-SHA256 under the signing key over device id, message id and
    // time joined in that order. With a refused identifier the device id part is empty, so only
    // message id and time are signed.
    QCOMPARE(DevService::header(request, "X-Request-ID").toLatin1(),
             OpenSslCheck::hmacSha256Base64(TestConfig::signingKey().toUtf8(),
                                            (deviceId + messageId + time).toUtf8()));
    // An identifier that could not be kept goes out empty, and the service takes it.
    QVERIFY(DevService::hasHeader(request, "X-Device-ID"));
    // 36 characters when the identifier was kept, and empty when the keychain refused to store it.
    QCOMPARE(deviceId.size(), identifierKept ? 36 : 0);
    QCOMPARE(DevService::header(request, "Platform"), QStringLiteral("ios"));
    QCOMPARE(DevService::header(request, "X-Country").toLatin1(), NetworkManager::countryCode());
    QCOMPARE(DevService::header(request, "Accept-Encoding"),
             QStringLiteral("br;q=1.0, gzip;q=0.9, deflate;q=0.8"));
    QCOMPARE(DevService::header(request, "Accept-Language").toUtf8(), NetworkManager::acceptLanguage());
    QCOMPARE(DevService::header(request, "User-Agent").toUtf8(), NetworkManager::userAgent());
    // Each header name goes out once.
    QSet<QString> names;
    // Each header is a name and value pair; names are lowercased, so the set matches the header
    // count only if no name repeats in any letter case.
    for (const QJsonValue& header : request.value("headers").toArray())
        names.insert(header.toArray().at(0).toString().toLower());
    QCOMPARE(names.size(), request.value("headers").toArray().size());
}

void TestNetworkManager::jobRunsToCompletion()
{
    // Two uploads of one picture in different styles come back as different pictures.
    QStringList pictures;
    // Mode 0 and mode 1 uploads of the same picture, each polled to its end.
    for (int mode : {0, 1}) {
        const Outcome upload =
            run([&](JobCompletion done) { manager().generateImage(picture("JPEG"), true, mode, done); });
        QVERIFY(upload.response());
        const QString jobId = upload.response()->jobId;
        QStringList states;
        // Three polls per job: the service answers processing twice and then completed.
        for (int poll = 0; poll < 3; ++poll) {
            const Outcome status = run([&](JobCompletion done) { manager().checkJobStatus(jobId, done); });
            QCOMPARE(status.calls, 1);
            QVERIFY(status.onMainThread && status.afterReturn);
            QVERIFY(status.response());
            QCOMPARE(status.response()->jobId, jobId);
            states.append(status.response()->status);
            if (status.response()->status == QLatin1String("completed")) {
                const QByteArray bytes =
                    QByteArray::fromBase64(status.response()->base64Image.value_or(QString()).toLatin1());
                // A completed answer must carry a base64 image that decodes as JPEG.
                QVERIFY(!QImage::fromData(bytes, "JPEG").isNull());
                pictures.append(status.response()->base64Image.value());
            }
        }
        QCOMPARE(states, (QStringList{"processing", "processing", "completed"}));
    }
    QCOMPARE(pictures.size(), 2);
    // Different modes must give different pictures.
    QVERIFY(pictures[0] != pictures[1]);
    // Every answer, of either request, logs success.
    QCOMPARE(m_analytics->names(), QStringList(8, QStringLiteral("generate_success")));

    const QList<QJsonObject> requests = newRequests();
    // Index 1 is the first status request, right after the first upload.
    const QJsonObject status = requests.at(1);
    QCOMPARE(status.value("method").toString(), QStringLiteral("GET"));
    QCOMPARE(DevService::header(status, "Content-Type"), QStringLiteral("application/json"));
    // The status GET has an empty body but still declares JSON.
    QCOMPARE(status.value("body_size").toInt(), 0);
    // Each request gets a new message id, while the device id stays the same.
    QVERIFY(DevService::header(status, "X-Message-ID") != DevService::header(requests.at(0), "X-Message-ID"));
    QCOMPARE(DevService::header(status, "X-Device-ID"), DevService::header(requests.at(0), "X-Device-ID"));
}

void TestNetworkManager::failedJobCarriesItsError()
{
    const QString jobId = uploadJob(manager());
    QVERIFY(!jobId.isEmpty());
    // The switches are set after the upload, so the upload itself succeeds and only the status
    // answer fails.
    m_service.setSwitches({{"pending_polls", 0}, {"fail_jobs", true}, {"job_error", "No face found."}});
    const Outcome outcome = run([&](JobCompletion done) { manager().checkJobStatus(jobId, done); });
    QVERIFY(outcome.response());
    QCOMPARE(outcome.response()->status, QStringLiteral("failed"));
    QCOMPARE(outcome.response()->error, std::optional<QString>(QStringLiteral("No face found.")));
    // A failed job is still an accepted HTTP answer, so it logs generate_success, the only event
    // since uploadJob cleared analytics.
    QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("generate_success")});
}

void TestNetworkManager::answers_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<NetworkError::Kind>("kind");
    QTest::addColumn<int>("statusCode");
    QTest::addColumn<QString>("description"); // a prefix for transport and decoding failures

    using K = NetworkError::Kind;
    // Success rows leave the description empty; their kind and status columns are not read.
    const QString ok;
    // The accepted statuses are 200 to 299, both ends included.
    QTest::newRow("201 with a record") << QJsonObject{{"status", 201}} << true << K::Transport << 0 << ok;
    QTest::newRow("299 with a record") << QJsonObject{{"status", 299}} << true << K::Transport << 0 << ok;
    QTest::newRow("br") << QJsonObject{{"encoding", "br"}} << true << K::Transport << 0 << ok;
    QTest::newRow("gzip") << QJsonObject{{"encoding", "gzip"}} << true << K::Transport << 0 << ok;
    QTest::newRow("deflate") << QJsonObject{{"encoding", "deflate"}} << true << K::Transport << 0 << ok;
    // An empty 204 and an empty 200 fail with different descriptions.
    QTest::newRow("204 empty") << QJsonObject{{"status", 204}, {"body", ""}} << false << K::EmptyBody << 204
                               << "Empty response could not be serialized to type: JobResponse.";
    QTest::newRow("200 empty") << QJsonObject{{"body", ""}} << false << K::EmptyBody << 200
                               << "Response could not be serialized, input data was nil or zero length.";
    // A rejected status fails on its code alone; the body is not decoded.
    QTest::newRow("422, body not read")
        << QJsonObject{{"status", 422}, {"body", "not json"}} << false << K::RejectedStatus << 422
        << "Response status code was unacceptable: 422.";
    QTest::newRow("500 with a record") << QJsonObject{{"status", 500}} << false << K::RejectedStatus << 500
                                       << "Response status code was unacceptable: 500.";
    // Statuses the HTTP stack files under its own error kinds are still answers.
    for (const int status : {300, 400, 401, 403, 404, 407, 418, 503})
        QTest::addRow("%d with a record", status)
            << QJsonObject{{"status", status}} << false << K::RejectedStatus << status
            << QStringLiteral("Response status code was unacceptable: %1.").arg(status);
    // Decoding failures start with this text, followed by the decoder's own detail.
    QTest::newRow("partial JSON") << QJsonObject{{"body", "{\"job_id\":\"1\",\"sta"}} << false << K::Decoding
                                  << 200 << "Response could not be decoded because of error:\n";
    QTest::newRow("no status member") << QJsonObject{{"body", "{\"job_id\":\"1\"}"}} << false << K::Decoding
                                      << 200 << "Response could not be decoded because of error:\n";
    QTest::newRow("gzip of bad JSON")
        << QJsonObject{{"body", "[]"}, {"encoding", "gzip"}} << false << K::Decoding << 200
        << "Response could not be decoded because of error:\n";
    // An encoding the client cannot undo fails as a transport error, not a decoding one.
    QTest::newRow("damaged coding") << QJsonObject{{"encoding", "x-damaged"}} << false << K::Transport << 0
                                    << "URLSessionTask failed with error: ";
    QTest::newRow("connection dropped")
        << QJsonObject{{"drop", true}} << false << K::Transport << 0 << "URLSessionTask failed with error: ";
}

void TestNetworkManager::answers()
{
    QFETCH(QJsonObject, rule);
    QFETCH(bool, succeeds);
    QFETCH(NetworkError::Kind, kind);
    QFETCH(int, statusCode);
    QFETCH(QString, description);

    const QString jobId = uploadJob(manager());
    QVERIFY(!jobId.isEmpty());
    m_service.setSwitches({{"job_status", rule}});
    const Outcome outcome = run([&](JobCompletion done) { manager().checkJobStatus(jobId, done); });
    QCOMPARE(outcome.calls, 1);
    QVERIFY(outcome.onMainThread && outcome.afterReturn);
    if (succeeds) {
        QVERIFY(outcome.response());
        QCOMPARE(outcome.response()->jobId, jobId);
        QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("generate_success")});
        return;
    }
    QVERIFY(outcome.error());
    const NetworkError& error = *outcome.error();
    QCOMPARE(error.kind, kind);
    // A status code of 0 in the table means it is not checked.
    if (statusCode != 0)
        QCOMPARE(error.statusCode, statusCode);
    // isRejectedStatus(422) holds only for the 422 row.
    QCOMPARE(error.isRejectedStatus(422), kind == NetworkError::Kind::RejectedStatus && statusCode == 422);
    // Transport and decoding descriptions end in a detail from the lower layer, so only the prefix
    // is fixed and something must follow it.
    if (kind == NetworkError::Kind::Transport || kind == NetworkError::Kind::Decoding) {
        QVERIFY2(error.description.startsWith(description) && error.description.size() > description.size(),
                 qPrintable(error.description));
    } else {
        QCOMPARE(error.description, description);
    }
    // Failure: logged with its description before the completion ran.
    QCOMPARE(outcome.eventsAtCompletion, QStringList{QStringLiteral("generate_fail")});
    QCOMPARE(m_analytics->events().size(), 1);
    QCOMPARE(m_analytics->events().first().parameters.value(QStringLiteral("error")), error.description);
}

void TestNetworkManager::redirects_data()
{
    QTest::addColumn<bool>("sameHost");
    QTest::newRow("to another host") << false;
    QTest::newRow("within the service host") << true;
}

void TestNetworkManager::redirects()
{
    QFETCH(bool, sameHost);
    const QString jobId = uploadJob(manager());
    QVERIFY(!jobId.isEmpty());
    // The same-host target answers with a record of its own, so following is visible.
    QFile document(m_service.remoteConfigPath());
    QVERIFY(document.open(QIODevice::WriteOnly | QIODevice::Truncate));
    document.write(R"({"job_id":"moved","status":"completed"})");
    document.close();
    // Within the service's host the target is the absolute remote-config URL; otherwise it is a
    // target the test expects to end in a trust failure.
    const QString target = sameHost ? m_service.baseUrl().toString() + QStringLiteral("/remote-config")
                                    : QStringLiteral("other-host");
    m_service.setSwitches({{"job_status", QJsonObject{{"redirect", target}}}});

    const Outcome outcome = run([&](JobCompletion done) { manager().checkJobStatus(jobId, done); });
    QCOMPARE(outcome.calls, 1);
    const QList<QJsonObject> requests = newRequests();
    if (sameHost) {
        QVERIFY(outcome.response());
        QCOMPARE(outcome.response()->jobId, QStringLiteral("moved"));
        // Upload, the status request that redirected, and the followed GET.
        QCOMPARE(requests.size(), 3);
        return;
    }
    QVERIFY(outcome.error());
    QCOMPARE(outcome.error()->kind, NetworkError::Kind::Trust);
    QCOMPARE(
        outcome.error()->description,
        QStringLiteral(
            "Server trust evaluation failed due to reason: No trust evaluator exists for host localhost."));
    QCOMPARE(requests.size(), 2); // the upload and the redirected status request, nothing at the other host
    QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("generate_fail")});
}

void TestNetworkManager::pinMatches_data()
{
    // One row per key type offered by the service.
    DevService::addKeyTypeRows();
}

void TestNetworkManager::pinMatches()
{
    QFETCH(QString, keyType);
    // A service per key type, started with that key, and a manager pinned to its config.
    DevService service;
    DevService::Options options;
    options.keyType = keyType;
    QVERIFY2(service.start(options), qPrintable(service.errorString()));
    NetworkManager manager(service.config());
    const Outcome outcome =
        run([&](JobCompletion done) { manager.generateImage(picture("JPEG"), true, 2, done); });
    QVERIFY(outcome.response());
    // Only this service's log is counted, so the single request is the upload.
    QCOMPARE(service.requests().size(), 1);
}

void TestNetworkManager::pinMismatchSendsNothing_data()
{
    QTest::addColumn<bool>("serverSwitchesKey"); // else the client pins the other key
    QTest::addColumn<bool>("upload");
    QTest::newRow("server key changed, upload") << true << true;
    QTest::newRow("server key changed, job status") << true << false;
    QTest::newRow("client pins another key, upload") << false << true;
}

void TestNetworkManager::pinMismatchSendsNothing()
{
    QFETCH(bool, serverSwitchesKey);
    QFETCH(bool, upload);
    // A service of its own, so no connection of another test is open to it.
    DevService service;
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    // Either the server switches to its second key while the client keeps the first pin, or the
    // client pins the second key while the server keeps its first.
    AppConfig config = service.config();
    if (serverSwitchesKey)
        service.setSwitches({{"second_key", true}});
    else
        config.pinnedKeyHash = service.secondPin();
    NetworkManager manager(config);

    const Outcome outcome = run([&](JobCompletion done) {
        if (upload)
            manager.generateImage(picture("JPEG"), true, 1, done);
        else
            manager.checkJobStatus(QStringLiteral("job-1"), done);
    });
    QCOMPARE(outcome.calls, 1);
    QVERIFY(outcome.error());
    QCOMPARE(outcome.error()->kind, NetworkError::Kind::Trust);
    QCOMPARE(outcome.error()->description,
             QString::fromUtf8(
                 "Server trust evaluation failed due to reason: Custom trust evaluation failed with "
                 "error: The operation couldn\u2019t be completed. (NSURLErrorDomain error -1202.)"));
    QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("generate_fail")});
    // Not one request reached the service, for both the upload and the status path.
    QCOMPARE(service.requests().size(), 0);
    // Waits up to 30 s for the refused connections to close; each must have received zero bytes.
    QTRY_VERIFY_WITH_TIMEOUT(!service.closedConnections().isEmpty(), 30'000);
    for (const QJsonObject& connection : service.closedConnections())
        QCOMPARE(connection.value("bytes_received").toInt(), 0);
}

void TestNetworkManager::reservedCharactersInJobId_data()
{
    QTest::addColumn<QString>("jobId");
    QTest::addColumn<QString>("target");
    // The job id is percent-encoded as one path segment: "/", "?", "#", space and non-ASCII are
    // escaped, while "=" and dots stay as they are.
    QTest::newRow("slash") << "a/b"
                           << "/api/lumivex/v1/generate/a%2Fb";
    QTest::newRow("query") << "j?admin=1"
                           << "/api/lumivex/v1/generate/j%3Fadmin=1";
    QTest::newRow("fragment") << "j#x"
                              << "/api/lumivex/v1/generate/j%23x";
    // The dots stay but the slashes are escaped, so the path cannot climb out of the generate
    // prefix.
    QTest::newRow("climbs up") << "../../remote-config"
                               << "/api/lumivex/v1/generate/..%2F..%2Fremote-config";
    QTest::newRow("non-ASCII and space")
        << QString::fromUtf8("bild \u00fc") << "/api/lumivex/v1/generate/bild%20%C3%BC";
}

void TestNetworkManager::reservedCharactersInJobId()
{
    QFETCH(QString, jobId);
    QFETCH(QString, target);
    // The service hands out this exact id, and uploadJob must return it unchanged.
    m_service.setSwitches({{"job_id", jobId}});
    QCOMPARE(uploadJob(manager()), jobId);
    const Outcome outcome = run([&](JobCompletion done) { manager().checkJobStatus(jobId, done); });
    QVERIFY(outcome.response());
    QCOMPARE(outcome.response()->jobId, jobId); // the service found the very job
    // The last request in the log is the status request, with its target written as expected.
    QCOMPARE(newRequests().last().value("target").toString(), target);
}

void TestNetworkManager::largeUploadGoesThroughFile()
{
    // 10,000,000 bytes, filled as 2,500,000 random quint32 words from seed 7, so the data is the
    // same on every run.
    QByteArray image(10'000'000, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(image.data()), image.size() / 4);
    const QDir temp(m_temp.path());
    const QStringList pattern{QStringLiteral("lumivex-upload-*")};

    QString path;
    // The observer sees the encoded form before it is sent; it must be held in a file, whose path
    // is recorded.
    manager().setFormObserver([&](EncodedForm& form) {
        QVERIFY(form.isInFile());
        path = form.filePath();
    });
    const Outcome outcome = run([&](JobCompletion done) { manager().generateImage(image, true, 4, done); });
    QVERIFY(!path.isEmpty());
    // The file is made in the temporary folder set as TMPDIR in initTestCase.
    QCOMPARE(QFileInfo(path).absolutePath(), temp.absolutePath());
    // The file is gone once the request has finished.
    QVERIFY(!QFile::exists(path));
    QVERIFY(outcome.response());
    // No other upload file is left behind in the folder either.
    QCOMPARE(temp.entryList(pattern, QDir::Files), QStringList());

    const QJsonObject request = newRequests().last();
    const QByteArray boundary = request.value("form").toObject().value("boundary").toString().toLatin1();
    // The body sent from the file still hashes to the expected form, with an empty token because
    // none was set.
    QCOMPARE(request.value("body_sha256").toString(), sha256Hex(expectedForm(boundary, image, true, "", 4)));
}

void TestNetworkManager::requestsTimeOut_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("job status") << false;
    QTest::newRow("upload") << true;
}

void TestNetworkManager::requestsTimeOut()
{
    QFETCH(bool, upload);
    const QString jobId = uploadJob(manager());
    QVERIFY(!jobId.isEmpty());
    // A 20 s delay on the chosen endpoint against the 300 ms timeouts set below.
    m_service.setSwitches({{upload ? "generate" : "job_status", QJsonObject{{"delay_ms", 20'000}}}});
    // Both timeouts are set after uploadJob, so the preparatory upload ran with the defaults and
    // succeeded.
    manager().setStatusTimeout(std::chrono::milliseconds(300));
    manager().setUploadTimeout(std::chrono::milliseconds(300));
    const Outcome outcome = run([&](JobCompletion done) {
        if (upload)
            manager().generateImage(picture("JPEG"), true, 1, done);
        else
            manager().checkJobStatus(jobId, done);
    });
    QCOMPARE(outcome.calls, 1);
    QVERIFY(outcome.error());
    QCOMPARE(outcome.error()->kind, NetworkError::Kind::Transport);
    // Timeouts fail as transport errors with this fixed description.
    QCOMPARE(outcome.error()->description,
             QStringLiteral("URLSessionTask failed with error: The request timed out."));
    QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("generate_fail")});
}

void TestNetworkManager::wrongSigningKeyIsRejected()
{
    AppConfig config = m_service.config();
    // A signing key that differs from the service's, so the test expects the signature to be
    // refused.
    config.signingKey = QString(64, QLatin1Char('0'));
    NetworkManager manager(config);
    const Outcome outcome =
        run([&](JobCompletion done) { manager.generateImage(picture("JPEG"), true, 1, done); });
    QVERIFY(outcome.error());
    // The service answers 401 and the client reports it as a rejected status.
    QVERIFY(outcome.error()->isRejectedStatus(401));
    QCOMPARE(newRequests().last().value("status").toInt(), 401);
}

// A keychain that hangs (a stopped or locked Secret Service): the requests go out after the
// wait for it, with the empty identifier and token, and nothing waits on the main thread
// meanwhile. Once it answers again the stored identifier, never replaced, is sent.
void TestNetworkManager::aHangingKeychainHoldsNoRequestBack()
{
    // The identifier planted before the keychain stalls; at the end it must be sent unchanged and
    // never rewritten.
    const QByteArray stored = "6DF3E780-0000-4000-8000-000000000001";
    m_keychain->memory()->plant(UserHelper::keychainService(), "uniqueDeviceIdentifier", stored);
    m_keychain->memory()->plant(UserHelper::keychainService(), "FCMToken", "token-1");
    // From here keychain calls hang until resume.
    m_keychain->memory()->stall();
    // Requests wait 300 ms for a keychain answer; the scope guard sets the wait back to 5 s even
    // if a check fails.
    DeviceIdentity::setAnswerWaitForTesting(std::chrono::milliseconds(300));
    const auto restoreWait =
        qScopeGuard([] { DeviceIdentity::setAnswerWaitForTesting(std::chrono::seconds(5)); });

    const Outcome upload =
        run([&](JobCompletion done) { manager().generateImage(picture("JPEG"), true, 2, done); });
    QVERIFY(upload.response());
    const Outcome status =
        run([&](JobCompletion done) { manager().checkJobStatus(upload.response()->jobId, done); });
    QVERIFY(status.response());
    QList<QJsonObject> requests = newRequests();
    // Both requests went out despite the stalled keychain.
    QCOMPARE(requests.size(), 2);
    for (const QJsonObject& request : requests)
        QCOMPARE(DevService::header(request, "X-Device-ID"), QString());
    // The stalled token is sent as an empty push_token.
    QCOMPARE(requests.first().value("form").toObject().value("push_token").toString(), QString());

    m_keychain->memory()->resume();
    // Called after resume and before the next request, which is then expected to carry the stored
    // identifier.
    flushKeychainWorker();
    QVERIFY(run([&](JobCompletion done) {
                manager().checkJobStatus(upload.response()->jobId, done);
            }).response());
    requests = newRequests();
    QCOMPARE(DevService::header(requests.last(), "X-Device-ID").toUtf8(), stored);
    // The stored value is unchanged and nothing was written, so the empty identifier sent earlier
    // was never saved in its place.
    QCOMPARE(m_keychain->memory()->stored(UserHelper::keychainService(), "uniqueDeviceIdentifier"), stored);
    QCOMPARE(m_keychain->memory()->writeCount.load(), 0);
    // No keychain call ran on the main thread during the whole test.
    QCOMPARE(m_keychain->memory()->mainThreadCalls.load(), 0);
}

LUMIVEX_TEST_GUILESS_MAIN(TestNetworkManager)
#include "tst_networkmanager.moc"
