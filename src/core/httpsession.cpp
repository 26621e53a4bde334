#include "httpsession.h"

#include "contentdecoding.h"
#include "multipartform.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The platform's descriptions of transport failures, as callers and dashboards know them.
const QString timedOut = QStringLiteral("The request timed out.");
const QString connectionLost = QStringLiteral("The network connection was lost.");

// ---- the evaluator inside the handshake ----

// What one TLS context asks: the host's evaluator, and where to report a refusal. Owned by
// the context (freed with it), so it lives exactly as long as the connection that uses it.
struct EvaluatorCheck {
    CustomPublicKeyTrustEvaluator evaluator;
    QString host;
    std::weak_ptr<std::atomic<bool>> refused;
};

void freeEvaluatorCheck(void*, void* pointer, CRYPTO_EX_DATA*, int, long, void*)
{
    delete static_cast<EvaluatorCheck*>(pointer);
}

int evaluatorCheckIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, freeEvaluatorCheck);
    return index;
}

// Replaces OpenSSL's chain verification: the host's evaluator alone decides. Runs in the
// handshake, so a refusal aborts it before the request is written.
int verifyByEvaluator(X509_STORE_CTX* store, void* argument)
{
    const auto* check = static_cast<const EvaluatorCheck*>(argument);
    if (check && check->evaluator.evaluate(ServerTrust(X509_STORE_CTX_get0_cert(store)), check->host))
        return 1;
    if (check) {
        if (auto flag = check->refused.lock())
            flag->store(true);
    }
    X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
    return 0;
}

// ---- one request ----

struct Transfer {
    SessionRequest request;
    std::function<void(SessionResponse)> done;
    const ServerTrustPolicy* trust = nullptr; // the session's, which outlives its transfers
    HttpSession::Limits limits;

    // The hop in flight.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    QByteArray method;
    QUrl url;
    QByteArray urlText;
    bool sendsBody = false;
    qint64 bodyOffset = 0;
    int redirects = 0;
    Clock::time_point lastActivity;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    std::shared_ptr<std::atomic<bool>> evaluatorRefused = std::make_shared<std::atomic<bool>>(false);
    char errorText[CURL_ERROR_SIZE] = {}; // curl's own words on the hop's failure

    // The answer of this hop.
    int status = 0;
    bool atHeadStart = true; // the next header line is a status line
    bool headComplete = false;
    qsizetype headBytes = 0;
    qsizetype bodyBytes = 0;
    QByteArray location;
    QByteArray contentEncoding;
    std::unique_ptr<ContentDecoding::Decoder> decoder;
    std::optional<SessionResponse> outcome; // decided before curl ended the hop
    bool redirectPending = false;

    void resetAnswer()
    {
        status = 0;
        headComplete = false;
        bodyBytes = 0;
        location.clear();
        contentEncoding.clear();
        decoder.reset();
        outcome.reset();
        redirectPending = false;
    }

    void touch() { lastActivity = Clock::now(); }

    [[nodiscard]] Clock::time_point deadline() const { return lastActivity + request.idleTimeout; }
};

SessionResponse failure(SessionResponse::Failure kind, QString reason, int status = 0)
{
    SessionResponse response;
    response.failure = kind;
    response.reason = std::move(reason);
    response.statusCode = status;
    return response;
}

SessionResponse bodyTooLarge(const HttpSession::Limits& limits)
{
    return failure(SessionResponse::Failure::TooLarge,
                   QStringLiteral("The answer is larger than %1 bytes.").arg(limits.maxBodyBytes));
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

CURLcode sslContext(CURL*, void* context, void* argument)
{
    auto* transfer = static_cast<Transfer*>(argument);
    auto* ssl = static_cast<SSL_CTX*>(context);
    const ServerTrustPolicy& trust = *transfer->trust;
    if (trust.isEvaluated()) {
        auto* check = new EvaluatorCheck{trust.evaluator(), transfer->url.host(), transfer->evaluatorRefused};
        if (!SSL_CTX_set_ex_data(ssl, evaluatorCheckIndex(), check)) {
            delete check;
            return CURLE_SSL_CERTPROBLEM;
        }
        // The verification must be able to fail the handshake, so the mode is "peer"; the
        // chain itself is not looked at.
        SSL_CTX_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_cert_verify_callback(ssl, verifyByEvaluator, check);
    } else {
        // Trusted besides the system's authorities, which curl has put in the store.
        X509_STORE* store = SSL_CTX_get_cert_store(ssl);
        for (const TlsCertificate& authority : trust.extraAuthorities())
            X509_STORE_add_cert(store, const_cast<X509*>(authority.x509()));
    }
    // Every connection proves its key afresh: no resumed sessions, no renegotiation to
    // another certificate after the check.
    SSL_CTX_set_session_cache_mode(ssl, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_options(ssl, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
    return CURLE_OK;
}

size_t onHeader(char* data, size_t size, size_t count, void* argument)
{
    auto* transfer = static_cast<Transfer*>(argument);
    const size_t length = size * count;
    transfer->touch();
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(length));
    transfer->headBytes += static_cast<qsizetype>(length);
    if (transfer->headBytes > transfer->limits.maxHeaderBytes) {
        transfer->outcome = failure(SessionResponse::Failure::TooLarge,
                                    QStringLiteral("The answer's head is larger than %1 bytes.")
                                        .arg(transfer->limits.maxHeaderBytes));
        return 0;
    }
    if (transfer->headComplete)
        return length; // trailers after a chunked body: nothing in them is used
    if (transfer->atHeadStart) {
        // A new answer's head (the first, or the one after an informational answer).
        transfer->resetAnswer();
        transfer->atHeadStart = false;
        const QList<QByteArray> parts = line.trimmed().split(' ');
        bool ok = false;
        transfer->status = parts.size() >= 2 && line.startsWith("HTTP/") ? parts[1].toInt(&ok) : 0;
        if (!ok || transfer->status < 100 || transfer->status > 999) {
            transfer->outcome = failure(SessionResponse::Failure::Transport,
                                        QStringLiteral("The server's answer could not be read."));
            return 0;
        }
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "location")
            transfer->location = value;
        else if (name == "content-encoding")
            transfer->contentEncoding += (transfer->contentEncoding.isEmpty() ? "" : ", ") + value;
        return length;
    }
    if (line.trimmed().isEmpty() && transfer->status < 200) {
        transfer->atHeadStart = true; // an informational answer ended; the real one follows
        return length;
    }
    if (line.trimmed().isEmpty()) {
        // The head is complete: decide now whether the body is wanted at all.
        transfer->headComplete = true;
        const int status = transfer->status;
        if (isRedirect(status) && !transfer->location.isEmpty()) {
            transfer->redirectPending = true;
            return 0; // its body is of no use
        }
        if (status < 200 || status > 299) {
            SessionResponse rejected;
            rejected.statusCode = status;
            transfer->outcome = rejected;
            return 0; // an answer with another status is not read
        }
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > transfer->limits.maxBodyBytes) {
            transfer->outcome = bodyTooLarge(transfer->limits);
            return 0;
        }
        transfer->decoder =
            ContentDecoding::Decoder::create(transfer->contentEncoding, transfer->limits.maxBodyBytes);
        if (!transfer->decoder) {
            transfer->outcome =
                failure(SessionResponse::Failure::Content,
                        QStringLiteral("The answer's content (encoded as \"%1\") could not be "
                                       "decoded: the coding is not supported.")
                            .arg(QString::fromLatin1(transfer->contentEncoding)));
            return 0;
        }
    }
    return length;
}

size_t onBody(char* data, size_t size, size_t count, void* argument)
{
    auto* transfer = static_cast<Transfer*>(argument);
    const size_t length = size * count;
    transfer->touch();
    if (!transfer->decoder)
        return CURL_WRITEFUNC_ERROR;
    transfer->bodyBytes += static_cast<qsizetype>(length);
    if (transfer->bodyBytes > transfer->limits.maxBodyBytes) {
        transfer->outcome = bodyTooLarge(transfer->limits);
        return CURL_WRITEFUNC_ERROR;
    }
    if (!transfer->decoder->write(data, static_cast<qsizetype>(length))) {
        transfer->outcome = failure(
            SessionResponse::Failure::Content,
            QStringLiteral("The answer's content (encoded as \"%1\") could not be "
                           "decoded: %2.")
                .arg(QString::fromLatin1(transfer->contentEncoding), transfer->decoder->errorString()));
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

size_t onUpload(char* buffer, size_t size, size_t count, void* argument)
{
    auto* transfer = static_cast<Transfer*>(argument);
    EncodedForm& body = *transfer->request.body;
    const qint64 wanted =
        std::min<qint64>(static_cast<qint64>(size * count), body.size() - transfer->bodyOffset);
    if (wanted <= 0)
        return 0;
    qint64 got = 0;
    if (body.isInFile()) {
        // pread leaves the file's own position alone; the file is not touched elsewhere.
        got = ::pread(body.fileHandle(), buffer, static_cast<size_t>(wanted), transfer->bodyOffset);
        if (got <= 0) {
            transfer->outcome = failure(SessionResponse::Failure::Transport,
                                        QStringLiteral("The upload could not be read from its file."));
            return CURL_READFUNC_ABORT;
        }
    } else {
        std::copy_n(body.data().constData() + transfer->bodyOffset, wanted, buffer);
        got = wanted;
    }
    transfer->bodyOffset += got;
    transfer->touch();
    return static_cast<size_t>(got);
}

int onProgress(void* argument, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto* transfer = static_cast<Transfer*>(argument);
    if (downloaded != transfer->lastDown || uploaded != transfer->lastUp) {
        transfer->lastDown = downloaded;
        transfer->lastUp = uploaded;
        transfer->touch();
    }
    return 0;
}

QString describe(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Could not connect to the server.");
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return connectionLost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral(
            "An SSL error has occurred and a secure connection to the server cannot be made.");
    default:
        return QString::fromUtf8(curl_easy_strerror(code));
    }
}

std::atomic<int> workersRunning{0};

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// ---- the worker ----

struct HttpSession::Worker {
    explicit Worker(ServerTrustPolicy policy)
        : trust(std::move(policy))
    {}

    const ServerTrustPolicy trust;
    Limits limits;
    // Replaced by the worker (under `mutex`) after it failed; other threads use it only
    // under `mutex`, to wake the worker.
    CURLM* multi = nullptr;
    std::thread thread;

    std::mutex mutex;
    std::condition_variable arrived;                // after a failure: a request came, or stopping
    std::deque<std::unique_ptr<Transfer>> incoming; // guarded by mutex
    bool stopping = false;                          // guarded by mutex

    std::vector<std::unique_ptr<Transfer>> active; // worker thread only

    void run();
    void wake();
    // One turn of the loop; false when libcurl's multi interface failed (`failure` says how).
    bool turn(CURLMcode* failure);
    void recoverFrom(CURLMcode failure);
    bool startHop(Transfer& transfer);
    void endHop(Transfer& transfer);
    void finished(Transfer* transfer, CURLcode code);
    void deliver(Transfer* transfer, SessionResponse response);
    [[nodiscard]] std::optional<SessionResponse> followRedirect(Transfer& transfer);
    [[nodiscard]] std::optional<SessionResponse> refuseHost(const QUrl& url) const;
};

HttpSession::HttpSession(ServerTrustPolicy trust, Limits limits)
    : d(std::make_unique<Worker>(std::move(trust)))
{
    initialiseCurlOnce();
    d->limits = limits;
    d->multi = curl_multi_init();
    d->thread = std::thread([worker = d.get()] { worker->run(); });
}

HttpSession::HttpSession(ServerTrustPolicy trust)
    : HttpSession(std::move(trust), Limits{})
{}

HttpSession::~HttpSession()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake();
    d->thread.join();
    curl_multi_cleanup(d->multi);
}

void HttpSession::start(SessionRequest request, std::function<void(SessionResponse)> done)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    transfer->trust = &d->trust;
    transfer->limits = d->limits;
    transfer->method = transfer->request.method;
    transfer->url = transfer->request.url;
    transfer->sendsBody = transfer->request.method == "POST" && transfer->request.body;
    {
        std::lock_guard lock(d->mutex);
        d->incoming.push_back(std::move(transfer));
    }
    d->wake();
}

void HttpSession::Worker::wake()
{
    std::lock_guard lock(mutex);
    // Both ways, whichever the worker waits in: libcurl's poll, or the pause after a failure.
    // A wake-up that fails leaves the worker to its poll's time-out.
    (void)curl_multi_wakeup(multi);
    arrived.notify_all();
}

bool HttpSession::Worker::startHop(Transfer& transfer)
{
    transfer.resetAnswer();
    transfer.headBytes = 0; // counted over the informational answers of a hop too
    transfer.atHeadStart = true;
    transfer.bodyOffset = 0;
    transfer.urlText = transfer.url.toEncoded(QUrl::FullyEncoded | QUrl::RemoveFragment);
    CURL* easy = curl_easy_init();
    if (!easy)
        return false;
    transfer.easy = easy;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_URL, transfer.urlText.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L); // each hop is checked here
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, ""); // no proxy from the environment
    // A connection of its own for every request: a request is never written to a
    // connection that may have died, so curl never has a reason to send it again.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
    transfer.errorText[0] = '\0';
    if (trust.isEvaluated()) {
        // The evaluator alone decides, inside the handshake (sslContext); curl's own chain
        // and host-name checks would only refuse the self-signed keys a pin exists for.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    } else {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // A store of authorities of this connection's own, which sslContext may add to.
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    }
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, sslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(transfer.request.idleTimeout.count()));

    if (transfer.headerList)
        curl_slist_free_all(transfer.headerList);
    transfer.headerList = nullptr;
    for (const auto& [name, value] : transfer.request.headers) {
        // A POST turned into a GET leaves its body, and the body's type, behind.
        if (!transfer.sendsBody && transfer.request.body &&
            name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            continue;
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        transfer.headerList = curl_slist_append(transfer.headerList, line.constData());
    }
    // Only the headers above go out: none of curl's own defaults besides Host and
    // Content-Length.
    transfer.headerList = curl_slist_append(transfer.headerList, "Accept:");
    transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);

    if (transfer.sendsBody) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(transfer.request.body->size()));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, onUpload);
        curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
    } else if (transfer.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, transfer.method.constData());
    }
    transfer.touch();
    return curl_multi_add_handle(multi, easy) == CURLM_OK;
}

void HttpSession::Worker::endHop(Transfer& transfer)
{
    if (transfer.easy) {
        curl_multi_remove_handle(multi, transfer.easy);
        curl_easy_cleanup(transfer.easy);
        transfer.easy = nullptr;
    }
    if (transfer.headerList) {
        curl_slist_free_all(transfer.headerList);
        transfer.headerList = nullptr;
    }
}

void HttpSession::Worker::deliver(Transfer* transfer, SessionResponse response)
{
    endHop(*transfer);
    auto it = std::find_if(active.begin(), active.end(),
                           [transfer](const auto& item) { return item.get() == transfer; });
    std::unique_ptr<Transfer> owned = std::move(*it);
    active.erase(it);
    auto done = std::move(owned->done);
    owned.reset(); // the request (and its body) goes before its outcome is known
    if (done)
        done(std::move(response));
}

std::optional<SessionResponse> HttpSession::Worker::refuseHost(const QUrl& url) const
{
    const QString host = url.host();
    if (url.scheme() != QLatin1String("https"))
        return failure(SessionResponse::Failure::UntrustedHost,
                       trust.isEvaluated()
                           ? QStringLiteral("No trust evaluator exists for host %1 without https.").arg(host)
                           : QStringLiteral("The address %1 is not an https address.")
                                 .arg(url.toDisplayString(QUrl::RemoveUserInfo)));
    if (trust.isEvaluated() && host.compare(trust.evaluatedHost(), Qt::CaseInsensitive) != 0)
        return failure(SessionResponse::Failure::UntrustedHost,
                       QStringLiteral("No trust evaluator exists for host %1.").arg(host));
    return std::nullopt;
}

std::optional<SessionResponse> HttpSession::Worker::followRedirect(Transfer& transfer)
{
    if (transfer.redirects >= limits.maxRedirects)
        return failure(SessionResponse::Failure::Transport, QStringLiteral("too many HTTP redirects"));
    const QUrl target = transfer.url.resolved(QUrl(QString::fromUtf8(transfer.location)));
    if (!target.isValid() || target.host().isEmpty())
        return failure(SessionResponse::Failure::Transport,
                       QStringLiteral("The redirect's address could not be read."));
    if (auto refusal = refuseHost(target))
        return refusal;
    const int status = transfer.status;
    if (status == 303 || ((status == 301 || status == 302) && transfer.method == "POST")) {
        transfer.method = "GET";
        transfer.sendsBody = false;
    }
    ++transfer.redirects;
    transfer.url = target.adjusted(QUrl::RemoveFragment);
    endHop(transfer);
    if (!startHop(transfer))
        return failure(SessionResponse::Failure::Transport,
                       QStringLiteral("The redirect could not be followed."));
    return std::nullopt;
}

void HttpSession::Worker::finished(Transfer* transfer, CURLcode code)
{
    if (transfer->evaluatorRefused->load()) {
        deliver(transfer, failure(SessionResponse::Failure::TrustEvaluationFailed,
                                  QStringLiteral("The trust evaluator of host %1 refused the server.")
                                      .arg(transfer->url.host())));
        return;
    }
    if (transfer->redirectPending) {
        if (auto refusal = followRedirect(*transfer))
            deliver(transfer, std::move(*refusal));
        return;
    }
    if (transfer->outcome) {
        deliver(transfer, std::move(*transfer->outcome));
        return;
    }
    if (code == CURLE_PEER_FAILED_VERIFICATION && !trust.isEvaluated()) {
        const QString detail = QString::fromUtf8(transfer->errorText).trimmed();
        deliver(transfer, failure(SessionResponse::Failure::CertificateRejected,
                                  QStringLiteral("The server's certificate is not trusted: %1.")
                                      .arg(detail.isEmpty() ? describe(code) : detail)));
        return;
    }
    if (code != CURLE_OK) {
        deliver(transfer, failure(SessionResponse::Failure::Transport, describe(code)));
        return;
    }
    if (!transfer->headComplete || !transfer->decoder) {
        deliver(transfer, failure(SessionResponse::Failure::Transport, connectionLost));
        return;
    }
    // No body at all is no coded stream either: the caller judges the empty answer.
    if (transfer->bodyBytes > 0 && !transfer->decoder->finish()) {
        deliver(transfer,
                failure(SessionResponse::Failure::Content,
                        QStringLiteral("The answer's content (encoded as \"%1\") could not be decoded: %2.")
                            .arg(QString::fromLatin1(transfer->contentEncoding),
                                 transfer->decoder->errorString()),
                        transfer->status));
        return;
    }
    SessionResponse response;
    response.statusCode = transfer->status;
    response.body = std::move(transfer->decoder->output());
    deliver(transfer, std::move(response));
}

int HttpSession::runningWorkers()
{
    return workersRunning.load();
}

void HttpSession::Worker::run()
{
    ++workersRunning;
    while (true) {
        {
            std::deque<std::unique_ptr<Transfer>> taken;
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    break;
                taken.swap(incoming);
            }
            for (auto& item : taken) {
                active.push_back(std::move(item));
                Transfer* transfer = active.back().get();
                if (auto refusal = refuseHost(transfer->url))
                    deliver(transfer, std::move(*refusal));
                else if (!startHop(*transfer))
                    deliver(transfer, failure(SessionResponse::Failure::Transport,
                                              QStringLiteral("The request could not be started.")));
            }
        }
        CURLMcode fault = CURLM_OK;
        if (!turn(&fault))
            recoverFrom(fault);
    }
    // Stopping: what is still in flight ends here, without its handler.
    for (const auto& transfer : active)
        endHop(*transfer);
    active.clear();
    {
        std::lock_guard lock(mutex);
        incoming.clear();
    }
    --workersRunning;
}

bool HttpSession::Worker::turn(CURLMcode* fault)
{
    int running = 0;
    if ((*fault = curl_multi_perform(multi, &running)) != CURLM_OK)
        return false;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        const CURLcode code = message->data.result;
        if (transfer)
            finished(transfer, code);
    }
    // Requests that went too long without a byte moving.
    const Clock::time_point now = Clock::now();
    std::vector<Transfer*> expired;
    for (const auto& transfer : active) {
        if (transfer->deadline() <= now)
            expired.push_back(transfer.get());
    }
    for (Transfer* transfer : expired)
        deliver(transfer, failure(SessionResponse::Failure::Transport, timedOut));

    long curlWait = -1;
    if ((*fault = curl_multi_timeout(multi, &curlWait)) != CURLM_OK)
        return false;
    long wait = curlWait < 0 ? 60'000 : curlWait;
    for (const auto& transfer : active) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(transfer->deadline() - Clock::now())
                .count();
        wait = std::min<long>(wait, std::max<long>(0, static_cast<long>(left) + 1));
    }
    if (wait > 0 &&
        (*fault = curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait), nullptr)) != CURLM_OK)
        return false;
    return true;
}

// libcurl's multi interface failed: calling it again would fail again at once, round after
// round. The requests under way end with the failure, the multi handle is made anew, and
// the worker sleeps until a new request comes or the session stops.
void HttpSession::Worker::recoverFrom(CURLMcode fault)
{
    const QString reason =
        QStringLiteral("The network layer failed: %1.").arg(QString::fromUtf8(curl_multi_strerror(fault)));
    while (!active.empty())
        deliver(active.front().get(), failure(SessionResponse::Failure::Transport, reason));
    std::unique_lock lock(mutex);
    curl_multi_cleanup(multi);
    multi = curl_multi_init();
    arrived.wait(lock, [this] { return stopping || !incoming.empty(); });
}
