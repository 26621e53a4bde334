#pragma once

#include "tlskeys.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QTcpServer>

#include <memory>
#include <optional>

class QSslSocket;

// One parsed HTTP/1.1 request.
struct HttpRequest {
    QByteArray method;
    QByteArray target;                            // as sent, percent-encoding kept
    QList<QPair<QByteArray, QByteArray>> headers; // names as sent
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    [[nodiscard]] bool hasHeader(const QByteArray& name) const;
};

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    bool dropConnection = false; // close without answering
    int delayMs = 0;
};

// The stand-in of the generation service: HTTPS on loopback, the upload and job-status
// requests with their signature checks, the remote configuration and store lookup
// documents, and switches (a JSON file read at every request) for the failures tests need.
class StandInService : public QTcpServer {
    Q_OBJECT
public:
    struct Options {
        QString stateFolder;
        QString signingKey;
        QString switchesPath;
        QString logPath;
        QString remoteConfigPath;
        QString lookupPath;
        int pendingPolls = 2;
        bool failJobs = false;
        qint64 maxClockSkewMs = 5 * 60 * 1000;
    };

    StandInService(Options options, TlsIdentity primary, TlsIdentity second, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Job {
        qint64 mode = 0;
        QByteArray image;
        int polls = 0;
        QString startTime;
        QString result; // Base64 JPEG once made
    };
    struct Connection;

    void readFrom(QSslSocket* socket, const std::shared_ptr<Connection>& connection);
    HttpAnswer handle(const HttpRequest& request, const QJsonObject& switches, QJsonObject& logEntry);
    HttpAnswer handleUpload(const HttpRequest& request, const QJsonObject& switches, QJsonObject& logEntry);
    HttpAnswer handleJobStatus(const HttpRequest& request, const QByteArray& encodedId,
                               const QJsonObject& switches);
    HttpAnswer serveFile(const QString& path);
    [[nodiscard]] std::optional<QString> checkIdentity(const HttpRequest& request) const;
    void applySwitches(HttpAnswer& answer, const HttpRequest& request, const QJsonObject& rule) const;
    void send(QSslSocket* socket, const HttpAnswer& answer, bool close);
    [[nodiscard]] QJsonObject readSwitches() const;
    void log(const QJsonObject& entry);

    Options m_options;
    TlsIdentity m_primary;
    TlsIdentity m_second;
    QHash<QString, Job> m_jobs;
    QFile m_log;
    int m_connectionCount = 0;
};

// A stylised version of a picture, different for each style number; a null image when the
// bytes are not a picture.
QImage stylise(const QByteArray& picture, qint64 mode);
