#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// Asks the store for this app's listing over HTTPS: GET <address>?bundleId=<bundle id>.
// The answer's body comes back on the main thread when the status is 2xx; nothing on any
// failure (not https, TLS, status, time-out, oversized answer). Certificates are checked
// as usual; extra authorities can be trusted besides the system's (the local stand-in's
// self-signed certificate in development and tests).
class StoreLookupClient : public QObject {
    Q_OBJECT
public:
    explicit StoreLookupClient(QUrl address, QList<QSslCertificate> extraAuthorities = {},
                               int timeoutMs = 15000, QObject* parent = nullptr);

    void lookup(std::function<void(std::optional<QByteArray>)> answer);

    // PEM certificates from a file; nothing when it cannot be read.
    static QList<QSslCertificate> certificatesFromFile(const QString& path);

    static constexpr qint64 maximumAnswerBytes = 1024 * 1024;

private:
    QUrl m_address;
    QList<QSslCertificate> m_extraAuthorities;
    int m_timeoutMs;
    QNetworkAccessManager* m_network;
};
