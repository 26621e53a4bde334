/*
 * Wires the desktop settings page to the app's permission owners. Each permission is an Access
 * pair of functions that look up the notification centre, photo library or tracking authorisation
 * at every call and read or write its state. A PermissionSetting reads through its Access whenever
 * it refreshes and writes only when the state it has just read allows a change. The page refreshes
 * every switch each time its link is opened and marks the lifecycle as covered while it is shown.
 * shared() gives the process-wide page unless a test has replaced it.
 */
#include "systemsettings.h"

#include "applifecycle.h"
#include "bundleinfo.h"
#include "core/sharedinstance.h"
#include "desktopnotificationcenter.h"
#include "photolibrary.h"
#include "trackingauthorization.h"

namespace {

SharedInstance<SystemSettings>& sharedSettings()
{
    // The desktop page outlives every user of the shared instance; the pointer does not own it.
    static SharedInstance<SystemSettings> instance([] {
        // The no-op deleter keeps the shared pointer from deleting the page, which desktop() never
        // frees.
        return std::shared_ptr<SystemSettings>(&DesktopSystemSettings::desktop(), [](SystemSettings*) {});
    });
    return instance;
}

using State = PermissionSetting::State;

// Photos and tracking number their states alike: 0 not determined, 1 restricted, 2 denied,
// 3 authorized; photos add 4, limited.
State numberedState(int status)
{
    // Any other number reads as not determined; for example photos' 4 gives Limited, and an
    // unknown 7 gives NotDetermined.
    switch (status) {
    case 1:
        return State::Restricted;
    case 2:
        return State::Denied;
    case 3:
        return State::Authorized;
    case 4:
        return State::Limited;
    default:
        return State::NotDetermined;
    }
}

PermissionSetting::Access notificationAccess()
{
    const auto center = [] {
        // A centre that is not the desktop one, or none at all, casts to nullptr: it reads as
        // Unavailable, and writes do nothing.
        return dynamic_cast<DesktopNotificationCenter*>(NotificationCenter::current());
    };
    return {.read =
                [center] {
                    const DesktopNotificationCenter* desktop = center();
                    if (!desktop)
                        return State::Unavailable;
                    switch (desktop->authorizationStatus()) {
                    case NotificationAuthorizationStatus::NotDetermined:
                        return State::NotDetermined;
                    case NotificationAuthorizationStatus::Denied:
                        return State::Denied;
                    case NotificationAuthorizationStatus::Authorized:
                    // Provisional and ephemeral grants count as full ones, so the switch shows on
                    // for them.
                    case NotificationAuthorizationStatus::Provisional:
                    case NotificationAuthorizationStatus::Ephemeral:
                        return State::Authorized;
                    }
                    // Reached only for a value outside the listed enumerators.
                    return State::NotDetermined;
                },
            .write =
                [center](bool allowed) {
                    // The switch can only store Authorized or Denied, never a provisional grant.
                    if (DesktopNotificationCenter* desktop = center())
                        desktop->setAuthorizationStatus(allowed ? NotificationAuthorizationStatus::Authorized
                                                                : NotificationAuthorizationStatus::Denied);
                }};
}

PermissionSetting::Access photoAccess()
{
    const auto library = [] {
        return std::dynamic_pointer_cast<DesktopPhotoLibrary>(PhotoLibrary::shared());
    };
    return {.read =
                [library] {
                    const auto desktop = library();
                    if (!desktop)
                        return State::Unavailable;
                    // The cast relies on the photo status using the numbering described above
                    // numberedState.
                    return numberedState(static_cast<int>(desktop->authorizationStatus()));
                },
            .write =
                [library](bool allowed) {
                    if (const auto desktop = library())
                        desktop->setAuthorizationStatus(allowed
                                                            ? PhotoLibrary::AuthorizationStatus::Authorized
                                                            : PhotoLibrary::AuthorizationStatus::Denied);
                }};
}

PermissionSetting::Access trackingAccess()
{
    const auto tracking = [] {
        return std::dynamic_pointer_cast<DesktopTrackingAuthorization>(TrackingAuthorization::shared());
    };
    return {.read =
                [tracking] {
                    const auto desktop = tracking();
                    if (!desktop)
                        return State::Unavailable;
                    // Tracking's status is already an int in that same numbering.
                    return numberedState(desktop->status());
                },
            .write =
                [tracking](bool allowed) {
                    if (const auto desktop = tracking())
                        desktop->setStatus(allowed ? TrackingAuthorization::Authorized
                                                   : TrackingAuthorization::Denied);
                }};
}

} // namespace

SystemSettings& SystemSettings::shared()
{
    return *sharedSettings().get();
}

void SystemSettings::setSharedForTesting(std::shared_ptr<SystemSettings> settings)
{
    sharedSettings().set(std::move(settings));
}

PermissionSetting::PermissionSetting(QString name, Access access, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_access(std::move(access))
{
    // Reads the owner's state at once. m_state starts as Unavailable, so an Access without read,
    // or one that answers Unavailable, leaves it unchanged.
    refresh();
}

void PermissionSetting::setAllowed(bool allowed)
{
    // Reads first so that changeable() judges the owner's current state, not the one seen when the
    // page opened; a restriction added since then blocks the write.
    refresh();
    if (!changeable())
        return;
    m_access.write(allowed);
    // Reads back what the owner actually kept, so a write the owner ignored puts the switch back.
    refresh();
}

void PermissionSetting::refresh()
{
    const State state = m_access.read ? m_access.read() : State::Unavailable;
    // stateChanged is emitted only when the state really changes.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

DesktopSystemSettings::DesktopSystemSettings(
    AppLifecycle& lifecycle, const QList<std::pair<QString, PermissionSetting::Access>>& permissions,
    QObject* parent)
    : QObject(parent)
    , m_lifecycle(lifecycle)
{
    // Each switch is parented to the page, so it is deleted with it, and the list keeps the order
    // given.
    for (const auto& [name, access] : permissions)
        m_permissions.append(new PermissionSetting(name, access, this));
}

DesktopSystemSettings& DesktopSystemSettings::desktop()
{
    // Made on the first call and never deleted, so references to it stay valid for the life of the
    // process.
    static DesktopSystemSettings* page =
        new DesktopSystemSettings(AppLifecycle::shared(), platformPermissions());
    return *page;
}

QList<std::pair<QString, PermissionSetting::Access>> DesktopSystemSettings::platformPermissions()
{
    return {{QStringLiteral("notifications"), notificationAccess()},
            {QStringLiteral("photos"), photoAccess()},
            {QStringLiteral("tracking"), trackingAccess()}};
}

std::optional<QUrl> DesktopSystemSettings::openSettingsUrl() const
{
    QUrl url;
    // The link is the scheme with the bundle id as its path; a link that comes out invalid gives
    // nothing.
    url.setScheme(settingsScheme);
    url.setPath(BundleInfo::bundleIdentifier());
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void DesktopSystemSettings::open(const QUrl& url)
{
    if (url.scheme() != settingsScheme)
        return;
    // Switches are re-read on every open, even when the page is already shown, so they match the
    // owners' current states.
    for (PermissionSetting* permission : m_permissions)
        permission->refresh();
    // A second open neither emits again nor sets the lifecycle a second time.
    if (m_isPresented)
        return;
    m_isPresented = true;
    emit isPresentedChanged();
    // Runs after the signal, so QML already sees the page when the lifecycle moves to the
    // background.
    m_lifecycle.setCoveredBySystem(true);
}

void DesktopSystemSettings::openPage()
{
    if (const std::optional<QUrl> url = openSettingsUrl())
        open(*url);
}

void DesktopSystemSettings::dismiss()
{
    // Dismissing a page that is not shown changes nothing, which keeps the lifecycle calls paired
    // with open().
    if (!m_isPresented)
        return;
    m_isPresented = false;
    emit isPresentedChanged();
    m_lifecycle.setCoveredBySystem(false);
}

QQmlListProperty<PermissionSetting> DesktopSystemSettings::permissionList()
{
    // The list property reads m_permissions in place, owned by this page.
    return {this, &m_permissions};
}

PermissionSetting* DesktopSystemSettings::permission(const QString& name) const
{
    // Searches in order; with two switches of the same name, the first one wins.
    for (PermissionSetting* permission : m_permissions) {
        if (permission->name() == name)
            return permission;
    }
    return nullptr;
}
