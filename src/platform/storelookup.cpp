/*
 * Sends one GET per lookup() to the configured address, adding the bundle id as a query item, and
 * hands back the body of a 2xx answer or nothing. The HttpSession is made on the first lookup that
 * passes the address check, with a 1 MiB body limit and the authorities ServerTrustPolicy gives
 * for the extra certificates, and is reused for later lookups. Every answer, failures included,
 * reaches the callback through a queued call on this object's thread, so the callback never runs
 * inside lookup() itself.
 */
#include "storelookup.h"

#include "bundleinfo.h"
#include "logcategories.h"

#include <QUrlQuery>

StoreLookupClient::StoreLookupClient(QUrl address, QList<TlsCertificate> extraAuthorities, int timeoutMs,
                                     QObject* parent)
    : QObject(parent)
    , m_address(std::move(address))
    , m_extraAuthorities(std::move(extraAuthorities))
    , m_timeoutMs(timeoutMs)
{}

StoreLookupClient::~StoreLookupClient() = default;

void StoreLookupClient::lookup(std::function<void(std::optional<QByteArray>)> answer)
{
    // A non-https address or one without a host is refused before any session is made.
    if (m_address.scheme() != QLatin1String("https") || m_address.host().isEmpty()) {
        qCWarning(lcUpdate) << "Store lookup address is not an https address:" << m_address.toDisplayString();
        QMetaObject::invokeMethod(
            this, [answer = std::move(answer)] { answer(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    if (!m_session) {
        HttpSession::Limits limits;
        limits.maxBodyBytes = maximumAnswerBytes;
        m_session = std::make_unique<HttpSession>(
            ServerTrustPolicy::certificateAuthorities(m_extraAuthorities), limits);
    }
    QUrl url = m_address;
    QUrlQuery query(url);
    // An address that already names a bundleId keeps its own.
    if (!query.hasQueryItem(QStringLiteral("bundleId")))
        query.addQueryItem(QStringLiteral("bundleId"), BundleInfo::bundleIdentifier());
    url.setQuery(query);

    SessionRequest request;
    request.method = "GET";
    request.url = url;
    request.idleTimeout = std::chrono::milliseconds(m_timeoutMs);
    // The session ends with this client, before its QObject part, so `this` outlives every
    // answer posted to it.
    m_session->start(std::move(request), [this, answer = std::move(answer)](const SessionResponse& response) {
        QMetaObject::invokeMethod(
            this,
            [response, answer] {
                const int status = response.statusCode;
                // Only 200 to 299 count as success; a 304 or a redirect answer also gives nothing.
                if (response.failure != SessionResponse::Failure::None || status < 200 || status > 299) {
                    qCInfo(lcUpdate).noquote() << "Store lookup failed:" << status << response.reason;
                    answer(std::nullopt);
                    return;
                }
                answer(response.body);
            },
            Qt::QueuedConnection);
    });
}

QList<TlsCertificate> StoreLookupClient::certificatesFromFile(const QString& path)
{
    return TlsCertificate::fromPemFile(path);
}
