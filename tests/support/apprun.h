#pragma once

// The whole app for an end-to-end test: fresh home and data folders, the local stand-in
// service, a keychain in memory, recorded analytics and links, captured console lines,
// and the app's window in a phone's or a tablet's size (LUMIVEX_E2E_IDIOM=phone|pad),
// shown and active.

#include "app/lumivexapp.h"
#include "support/devservice.h"
#include "support/recordingurlopener.h"
#include "support/testsupport.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

class AppRun {
public:
    // How long an end-to-end test waits for the app to reach a step (a loaded machine
    // draws slowly), in milliseconds.
    static constexpr int stepTimeout = 20'000;

    AppRun() = default;
    ~AppRun();
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    // Starts everything; `beforeLaunch` runs once the folders and fixtures are in place
    // and before the app is made (to set user defaults, write remote values, …). On
    // failure returns false and says why in `error`.
    bool start(const DevService::Options& service, const std::function<void()>& beforeLaunch, QString* error);

    [[nodiscard]] LumivexApp& app() { return *m_app; }
    [[nodiscard]] QQuickWindow* window() const { return m_app ? m_app->window() : nullptr; }
    [[nodiscard]] DevService& service() { return m_service; }
    [[nodiscard]] ScopedKeychain& keychain() { return *m_keychain; }
    [[nodiscard]] ConsoleCapture& console() { return *m_console; }
    [[nodiscard]] RecordingAnalytics& analytics() { return *m_analytics; }
    [[nodiscard]] RecordingUrlOpener& opener() { return *m_opener; }
    [[nodiscard]] std::shared_ptr<RecordingUrlOpener> openerShared() const { return m_opener; }
    // A path below the run's home folder.
    [[nodiscard]] QString homePath(const QString& relative) const { return m_home.filePath(relative); }
    // "phone" or "tablet", as screenshot names say it.
    [[nodiscard]] QString idiomName() const { return m_idiomName; }

    // Saves the window as <build>/screenshots/app_<step>_<idiom>.png.
    [[nodiscard]] bool shoot(const QString& step) const;

private:
    QTemporaryDir m_home;
    DevService m_service;
    std::unique_ptr<ScopedKeychain> m_keychain;
    std::shared_ptr<RecordingAnalytics> m_analytics;
    std::shared_ptr<RecordingUrlOpener> m_opener;
    std::unique_ptr<ConsoleCapture> m_console;
    std::unique_ptr<LumivexApp> m_app;
    QString m_idiomName;
};
