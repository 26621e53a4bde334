#pragma once

#include <QMap>
#include <QObject>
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

// Appends one JSON object per event ({"time", "name", "parameters"}) to a file, one whole
// line per event, on a background thread of its own. When the application is about to
// quit, every event logged so far is written and the file closed; events after that are
// written at once by their caller.
class FileAnalytics final : public Analytics {
public:
    explicit FileAnalytics(const QString& filePath);
    ~FileAnalytics() override;

    void logEvent(const QString& name, const Parameters& parameters = {}) override;
    // Blocks until every event logged so far is on disk (tests, shutdown).
    void flush();

    static QString defaultFilePath();

private:
    void stop();

    struct Writer;
    std::unique_ptr<Writer> m_writer;
    std::unique_ptr<QObject> m_quitWatch;
};
