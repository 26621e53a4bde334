#pragma once

// Starts the local stand-in of the generation service (tools/devservice) on a free port
// for one test, with its own state folder, and reads back what it received.

#include "core/appconfig.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class DevService {
public:
    struct Options {
        QString keyType = QStringLiteral("rsa"); // "rsa" or "ec"
        int pendingPolls = 2;
        bool failJobs = false;
        QString signingKey;  // empty: TestConfig::signingKey()
        QString stateFolder; // empty: a temporary folder of this object
        QStringList extraArguments;
    };

    DevService();
    ~DevService(); // stops the service
    DevService(const DevService&) = delete;
    DevService& operator=(const DevService&) = delete;

    // Starts the service and waits (at most 30 s) for its ready line.
    bool start(const Options& options);
    bool start() { return start(Options{}); }
    void stop();
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] qint64 processId() const { return m_process.processId(); }
    [[nodiscard]] QString errorString() const { return m_error; }

    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QString pin() const { return m_pin; }             // of the key it serves by default
    [[nodiscard]] QString secondPin() const { return m_secondPin; } // of the key "second_key" serves
    [[nodiscard]] QUrl baseUrl() const;                             // https://127.0.0.1:<port>
    [[nodiscard]] QUrl serviceBaseUrl() const;                      // baseUrl() + /api/lumivex/v1
    // TestConfig::make() pointed at this service: address, pin, remote config and lookup.
    [[nodiscard]] AppConfig config() const;
    // The same for a service at `port` with `pin` (a program the test started, say).
    static AppConfig configFor(quint16 port, const QString& pin);

    // Replaces the switches (read by the service at every request); {} clears them.
    void setSwitches(const QJsonObject& switches) const;
    [[nodiscard]] QString remoteConfigPath() const { return m_remoteConfigPath; }
    [[nodiscard]] QString lookupPath() const { return m_lookupPath; }
    [[nodiscard]] QString stateFolder() const { return m_stateFolder; }

    // Everything logged so far, in order, and only the requests among it.
    [[nodiscard]] QList<QJsonObject> log() const;
    [[nodiscard]] QList<QJsonObject> requests() const;
    // Connections the service saw closed, with "bytes_received" each.
    [[nodiscard]] QList<QJsonObject> closedConnections() const;

    // The value of a header of a logged request (case-insensitive); empty when absent.
    static QString header(const QJsonObject& request, const QString& name);
    static bool hasHeader(const QJsonObject& request, const QString& name);

    // Qt Test data for tests run under each key type: a column "keyType", rows RSA and EC.
    static void addKeyTypeRows();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_process;
    QString m_error;
    QString m_stateFolder;
    quint16 m_port = 0;
    QString m_pin;
    QString m_secondPin;
    QString m_logPath;
    QString m_switchesPath;
    QString m_remoteConfigPath;
    QString m_lookupPath;
};
