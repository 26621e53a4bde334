#pragma once

#include "core/httpsession.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// Asks the store for this app's listing over HTTPS: GET <address>?bundleId=<bundle id>, on
// the app's HTTP session. The answer's body comes back on the main thread when the status
// is 2xx; nothing on any failure (not https, TLS, status, time-out, oversized answer).
// Certificates are checked as usual; extra authorities can be trusted besides the system's
// (the local stand-in's self-signed certificate in development and tests).
class StoreLookupClient : public QObject {
    Q_OBJECT
public:
    explicit StoreLookupClient(QUrl address, QList<TlsCertificate> extraAuthorities = {},
                               int timeoutMs = 15000, QObject* parent = nullptr);
    // Ends a lookup under way without its answer.
    ~StoreLookupClient() override;

    void lookup(std::function<void(std::optional<QByteArray>)> answer);

    // PEM certificates from a file; nothing when it cannot be read.
    static QList<TlsCertificate> certificatesFromFile(const QString& path);

    static constexpr qint64 maximumAnswerBytes = 1024 * 1024;

private:
    QUrl m_address;
    QList<TlsCertificate> m_extraAuthorities;
    int m_timeoutMs;
    std::unique_ptr<HttpSession> m_session; // made on the first lookup
};
