#pragma once

#include <QMap>
#include <QString>

#include <memory>

// The analytics event client: an event by name with optional text parameters. Fire and
// forget: callers never wait for it and read nothing back.
class Analytics {
public:
    using Parameters = QMap<QString, QString>;

    virtual ~Analytics() = default;
    virtual void logEvent(const QString& name, const Parameters& parameters = {}) = 0;

    // The client the app logs to, once PlatformServices::configure() has run. Tests install
    // a capturing double (which counts as configured); nullptr restores the default
    // file-backed client.
    static Analytics& shared();
    static void setSharedForTesting(std::shared_ptr<Analytics> analytics);
};

// Appends one JSON object per event ({"time", "name", "parameters"}) to a file, on a
// background thread of its own.
class FileAnalytics final : public Analytics {
public:
    explicit FileAnalytics(const QString& filePath);
    ~FileAnalytics() override;

    void logEvent(const QString& name, const Parameters& parameters = {}) override;
    // Blocks until every event logged so far is on disk (tests, shutdown).
    void flush();

    static QString defaultFilePath();

private:
    struct Writer;
    std::unique_ptr<Writer> m_writer;
};
