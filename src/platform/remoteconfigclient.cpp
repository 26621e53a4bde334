#include "remoteconfigclient.h"

#include "bundleinfo.h"
#include "core/appconfig.h"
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
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

bool RemoteConfigValue::textToBool(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const char16_t c = text[i].unicode();
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// ---- HTTPS transport ----

struct HttpsRemoteConfigTransport::Private {
    QUrl url;
    QString pin;
    int timeout = 60000;
    // Made on first use on the main thread and deleted when the application is about to
    // quit, while the application still exists: the manager keeps its HTTPS connections on
    // a thread of its own, and closing them after the application is gone makes Qt warn.
    QPointer<QNetworkAccessManager> manager;
};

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
    if (d->manager && MainQueue::isMainThread())
        delete d->manager.data();
}

void HttpsRemoteConfigTransport::get(std::function<void(Response)> done)
{
    if (d->url.scheme() != QLatin1String("https") || d->url.host().isEmpty()) {
        MainQueue::async([done, url = d->url] {
            done({QStringLiteral("The remote configuration address \"%1\" is not an https address.")
                      .arg(url.toString()),
                  0,
                  {}});
        });
        return;
    }
    if (!d->manager) {
        QCoreApplication* app = QCoreApplication::instance();
        d->manager = new QNetworkAccessManager(app);
        QObject::connect(app, &QCoreApplication::aboutToQuit, d->manager, &QObject::deleteLater);
    }

    QNetworkRequest request(d->url);
    request.setTransferTimeout(d->timeout);
    request.setRawHeader("Accept", "application/json");
    // Redirects must stay on https; the pin, when there is one, is checked on every
    // connection the reply makes.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!d->pin.isEmpty())
        TlsPin::prepare(request);

    QNetworkReply* reply = d->manager->get(request);
    auto pinMismatch = std::make_shared<bool>(false);
    if (!d->pin.isEmpty())
        TlsPin::enforce(reply, d->pin, [pinMismatch] { *pinMismatch = true; });
    // The document is a handful of short texts: an answer past the cap is cut off, not
    // held, and fails the fetch.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge](qint64 received, qint64) {
                         if (received > maximumAnswerBytes || reply->bytesAvailable() > maximumAnswerBytes) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });

    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, pinMismatch, tooLarge, done] {
        reply->deleteLater();
        Response response;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (*pinMismatch) {
            response.error = QStringLiteral("TLS failure: the server's key does not match the pinned key.");
        } else if (*tooLarge || reply->bytesAvailable() > maximumAnswerBytes) {
            response.error =
                QStringLiteral("The remote configuration is larger than %1 bytes.").arg(maximumAnswerBytes);
        } else if (status.isValid()) {
            response.httpStatus = status.toInt();
            response.body = reply->readAll();
        } else {
            const bool tls = reply->error() == QNetworkReply::SslHandshakeFailedError;
            response.error = (tls ? QStringLiteral("TLS failure: %1") : QStringLiteral("Request failed: %1"))
                                 .arg(reply->errorString());
        }
        done(std::move(response));
    });
}

// ---- client ----

struct RemoteConfigClient::State {
    std::shared_ptr<RemoteConfigTransport> transport;
    QString storagePath;

    mutable QMutex mutex;
    QHash<QString, QString> active;
    std::optional<QHash<QString, QString>> fetched; // waiting for activation
    RemoteConfigFetchStatus lastStatus = RemoteConfigFetchStatus::NoFetchYet;
    std::optional<QElapsedTimer> lastSuccess;

    void load()
    {
        if (storagePath.isEmpty())
            return;
        QFile file(storagePath);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QString error;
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
    const auto document = JsonText::parse(body, QStringLiteral("The remote configuration"), error);
    if (!document)
        return std::nullopt;
    QString fault;
    QHash<QString, QString> values;
    if (!document->isObject()) {
        fault = QStringLiteral("The remote configuration is not a JSON object.");
    } else {
        const QJsonObject object = document->object();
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
        if (cacheExpirationSeconds > 0 && state->lastSuccess &&
            state->lastSuccess->elapsed() < static_cast<qint64>(cacheExpirationSeconds * 1000.0)) {
            MainQueue::async([completion] { completion(RemoteConfigFetchStatus::Success, std::nullopt); });
            return;
        }
    }
    MainQueue::async([state, completion] {
        state->transport->get([state, completion](RemoteConfigTransport::Response response) {
            std::optional<QString> error = response.error;
            std::optional<QHash<QString, QString>> values;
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
                if (values) {
                    state->fetched = std::move(values);
                    state->lastStatus = RemoteConfigFetchStatus::Success;
                    state->lastSuccess.emplace();
                    state->lastSuccess->start();
                } else {
                    state->lastStatus = RemoteConfigFetchStatus::Failure;
                }
            }
            completion(error ? RemoteConfigFetchStatus::Failure : RemoteConfigFetchStatus::Success, error);
        });
    });
}

void RemoteConfigClient::activate()
{
    QMutexLocker lock(&m_state->mutex);
    if (!m_state->fetched)
        return;
    m_state->active = std::move(*m_state->fetched);
    m_state->fetched.reset();
    m_state->store(m_state->active);
}

RemoteConfigValue RemoteConfigClient::value(const QString& key) const
{
    QMutexLocker lock(&m_state->mutex);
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
