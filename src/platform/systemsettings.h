#pragma once

#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AppLifecycle;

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

// One permission on the settings page: where it stands, and the switch that changes it.
// The state is read from the permission's owner (the notification centre, the photo
// library, tracking authorisation) each time the page is opened, never kept here.
class PermissionSetting : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings page makes one for each permission.")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool allowed READ allowed NOTIFY stateChanged)
    Q_PROPERTY(bool changeable READ changeable NOTIFY stateChanged)

public:
    // What the user has decided, in the words common to every permission: not asked yet,
    // refused, granted, granted for a part only (photos), or barred by the device's
    // management, which the user cannot change. Unavailable: the platform has no such
    // permission to change here.
    enum class State { NotDetermined, Denied, Authorized, Limited, Restricted, Unavailable };
    Q_ENUM(State)

    // How the page reaches the permission's owner: `read` gives the current state; `write`
    // remembers the user's choice (true: authorized, false: denied).
    struct Access {
        std::function<State()> read;
        std::function<void(bool allowed)> write;
    };

    PermissionSetting(QString name, Access access, QObject* parent = nullptr);

    // "notifications", "photos" or "tracking".
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] State state() const { return m_state; }
    // The switch: on only when the permission is granted in full.
    [[nodiscard]] bool allowed() const { return m_state == State::Authorized; }
    [[nodiscard]] bool changeable() const
    {
        return m_state != State::Restricted && m_state != State::Unavailable;
    }

    // The user turned the switch: on grants the permission, off refuses it, whatever it
    // was before (not asked yet included). Ignored where the user cannot change it.
    Q_INVOKABLE void setAllowed(bool allowed);
    // Reads the state again from the permission's owner.
    void refresh();

signals:
    void stateChanged();

private:
    QString m_name;
    Access m_access;
    State m_state = State::Unavailable;
};

// A desktop has no settings page for a single app, so the platform brings its own
// (SystemSettingsPage.qml): opening the link presents it over the app's window with a
// switch for each permission the app asks for. While it is shown the app is in the
// background, as it is on a phone while the user is in the system settings; closing it
// is the app's return to the foreground, so the app meets the changed permissions the
// way it meets them there. QML reads it as the singleton `DesktopSettings`.
class DesktopSystemSettings final : public QObject, public SystemSettings {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(QQmlListProperty<PermissionSetting> permissions READ permissionList CONSTANT)

public:
    static inline const QString settingsScheme = QStringLiteral("app-settings");

    // The page over `lifecycle`, with one switch for each of `permissions` (name, access),
    // in that order.
    DesktopSystemSettings(AppLifecycle& lifecycle,
                          const QList<std::pair<QString, PermissionSetting::Access>>& permissions,
                          QObject* parent = nullptr);

    // The one desktop page of the process, over the shared lifecycle and
    // platformPermissions(); it lives as long as the process.
    static DesktopSystemSettings& desktop();
    // Notifications, photos and tracking, as the platform's own desktop objects keep them
    // (the current notification centre, the shared photo library and tracking
    // authorisation, looked up at every use).
    static QList<std::pair<QString, PermissionSetting::Access>> platformPermissions();

    [[nodiscard]] std::optional<QUrl> openSettingsUrl() const override;
    // Presents the page for this app's own link; any other link is not ours to show.
    void open(const QUrl& url) override;
    // Presents the page, as the desktop's shortcut to it does.
    Q_INVOKABLE void openPage();
    // The user is done with the page: the app returns to the foreground.
    Q_INVOKABLE void dismiss();

    [[nodiscard]] bool isPresented() const { return m_isPresented; }
    [[nodiscard]] QList<PermissionSetting*> permissions() const { return m_permissions; }
    [[nodiscard]] QQmlListProperty<PermissionSetting> permissionList();
    // The switch of the permission named `name`; nullptr when there is none.
    [[nodiscard]] PermissionSetting* permission(const QString& name) const;

signals:
    void isPresentedChanged();

private:
    AppLifecycle& m_lifecycle;
    QList<PermissionSetting*> m_permissions;
    bool m_isPresented = false;
};
