#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>

// A tiny HTTPS server on 127.0.0.1 (free port) with a self-signed EC key made at start.
// Every request, whatever its path, gets the current canned answer and the connection is
// closed; a connection that sends no complete request within a few seconds is dropped.
class TestHttpsServer final : public QTcpServer {
    Q_OBJECT
public:
    TestHttpsServer();

    // Listens on a free loopback port; false when the key or the socket can't be made.
    bool start();
    [[nodiscard]] QUrl url(const QString& path = QStringLiteral("/")) const;

    [[nodiscard]] const QSslCertificate& certificate() const { return m_certificate; }

    // `headers`: extra header lines, each without its line end.
    void setAnswer(int httpStatus, const QByteArray& body, const QList<QByteArray>& headers = {});

    // The request lines ("GET /path HTTP/1.1") of the complete requests received so far.
    [[nodiscard]] QList<QByteArray> requests() const { return m_requests; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    int m_status = 200;
    QByteArray m_body = "{}";
    QList<QByteArray> m_headers;
    QList<QByteArray> m_requests;
};

// A fresh self-signed certificate for 127.0.0.1 and localhost, with its private key.
bool makeSelfSignedCertificate(QSslCertificate* certificate, QSslKey* key);
