#include "storelookup.h"

#include "bundleinfo.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrlQuery>

namespace {
Q_LOGGING_CATEGORY(lookupLog, "lumivex.update")
}

StoreLookupClient::StoreLookupClient(QUrl address, QList<QSslCertificate> extraAuthorities, int timeoutMs,
                                     QObject* parent)
    : QObject(parent)
    , m_address(std::move(address))
    , m_extraAuthorities(std::move(extraAuthorities))
    , m_timeoutMs(timeoutMs)
    , m_network(new QNetworkAccessManager(this))
{}

void StoreLookupClient::lookup(std::function<void(std::optional<QByteArray>)> answer)
{
    if (m_address.scheme() != QLatin1String("https") || m_address.host().isEmpty()) {
        qCWarning(lookupLog) << "Store lookup address is not an https address:"
                             << m_address.toDisplayString();
        QMetaObject::invokeMethod(
            this, [answer = std::move(answer)] { answer(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    QUrl url = m_address;
    QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("bundleId")))
        query.addQueryItem(QStringLiteral("bundleId"), BundleInfo::bundleIdentifier());
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!m_extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraAuthorities);
        request.setSslConfiguration(tls);
    }

    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maximumAnswerBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, answer = std::move(answer)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299 ||
            reply->bytesAvailable() > maximumAnswerBytes) {
            qCInfo(lookupLog).noquote() << "Store lookup failed:" << status << reply->errorString();
            answer(std::nullopt);
            return;
        }
        answer(reply->readAll());
    });
}

QList<QSslCertificate> StoreLookupClient::certificatesFromFile(const QString& path)
{
    return QSslCertificate::fromPath(path, QSsl::Pem);
}
