#pragma once

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

// The system settings' page for this app, where the user turns its permissions on and
// off. The app names the page by a link and asks the system to open it; it never learns
// what the user changed there.
class SystemSettings {
public:
    virtual ~SystemSettings() = default;

    // The link to this app's page; nothing when the platform has no such page.
    [[nodiscard]] virtual std::optional<QUrl> openSettingsUrl() const = 0;
    // Opens the page a link names. Fire and forget.
    virtual void open(const QUrl& url) = 0;

    static SystemSettings& shared();
    // Tests install a double; nullptr brings the desktop page back.
    static void setSharedForTesting(std::shared_ptr<SystemSettings> settings);
};

// A desktop has no settings page for a single app, so the app brings its own: opening
// the link announces `pageRequested`, and the interface shows a small page with the
// app's permissions (SystemSettingsPage.qml). QML reads it as the singleton
// `DesktopSettings`.
class DesktopSystemSettings final : public QObject, public SystemSettings {
    Q_OBJECT
    Q_PROPERTY(bool notificationsAllowed READ notificationsAllowed WRITE setNotificationsAllowed NOTIFY
                   notificationsAllowedChanged)
public:
    static inline const QString settingsScheme = QStringLiteral("app-settings");

    using QObject::QObject;

    // The one desktop page of the process; it lives as long as the process.
    static DesktopSystemSettings& desktop();

    [[nodiscard]] std::optional<QUrl> openSettingsUrl() const override;
    void open(const QUrl& url) override;

    // The notification permission, as the desktop notification centre remembers it.
    // False when no desktop notification centre is in use.
    [[nodiscard]] bool notificationsAllowed() const;
    void setNotificationsAllowed(bool allowed);
    // Re-reads the permission before the page shows it.
    Q_INVOKABLE void refresh();

signals:
    void pageRequested();
    void notificationsAllowedChanged();
};
