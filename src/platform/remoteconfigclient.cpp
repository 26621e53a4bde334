/*
 * Fetches a flat JSON object of text values through a transport and holds it as "fetched" until
 * activate() makes it the active set, which value() reads and which is stored to disk. The
 * constructor loads the stored set, so values from the last activation are in effect before any
 * fetch. The state that transport answers reach lives in a shared State behind one mutex, so an
 * answer arriving after the client is gone still finds it. The HTTPS transport builds its session
 * lazily, pinned to a key hash when one is given, and delivers each answer on the main queue
 * unless the transport has been destroyed.
 */
#include "remoteconfigclient.h"

#include "bundleinfo.h"
#include "core/appconfig.h"
#include "core/httpsession.h"
#include "core/jsontext.h"
#include "core/mainqueue.h"
#include "core/sharedinstance.h"
#include "core/tlspin.h"
#include "keptfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutexLocker>

bool RemoteConfigValue::textToBool(QStringView text)
{
    // Leading whitespace is skipped first.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // At most one sign is skipped, so "+1" is true and "--1" is false.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Leading zeros are skipped so that "007" is decided by its '7'.
    while (i < text.size() && text[i] == u'0')
        ++i;
    // Empty text, blanks or zeros only ("", "  ", "000") are false.
    if (i >= text.size())
        return false;
    const char16_t c = text[i].unicode();
    // The first remaining character decides: "yes", "True" and " -7" are true; "no", "0.5" (its
    // '.') and "abc" are false.
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// ---- HTTPS transport ----

struct HttpsRemoteConfigTransport::Private {
    QUrl url;
    QString pin;
    // Milliseconds of silence allowed per request, handed to the session as its idle timeout.
    int timeout = 60000;
    // Made on first use on the main thread and ended when the application is about to
    // quit, while everything its worker reaches still exists.
    std::unique_ptr<HttpSession> session;
    // Owns the aboutToQuit connection, so the connection ends when this transport is destroyed.
    std::unique_ptr<QObject> quitWatch;
    // Once set, no session is built again and get() asks for nothing more.
    bool quitting = false;
    // Answers queued for the main thread find it false once this transport is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    HttpSession* sessionForRequests()
    {
        // Returns the existing session, or nullptr after the quit has reset it.
        if (session || quitting)
            return session.get();
        // With a pin the server's key alone decides, inside every handshake, and only the
        // document's host is reached; without one, ordinary certificate checks decide.
        ServerTrustPolicy trust =
            pin.isEmpty()
                ? ServerTrustPolicy::certificateAuthorities()
                : ServerTrustPolicy::evaluated(
                      url.host(),
                      CustomPublicKeyTrustEvaluator{[pin = pin](const ServerTrust& server, const QString&) {
                          return TlsPin::matches(server.leafCertificate(), pin);
                      }});
        HttpSession::Limits limits;
        // A larger answer comes back as Failure::TooLarge instead of being read into memory.
        limits.maxBodyBytes = maximumAnswerBytes;
        session = std::make_unique<HttpSession>(std::move(trust), limits);
        // Without an application object there is no quit watch, and the session lives as long as
        // the transport.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            quitWatch = std::make_unique<QObject>();
            QObject::connect(
                app, &QCoreApplication::aboutToQuit, quitWatch.get(),
                [this] {
                    // A direct connection, so the session ends during the aboutToQuit emission,
                    // before the application goes away.
                    quitting = true;
                    session.reset();
                },
                Qt::DirectConnection);
        }
        return session.get();
    }
};

namespace {

RemoteConfigTransport::Response responseOf(const SessionResponse& answer)
{
    // Only a completed exchange carries an HTTP status and a body; every failure leaves the status
    // at its default and sets the error text instead.
    RemoteConfigTransport::Response response;
    switch (answer.failure) {
    case SessionResponse::Failure::None:
        response.httpStatus = answer.statusCode;
        response.body = answer.body;
        break;
    case SessionResponse::Failure::TrustEvaluationFailed:
        response.error = QStringLiteral("TLS failure: the server's key does not match the pinned key.");
        break;
    case SessionResponse::Failure::CertificateRejected:
    case SessionResponse::Failure::UntrustedHost:
        response.error = QStringLiteral("TLS failure: %1").arg(answer.reason);
        break;
    case SessionResponse::Failure::TooLarge:
        response.error = QStringLiteral("The remote configuration is larger than %1 bytes.")
                             .arg(HttpsRemoteConfigTransport::maximumAnswerBytes);
        break;
    case SessionResponse::Failure::Transport:
    case SessionResponse::Failure::Content:
        response.error = QStringLiteral("Request failed: %1").arg(answer.reason);
        break;
    }
    return response;
}

} // namespace

HttpsRemoteConfigTransport::HttpsRemoteConfigTransport(QUrl url, QString pinnedKeyHash,
                                                       int timeoutMilliseconds)
    : d(std::make_unique<Private>())
{
    d->url = std::move(url);
    d->pin = std::move(pinnedKeyHash);
    d->timeout = timeoutMilliseconds;
}

HttpsRemoteConfigTransport::~HttpsRemoteConfigTransport()
{
    *d->alive = false;
}

void HttpsRemoteConfigTransport::get(std::function<void(Response)> done)
{
    // An address that is not https or has no host is answered with an error, yet posted to the
    // main queue so `done` never runs inside get().
    if (d->url.scheme() != QLatin1String("https") || d->url.host().isEmpty()) {
        MainQueue::async([done, url = d->url] {
            done({QStringLiteral("The remote configuration address \"%1\" is not an https address.")
                      .arg(url.toString()),
                  0,
                  {}});
        });
        return;
    }
    HttpSession* session = d->sessionForRequests();
    // After the quit has begun, `done` is never called.
    if (!session)
        return; // the app is quitting: nothing is asked any more

    SessionRequest request;
    request.method = "GET";
    request.url = d->url;
    request.headers = {{"Accept", "application/json"}};
    request.idleTimeout = std::chrono::milliseconds(d->timeout);
    // Holds only a weak pointer to the alive flag, so a pending request keeps nothing of the
    // transport alive.
    session->start(std::move(request), [alive = std::weak_ptr<bool>(d->alive),
                                        done = std::move(done)](const SessionResponse& answer) {
        // The response is converted before posting, so only plain data crosses to the main thread.
        MainQueue::async([alive, done, response = responseOf(answer)] {
            const auto transport = alive.lock();
            // The destructor set the flag false, or the Private is already gone: the answer is
            // dropped.
            if (transport && *transport)
                done(response);
        });
    });
}

// ---- client ----

struct RemoteConfigClient::State {
    std::shared_ptr<RemoteConfigTransport> transport;
    QString storagePath;

    mutable QMutex mutex;
    QHash<QString, QString> active;
    // Replaced by each successful fetch, so an unactivated set is overwritten by the newer one.
    std::optional<QHash<QString, QString>> fetched; // waiting for activation
    RemoteConfigFetchStatus lastStatus = RemoteConfigFetchStatus::NoFetchYet;
    // Started at the last successful fetch; used only for the cache check in fetch().
    std::optional<QElapsedTimer> lastSuccess;

    void load()
    {
        // No storage path means values start empty and are never stored.
        if (storagePath.isEmpty())
            return;
        QFile file(storagePath);
        // A missing or unreadable file leaves the active set empty without a warning.
        if (!file.open(QIODevice::ReadOnly))
            return;
        QString error;
        // A malformed stored document is ignored as a whole; the active set stays empty.
        if (auto values = parseDocument(file.readAll(), &error))
            active = std::move(*values);
        else
            qWarning("Stored remote configuration ignored: %s", qPrintable(error));
    }

    // Called with the mutex held, so that two activations write in the order they ran. A
    // failed write leaves the values stored before and keeps the new ones in memory; the
    // next activation writes again.
    void store(const QHash<QString, QString>& values) const
    {
        if (storagePath.isEmpty())
            return;
        QJsonObject object;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            object.insert(it.key(), it.value());
        KeptFile::replace(storagePath, QJsonDocument(object).toJson(), AtomicFile::Access::Shared);
    }
};

RemoteConfigClient::RemoteConfigClient(std::shared_ptr<RemoteConfigTransport> transport, QString storagePath)
    : m_state(std::make_shared<State>())
{
    m_state->transport = std::move(transport);
    m_state->storagePath = std::move(storagePath);
    m_state->load();
}

RemoteConfigClient::~RemoteConfigClient() = default;

std::optional<QHash<QString, QString>> RemoteConfigClient::parseDocument(const QByteArray& body,
                                                                         QString* error)
{
    // Parse errors are written to `error` by JsonText::parse itself.
    const auto document = JsonText::parse(body, QStringLiteral("The remote configuration"), error);
    if (!document)
        return std::nullopt;
    QString fault;
    QHash<QString, QString> values;
    if (!document->isObject()) {
        fault = QStringLiteral("The remote configuration is not a JSON object.");
    } else {
        const QJsonObject object = document->object();
        // The loop stops at the first value that is not text, so {"a":"1","b":2} fails and names
        // "b"; no partial set is returned.
        for (auto it = object.constBegin(); it != object.constEnd() && fault.isEmpty(); ++it) {
            if (it.value().isString())
                values.insert(it.key(), it.value().toString());
            else
                fault =
                    QStringLiteral("The remote configuration value of \"%1\" is not a text.").arg(it.key());
        }
    }
    if (fault.isEmpty())
        return values;
    if (error)
        *error = fault;
    return std::nullopt;
}

void RemoteConfigClient::fetch(double cacheExpirationSeconds, FetchCompletion completion)
{
    std::shared_ptr<State> state = m_state;
    {
        QMutexLocker lock(&state->mutex);
        // With an expiry of 300 s and a success 120 s ago, 120000 < 300000, so Success is reported
        // without a request and the fetched set is left as it is; an expiry of 0 or less always
        // fetches.
        if (cacheExpirationSeconds > 0 && state->lastSuccess &&
            state->lastSuccess->elapsed() < static_cast<qint64>(cacheExpirationSeconds * 1000.0)) {
            MainQueue::async([completion] { completion(RemoteConfigFetchStatus::Success, std::nullopt); });
            return;
        }
    }
    // The request is started from the main queue, where the HTTPS transport builds its session on
    // first use.
    MainQueue::async([state, completion] {
        state->transport->get([state, completion](RemoteConfigTransport::Response response) {
            std::optional<QString> error = response.error;
            std::optional<QHash<QString, QString>> values;
            // A transport error wins; otherwise any status outside 200–299, such as 304, is a
            // failure.
            if (!error && (response.httpStatus < 200 || response.httpStatus > 299))
                error = QStringLiteral("The remote configuration server answered with HTTP status %1.")
                            .arg(response.httpStatus);
            if (!error) {
                QString why;
                values = parseDocument(response.body, &why);
                if (!values)
                    error = why;
            }
            {
                QMutexLocker lock(&state->mutex);
                // A failure keeps the earlier fetched set and the time of the last success, so the
                // cache check still counts from that success.
                if (values) {
                    state->fetched = std::move(values);
                    state->lastStatus = RemoteConfigFetchStatus::Success;
                    state->lastSuccess.emplace();
                    state->lastSuccess->start();
                } else {
                    state->lastStatus = RemoteConfigFetchStatus::Failure;
                }
            }
            // Called after the lock is released, so the completion may call value() or activate().
            completion(error ? RemoteConfigFetchStatus::Failure : RemoteConfigFetchStatus::Success, error);
        });
    });
}

void RemoteConfigClient::activate()
{
    QMutexLocker lock(&m_state->mutex);
    // With nothing fetched since the last activation, nothing changes and nothing is written.
    if (!m_state->fetched)
        return;
    m_state->active = std::move(*m_state->fetched);
    m_state->fetched.reset();
    m_state->store(m_state->active);
}

RemoteConfigValue RemoteConfigClient::value(const QString& key) const
{
    QMutexLocker lock(&m_state->mutex);
    // A missing key gives a value made from an empty string.
    return RemoteConfigValue(m_state->active.value(key));
}

RemoteConfigFetchStatus RemoteConfigClient::lastFetchStatus() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->lastStatus;
}

QString RemoteConfigClient::defaultStoragePath()
{
    return BundleInfo::dataFolder() + QStringLiteral("/remoteconfig.json");
}

namespace {
SharedInstance<RemoteConfigClient>& sharedClient()
{
    // Built on first use from the app configuration, with the transport's default timeout of 60 s.
    static SharedInstance<RemoteConfigClient> instance([] {
        const AppConfig& config = AppConfig::current();
        return std::make_shared<RemoteConfigClient>(
            std::make_shared<HttpsRemoteConfigTransport>(config.remoteConfigUrl,
                                                         config.remoteConfigPinnedKeyHash),
            RemoteConfigClient::defaultStoragePath());
    });
    return instance;
}
} // namespace

RemoteConfigClient& RemoteConfigClient::shared()
{
    return *sharedClient().get();
}

void RemoteConfigClient::setSharedForTesting(std::shared_ptr<RemoteConfigClient> client)
{
    sharedClient().set(std::move(client));
}
