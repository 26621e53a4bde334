#include "networkmanager.h"

#include "contentdecoding.h"
#include "cryptohelper.h"
#include "userhelper.h"
#include "uuidhelper.h"

#include "platform/analytics.h"
#include "platform/bundleinfo.h"
#include "platform/mainqueue.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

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

// Qt reports answers with status 4xx/5xx as errors of these kinds; they are answers,
// judged by their status, not transport failures. Besides the content and server ranges,
// Qt files 400 and 418 as an invalid protocol operation and 407 as a proxy login.
bool isAnswerError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           error == QNetworkReply::ProxyAuthenticationRequiredError;
}

} // namespace

struct NetworkManager::Exchange {
    JobCompletion completion;
    std::unique_ptr<EncodedForm> body;   // kept until the answer arrives; removes its file
    std::optional<NetworkError> refusal; // set when the connection was cut on purpose
    bool timedOut = false;
};

NetworkManager& NetworkManager::shared()
{
    // Kept for the life of the process and never destroyed, so that no request is cut
    // off by the order in which statics go at exit.
    static NetworkManager* instance = new NetworkManager(AppConfig::current());
    return *instance;
}

NetworkManager::NetworkManager(AppConfig config)
    : m_config(std::move(config))
    , m_session(new QNetworkAccessManager)
{
    const QString pin = m_config.pinnedKeyHash;
    // The one evaluator, for the service host: the pin alone decides; the host name and
    // the certificate chain are not looked at.
    m_evaluator.evaluationClosure = [pin](const QSslCertificate& leaf, const QString&) {
        return matchesPinnedKey(leaf, pin);
    };
    m_session->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    m_session->setStrictTransportSecurityEnabled(false);
}

NetworkManager::~NetworkManager()
{
    delete m_session;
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
    for (qsizetype i = 0; i < jobId.size(); ++i) {
        const QChar c = jobId.at(i);
        if (c.isHighSurrogate() && i + 1 < jobId.size() && jobId.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return std::nullopt; // no UTF-8 form
    }
    const QByteArray segment = QUrl::toPercentEncoding(jobId);
    const QUrl url(m_config.serviceBaseUrl.toString(QUrl::FullyEncoded) + QStringLiteral("/generate/") +
                       QString::fromLatin1(segment),
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QByteArray NetworkManager::acceptLanguage()
{
    return acceptLanguage(QLocale().uiLanguages());
}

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
    for (qsizetype i = 0; i < languages.size() && i < 6; ++i)
        items.append(languages[i] + QStringLiteral(";q=") +
                     QString::number(1.0 - 0.1 * static_cast<double>(i), 'f', 1));
    return items.join(QStringLiteral(", ")).toUtf8();
}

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
    const QLocale locale;
    if (locale.territory() == QLocale::AnyTerritory)
        return QByteArrayLiteral("Unknown");
    const QString code = QLocale::territoryToCode(locale.territory());
    return code.isEmpty() ? QByteArrayLiteral("Unknown") : code.toUtf8();
}

QList<QPair<QByteArray, QByteArray>> NetworkManager::sessionHeaders()
{
    return {{"Accept-Encoding", "br;q=1.0, gzip;q=0.9, deflate;q=0.8"},
            {"Accept-Language", acceptLanguage()},
            {"User-Agent", userAgent()}};
}

QList<QPair<QByteArray, QByteArray>> NetworkManager::identityHeaders(bool forJobStatus) const
{
    const QString deviceId = UUIDHelper().getUniqueDeviceIdentifier();
    const QString messageId = UUIDHelper().generateMessageId();
    const QString requestTime = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QByteArray country = countryCode();
    const QString signature = CryptoHelper::signature(m_config.signingKey, deviceId, messageId, requestTime);

    QList<QPair<QByteArray, QByteArray>> headers{{"X-Request-ID", signature.toUtf8()},
                                                 {"X-Device-ID", deviceId.toUtf8()},
                                                 {"X-Message-ID", messageId.toUtf8()},
                                                 {"X-Request-Time", requestTime.toUtf8()},
                                                 {"Platform", "ios"}};
    if (forJobStatus)
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    headers.append(qMakePair(QByteArray("X-Country"), country));
    return headers;
}

QNetworkRequest NetworkManager::makeRequest(const QUrl& url, bool forJobStatus) const
{
    QNetworkRequest request(url);
    for (const auto& [name, value] : identityHeaders(forJobStatus))
        request.setRawHeader(name, value);
    // Setting Accept-Encoding ourselves also keeps Qt from decompressing on its own: the
    // answer's bytes reach us as sent, and we decode them.
    for (const auto& [name, value] : sessionHeaders())
        request.setRawHeader(name, value);
    // The pin alone decides whom we talk to; the chain and host name are not checked.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Every connection makes a full handshake, so the key checked is the one the server
    // proves it holds now, never one remembered from an earlier session.
    ssl.setSslOption(QSsl::SslOptionDisableSessionTickets, true);
    ssl.setSslOption(QSsl::SslOptionDisableSessionSharing, true);
    ssl.setSslOption(QSsl::SslOptionDisableSessionPersistence, true);
    request.setSslConfiguration(ssl);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    return request;
}

void NetworkManager::appendGenerateForm(MultipartForm& form, bool isJpeg, const QByteArray& imageData,
                                        const QString& pushToken, qint64 mode)
{
    form.append(imageData, "image", isJpeg ? "image.jpg" : "image.png", isJpeg ? "image/jpeg" : "image/png");
    form.append(pushToken.toUtf8(), "push_token");
    form.append(QByteArray::number(mode), "mode");
    form.append(isJpeg ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("png"), "output_format");
}

void NetworkManager::generateImage(const QByteArray& imageData, bool isJpeg, qint64 mode,
                                   JobCompletion completion)
{
    const QUrl url = generateUrl();
    if (!url.isValid() || url.host().isEmpty())
        return;
    // The token is read with the other identity values, before the signature is made.
    const QString pushToken = UserHelper::shared().pushToken();
    QNetworkRequest request = makeRequest(url, false);

    MultipartForm form;
    appendGenerateForm(form, isJpeg, imageData, pushToken, mode);
    request.setHeader(QNetworkRequest::ContentTypeHeader, form.contentType());

    auto exchange = std::make_shared<Exchange>();
    exchange->completion = std::move(completion);
    QString error;
    exchange->body = EncodedForm::make(form, m_fileThreshold, &error);
    if (!exchange->body) {
        // Nothing can be sent; the caller still hears of it once, as for any failed request.
        const JobResult result =
            transportFailure(QStringLiteral("The upload could not be prepared: ") + error);
        MainQueue::async(
            [result, completion = exchange->completion] { handleJobResponse(result, completion); });
        return;
    }
    if (m_formObserver)
        m_formObserver(*exchange->body);
    request.setHeader(QNetworkRequest::ContentLengthHeader, exchange->body->size());
    send(std::move(request), "POST", std::move(exchange));
}

void NetworkManager::checkJobStatus(const QString& jobId, JobCompletion completion)
{
    const std::optional<QUrl> url = jobStatusUrl(jobId);
    if (!url)
        return;
    auto exchange = std::make_shared<Exchange>();
    exchange->completion = std::move(completion);
    send(makeRequest(*url, true), "GET", std::move(exchange));
}

void NetworkManager::send(QNetworkRequest request, const QByteArray& method,
                          std::shared_ptr<Exchange> exchange)
{
    const QString serviceHost = m_config.serviceBaseUrl.host();
    QNetworkReply* reply = nullptr;
    if (method == "GET") {
        reply = m_session->get(request);
    } else if (exchange->body->isInFile()) {
        reply = m_session->post(request, exchange->body->device());
    } else {
        reply = m_session->post(request, exchange->body->data());
    }

    // Qt reports the finished handshake before it writes any byte of the request, so a
    // server with another key receives nothing.
    QObject::connect(
        reply, &QNetworkReply::encrypted, reply, [reply, exchange, evaluator = m_evaluator, serviceHost] {
            const QSslCertificate leaf = reply->sslConfiguration().peerCertificate();
            if (evaluator.evaluate(leaf, serviceHost))
                return;
            exchange->refusal = trustFailure(QStringLiteral("Custom trust evaluation failed with error: ") +
                                             pinErrorDescription);
            reply->abort();
        });
    // Only the service host has an evaluator; a redirect anywhere else is refused.
    QObject::connect(
        reply, &QNetworkReply::redirected, reply, [reply, exchange, serviceHost](const QUrl& target) {
            if (target.scheme() == QLatin1String("https") &&
                target.host().compare(serviceHost, Qt::CaseInsensitive) == 0) {
                emit reply->redirectAllowed();
                return;
            }
            exchange->refusal = trustFailure(QStringLiteral("No trust evaluator exists for host ") +
                                             (target.host().isEmpty() ? target.toString() : target.host()) +
                                             QStringLiteral("."));
            reply->abort();
        });
    // An idle time-out, as the platform's URL loading has: every byte that moves restarts it.
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->setInterval(method == "GET" ? m_statusTimeout : m_uploadTimeout);
    QObject::connect(idle, &QTimer::timeout, reply, [reply, exchange] {
        if (reply->isFinished())
            return;
        exchange->timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, idle, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QNetworkReply::downloadProgress, idle, qOverload<>(&QTimer::start));
    idle->start();
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, exchange] {
        JobResult result = [&]() -> JobResult {
            if (exchange->refusal)
                return *exchange->refusal;
            if (exchange->timedOut)
                return transportFailure(QStringLiteral("The request timed out."));
            const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!isAnswerError(reply->error()) || !statusAttribute.isValid())
                return transportFailure(reply->errorString());
            const int status = statusAttribute.toInt();
            if (status < 200 || status > 299)
                return failure(NetworkError::Kind::RejectedStatus,
                               QStringLiteral("Response status code was unacceptable: %1.").arg(status),
                               status);
            const QByteArray raw = reply->readAll();
            const QByteArray coding = reply->rawHeader("Content-Encoding");
            const std::optional<QByteArray> body = raw.isEmpty() ? raw : ContentDecoding::decode(raw, coding);
            if (!body)
                return transportFailure(
                    QStringLiteral("The answer's content (encoded as \"%1\") could not be decoded.")
                        .arg(QString::fromLatin1(coding)));
            if (body->isEmpty()) {
                if (status == 204 || status == 205)
                    return failure(
                        NetworkError::Kind::EmptyBody,
                        QStringLiteral("Empty response could not be serialized to type: JobResponse."),
                        status);
                return failure(
                    NetworkError::Kind::EmptyBody,
                    QStringLiteral("Response could not be serialized, input data was nil or zero length."),
                    status);
            }
            auto decoded = JobResponse::decode(*body);
            if (auto* error = std::get_if<JobResponse::DecodingError>(&decoded))
                return failure(NetworkError::Kind::Decoding,
                               QStringLiteral("Response could not be decoded because of error:\n") +
                                   error->description,
                               status);
            return std::get<JobResponse>(decoded);
        }();
        exchange->body.reset(); // the temporary file goes as soon as the answer is in
        // Always on a later turn of the main loop, never inside the caller's call.
        MainQueue::async([result = std::move(result), completion = exchange->completion] {
            handleJobResponse(result, completion);
        });
        reply->deleteLater();
    });
}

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

QString NetworkManager::publicKeyHash(const QSslCertificate& certificate)
{
    if (certificate.isNull())
        return QString();
    const QByteArray der = certificate.toDer();
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x509 = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
    if (!x509)
        return QString();
    QString hash;
    EVP_PKEY* key = X509_get0_pubkey(x509); // owned by the certificate
    const int type = key ? EVP_PKEY_get_base_id(key) : EVP_PKEY_NONE;
    if (type == EVP_PKEY_EC) {
        // The point as the service's own key tools write it: uncompressed.
        EVP_PKEY_set_utf8_string_param(key, OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                       OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_UNCOMPRESSED);
    }
    unsigned char* representation = nullptr;
    const int length =
        (type == EVP_PKEY_RSA || type == EVP_PKEY_EC) ? i2d_PublicKey(key, &representation) : -1;
    if (length > 0) {
        const QByteArray bytes(reinterpret_cast<const char*>(representation), length);
        hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64());
    }
    OPENSSL_free(representation);
    X509_free(x509);
    return hash;
}

bool NetworkManager::matchesPinnedKey(const QSslCertificate& leaf, const QString& pinnedHash)
{
    const QString hash = publicKeyHash(leaf);
    return !hash.isEmpty() && hash == pinnedHash;
}
