/*
 * Builds and sends the image-generation upload and the job-status request, and turns each answer
 * into a job record or a NetworkError. A request first waits for the device identifier from
 * DeviceIdentity, plus the push token for an upload. It is then signed, given identity and session
 * headers, and sent through an HttpSession made on the first send, whose trust policy checks the
 * server's leaf certificate against the configured pin. jobResult judges the answer off the main
 * thread, and handleJobResponse then logs an analytics event and calls the completion on the main
 * queue. The shared flag m_alive keeps callbacks from reaching a destroyed client.
 */
#include "networkmanager.h"

#include "cryptohelper.h"
#include "deviceidentity.h"
#include "uuidhelper.h"

#include "core/mainqueue.h"
#include "core/tlspin.h"
#include "platform/analytics.h"
#include "platform/bundleinfo.h"
#include "platform/userlocale.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace {

const QByteArray httpClientProductToken = QByteArrayLiteral("LumivexHTTP/1.0");

QString orUnknown(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("Unknown") : value;
}

// The description of the pin error as the service's dashboards have always shown it:
// a URL error "server certificate untrusted" (-1202) without further information.
const QString pinErrorDescription =
    QStringLiteral("The operation couldn\u2019t be completed. (NSURLErrorDomain error -1202.)");

NetworkError failure(NetworkError::Kind kind, QString description, int statusCode = 0)
{
    return NetworkError{kind, statusCode, std::move(description)};
}

NetworkError transportFailure(const QString& why)
{
    return failure(NetworkError::Kind::Transport, QStringLiteral("URLSessionTask failed with error: ") + why);
}

NetworkError trustFailure(const QString& reason)
{
    return failure(NetworkError::Kind::Trust,
                   QStringLiteral("Server trust evaluation failed due to reason: ") + reason);
}

// Characters that may stand in a path segment as they are (RFC 3986 pchar besides the
// unreserved ones, which are never encoded).
const QByteArray segmentCharacters = QByteArrayLiteral("!$&'()*+,;=:@");

} // namespace

namespace {

// Set by setShared to a client owned elsewhere; that client's destructor clears it, after which
// shared() falls back to its own.
NetworkManager* installedClient = nullptr; // main thread only

std::unique_ptr<NetworkManager>& fallbackClient()
{
    static std::unique_ptr<NetworkManager> client;
    return client;
}

} // namespace

// An installed client comes first; otherwise one is built on first use from the current
// configuration.
NetworkManager& NetworkManager::shared()
{
    if (installedClient)
        return *installedClient;
    std::unique_ptr<NetworkManager>& fallback = fallbackClient();
    if (!fallback) {
        fallback = std::make_unique<NetworkManager>(AppConfig::current());
        // Ended while the application object still exists: its worker hands answers to
        // the main queue.
        qAddPostRoutine([] { fallbackClient().reset(); });
    }
    return *fallback;
}

void NetworkManager::setShared(NetworkManager* client)
{
    installedClient = client;
}

// The evaluator holds its own copy of the pin hash; the host text it is passed plays no part.
NetworkManager::NetworkManager(AppConfig config)
    : m_config(std::move(config))
    , m_trustEvaluator{[pin = m_config.pinnedKeyHash](const ServerTrust& trust, const QString&) {
        return matchesPinnedKey(trust, pin);
    }}
{}

// The flag is cleared before the session is torn down, so answers queued before or during teardown
// find it false or expired and drop their completions.
NetworkManager::~NetworkManager()
{
    if (installedClient == this)
        installedClient = nullptr;
    *m_alive = false;
    m_session.reset(); // cancels what is under way and joins the worker
}

QUrl NetworkManager::generateUrl() const
{
    return QUrl(m_config.serviceBaseUrl.toString(QUrl::FullyEncoded) + QStringLiteral("/generate"),
                QUrl::StrictMode);
}

std::optional<QUrl> NetworkManager::jobStatusUrl(const QString& jobId) const
{
    // The id comes from the server; it is sent as exactly one path segment so that no
    // character of it can point the request at another resource.
    if (jobId.isEmpty() || jobId == QLatin1String(".") || jobId == QLatin1String(".."))
        return std::nullopt;
    // Walks the id by UTF-16 code units: a proper high-low pair is passed over as one character,
    // while a lone surrogate rejects the id.
    for (qsizetype i = 0; i < jobId.size(); ++i) {
        const QChar c = jobId.at(i);
        if (c.isHighSurrogate() && i + 1 < jobId.size() && jobId.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return std::nullopt; // no UTF-8 form
    }
    // Everything outside the unreserved set and segmentCharacters is percent-encoded, "/" and "?"
    // included, so "a/b" becomes the single segment "a%2Fb".
    const QByteArray segment = QUrl::toPercentEncoding(jobId, segmentCharacters);
    const QUrl url(m_config.serviceBaseUrl.toString(QUrl::FullyEncoded) + QStringLiteral("/generate/") +
                       QString::fromLatin1(segment),
                   QUrl::StrictMode);
    // Strict parsing refuses a malformed result, and a URL without a host is refused too.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QStringList NetworkManager::preferredLanguages()
{
    // A default locale that differs from the system one stands alone. Otherwise the order comes
    // from the LANGUAGE variable's colon-separated list, or from the user locale when that
    // variable is empty.
    const QLocale current;
    QStringList names;
    if (current != QLocale::system()) {
        names.append(current.name());
    } else {
        const QString chosen = qEnvironmentVariable("LANGUAGE");
        names = chosen.isEmpty() ? QStringList{UserLocale::name()} : chosen.split(QLatin1Char(':'));
    }
    QStringList languages;
    // Each name becomes a language tag; empty tags and repeats are dropped, and the first position
    // of each is kept.
    for (const QString& name : names) {
        const QString tag = UserLocale::languageTag(name);
        if (!tag.isEmpty() && !languages.contains(tag))
            languages.append(tag);
    }
    return languages;
}

QByteArray NetworkManager::acceptLanguage()
{
    return acceptLanguage(preferredLanguages());
}

// Keeps at most six languages, with weights stepping down by 0.1 from 1.0, and falls back to "en"
// when nothing usable remains. For ["de-Latn-CH", "de-CH", "en"] the scripted form is skipped and
// the header reads "de-CH;q=1.0, en;q=0.9".
QByteArray NetworkManager::acceptLanguage(const QStringList& preferredLanguages)
{
    QStringList languages;
    for (const QString& language : preferredLanguages) {
        // The C locale names no language a server could use.
        if (language == QLatin1String("C") || language == QLatin1String("POSIX") ||
            languages.contains(language))
            continue;
        // Qt lists "de-Latn-CH" before "de-CH"; servers know the form without the script.
        const QStringList subtags = language.split(QLatin1Char('-'));
        if (subtags.size() == 3 && subtags[1].size() == 4 &&
            preferredLanguages.contains(subtags[0] + QLatin1Char('-') + subtags[2]))
            continue;
        languages.append(language);
    }
    if (languages.isEmpty())
        languages.append(QStringLiteral("en"));
    QStringList items;
    // The cap of six keeps the lowest weight at 0.5.
    for (qsizetype i = 0; i < languages.size() && i < 6; ++i)
        items.append(languages[i] + QStringLiteral(";q=") +
                     QString::number(1.0 - 0.1 * static_cast<double>(i), 'f', 1));
    return items.join(QStringLiteral(", ")).toUtf8();
}

// Gives "executable/version (bundle id; build:number; system) " followed by the client token. A
// missing executable, version, bundle id or build becomes "Unknown"; the system part is used as it
// stands.
QByteArray NetworkManager::userAgent()
{
    QString executable = BundleInfo::executableName();
    if (executable.isEmpty())
        executable = QFileInfo(QCoreApplication::arguments().value(0)).fileName();
    // The system's own name and version: "iOS 17.2.1" on iOS, "Linux 6.1.0" on a desktop.
    const QString system = BundleInfo::systemName() + QLatin1Char(' ') + BundleInfo::systemVersion();
    const QString product =
        QStringLiteral("%1/%2 (%3; build:%4; %5) ")
            .arg(orUnknown(executable), orUnknown(BundleInfo::shortVersion()),
                 orUnknown(BundleInfo::bundleIdentifier()), orUnknown(BundleInfo::buildNumber()), system);
    return product.toUtf8() + httpClientProductToken;
}

QByteArray NetworkManager::countryCode()
{
    return countryCode(UserLocale::name());
}

// A locale with no region gives the text "Unknown".
QByteArray NetworkManager::countryCode(const QString& localeName)
{
    return UserLocale::regionCode(localeName).value_or(QStringLiteral("Unknown")).toLatin1();
}

QList<QPair<QByteArray, QByteArray>> NetworkManager::sessionHeaders()
{
    // The offered codings are exactly those ContentDecoding can undo, Brotli first.
    return {{"Accept-Encoding", "br;q=1.0, gzip;q=0.9, deflate;q=0.8"},
            {"Accept-Language", acceptLanguage()},
            {"User-Agent", userAgent()}};
}

// Each call draws a new message id and the current time in milliseconds, and signs device id,
// message id and time with the configured key. The three parts also go out in their own headers.
// With an empty key the X-Request-ID value is empty.
QList<QPair<QByteArray, QByteArray>> NetworkManager::identityHeaders(bool forJobStatus,
                                                                     const QString& deviceId) const
{
    const QString messageId = UUIDHelper().generateMessageId();
    const QString requestTime = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QByteArray country = countryCode();
    const QString signature = CryptoHelper::signature(m_config.signingKey, deviceId, messageId, requestTime);

    QList<QPair<QByteArray, QByteArray>> headers{{"X-Request-ID", signature.toUtf8()},
                                                 {"X-Device-ID", deviceId.toUtf8()},
                                                 {"X-Message-ID", messageId.toUtf8()},
                                                 {"X-Request-Time", requestTime.toUtf8()},
                                                 {"Platform", "ios"}};
    // Only the status request names a JSON content type; the upload adds its multipart type in
    // sendGenerate.
    if (forJobStatus)
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    headers.append(qMakePair(QByteArray("X-Country"), country));
    return headers;
}

SessionRequest NetworkManager::makeRequest(const QUrl& url, bool forJobStatus, const QString& deviceId) const
{
    SessionRequest request;
    request.method = forJobStatus ? QByteArrayLiteral("GET") : QByteArrayLiteral("POST");
    request.url = url;
    request.headers = identityHeaders(forJobStatus, deviceId) + sessionHeaders();
    // Status checks and uploads each use their own idle timeout.
    request.idleTimeout = forJobStatus ? m_statusTimeout : m_uploadTimeout;
    return request;
}

// Four parts in a fixed order: the image, with a file name and type that follow isJpeg; the push
// token, empty when there is none; the mode as decimal text; and an output format matching the
// input's.
void NetworkManager::appendGenerateForm(MultipartForm& form, bool isJpeg, const QByteArray& imageData,
                                        const QString& pushToken, qint64 mode)
{
    form.append(imageData, "image", isJpeg ? "image.jpg" : "image.png", isJpeg ? "image/jpeg" : "image/png");
    form.append(pushToken.toUtf8(), "push_token");
    form.append(QByteArray::number(mode), "mode");
    form.append(isJpeg ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("png"), "output_format");
}

// When the base URL yields no valid URL with a host, the call returns without a request and
// without calling the completion.
void NetworkManager::generateImage(const QByteArray& imageData, bool isJpeg, qint64 mode,
                                   JobCompletion completion)
{
    const QUrl url = generateUrl();
    if (!url.isValid() || url.host().isEmpty())
        return;
    // The identifier and the token come from the keychain, which the main thread never
    // waits for: the request is made once they are in.
    std::weak_ptr<bool> alive = m_alive;
    DeviceIdentity::shared().values(
        true, [this, alive, url, imageData, isJpeg, mode,
               completion = std::move(completion)](const DeviceIdentity::Values& identity) mutable {
            // The identity may arrive on a later turn of the main loop; the weak flag makes this
            // do nothing once the client is destroyed or being destroyed.
            const auto client = alive.lock();
            if (client && *client)
                sendGenerate(url, identity, imageData, isJpeg, mode, std::move(completion));
        });
}

void NetworkManager::sendGenerate(const QUrl& url, const DeviceIdentity::Values& identity,
                                  const QByteArray& imageData, bool isJpeg, qint64 mode,
                                  JobCompletion completion)
{
    SessionRequest request = makeRequest(url, false, identity.deviceId);

    MultipartForm form;
    appendGenerateForm(form, isJpeg, imageData, identity.pushToken, mode);
    request.headers.append({QByteArrayLiteral("Content-Type"), form.contentType()});

    QString error;
    std::unique_ptr<EncodedForm> body = EncodedForm::make(form, m_fileThreshold, &error);
    if (!body) {
        // Nothing can be sent; the caller still hears of it once, as for any failed request.
        const JobResult result =
            transportFailure(QStringLiteral("The upload could not be prepared: ") + error);
        MainQueue::async(
            [result, completion = std::move(completion)] { handleJobResponse(result, completion); });
        return;
    }
    if (m_formObserver)
        m_formObserver(*body);
    request.body = std::move(body);
    send(std::move(request), std::move(completion));
}

// An id that cannot form one path segment ends the call with no request and no completion.
void NetworkManager::checkJobStatus(const QString& jobId, JobCompletion completion)
{
    const std::optional<QUrl> url = jobStatusUrl(jobId);
    if (!url)
        return;
    std::weak_ptr<bool> alive = m_alive;
    DeviceIdentity::shared().values(false, [this, alive, url = *url, completion = std::move(completion)](
                                               const DeviceIdentity::Values& identity) mutable {
        const auto client = alive.lock();
        if (client && *client)
            send(makeRequest(url, true, identity.deviceId), std::move(completion));
    });
}

void NetworkManager::send(SessionRequest request, JobCompletion completion)
{
    // The session is created on the first send, bound to the service host and to the pin
    // evaluator.
    if (!m_session)
        m_session = std::make_unique<HttpSession>(
            ServerTrustPolicy::evaluated(m_config.serviceBaseUrl.host(), m_trustEvaluator));
    // The body is let go on the main thread, where it was made, once the answer is in:
    // an upload's temporary file is gone before the completion runs.
    std::shared_ptr<EncodedForm> body = request.body;
    std::weak_ptr<bool> alive = m_alive;
    m_session->start(std::move(request), [alive, body, completion = std::move(completion)](
                                             const SessionResponse& response) mutable {
        // Checking the status and decoding the record happen here, off the main thread.
        JobResult result = jobResult(response);
        MainQueue::async([alive, body = std::move(body), result = std::move(result),
                          completion = std::move(completion)]() mutable {
            body.reset();
            const auto client = alive.lock();
            if (!client || !*client)
                return; // the client is gone, and its requests with it
            handleJobResponse(result, completion);
        });
    });
}

// Maps each session failure to a NetworkError, then accepts only statuses 200 to 299 with a
// non-empty body that decodes as a job record. A 404 gives RejectedStatus, "Response status code
// was unacceptable: 404." and code 404. An empty 204 or 205 has its own empty-body text.
JobResult NetworkManager::jobResult(const SessionResponse& response)
{
    switch (response.failure) {
    case SessionResponse::Failure::TrustEvaluationFailed:
        // A pin mismatch is reported with the fixed description rather than the session's reason.
        return trustFailure(QStringLiteral("Custom trust evaluation failed with error: ") +
                            pinErrorDescription);
    case SessionResponse::Failure::UntrustedHost:
    case SessionResponse::Failure::CertificateRejected:
        return trustFailure(response.reason);
    case SessionResponse::Failure::Transport:
    case SessionResponse::Failure::TooLarge:
    case SessionResponse::Failure::Content:
        return transportFailure(response.reason);
    case SessionResponse::Failure::None:
        break;
    }
    const int status = response.statusCode;
    if (status < 200 || status > 299)
        return failure(NetworkError::Kind::RejectedStatus,
                       QStringLiteral("Response status code was unacceptable: %1.").arg(status), status);
    if (response.body.isEmpty()) {
        if (status == 204 || status == 205)
            return failure(NetworkError::Kind::EmptyBody,
                           QStringLiteral("Empty response could not be serialized to type: JobResponse."),
                           status);
        return failure(NetworkError::Kind::EmptyBody,
                       QStringLiteral("Response could not be serialized, input data was nil or zero length."),
                       status);
    }
    auto decoded = JobResponse::decode(response.body);
    if (auto* error = std::get_if<JobResponse::DecodingError>(&decoded))
        return failure(
            NetworkError::Kind::Decoding,
            QStringLiteral("Response could not be decoded because of error:\n") + error->description, status);
    return std::get<JobResponse>(std::move(decoded));
}

// A failure is logged as generate_fail with its description before the completion runs. A success
// calls the completion first and logs generate_success after it. A missing completion only skips
// the call.
void NetworkManager::handleJobResponse(const JobResult& result, const JobCompletion& completion)
{
    if (const auto* error = std::get_if<NetworkError>(&result)) {
        Analytics::shared().logEvent(QStringLiteral("generate_fail"),
                                     {{QStringLiteral("error"), error->description}});
        if (completion)
            completion(result);
        return;
    }
    if (completion)
        completion(result);
    Analytics::shared().logEvent(QStringLiteral("generate_success"));
}

// Only the leaf certificate is checked against the configured hash, through TlsPin.
bool NetworkManager::matchesPinnedKey(const ServerTrust& serverTrust, const QString& pinnedHash)
{
    return TlsPin::matches(serverTrust.leafCertificate(), pinnedHash);
}
