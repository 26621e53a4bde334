#include "systemsettings.h"

#include "bundleinfo.h"
#include "desktopnotificationcenter.h"
#include "sharedinstance.h"

namespace {

SharedInstance<SystemSettings>& sharedSettings()
{
    // The desktop page outlives every user of the shared instance; the pointer does not own it.
    static SharedInstance<SystemSettings> instance([] {
        return std::shared_ptr<SystemSettings>(&DesktopSystemSettings::desktop(), [](SystemSettings*) {});
    });
    return instance;
}

DesktopNotificationCenter* desktopCenter()
{
    return dynamic_cast<DesktopNotificationCenter*>(NotificationCenter::current());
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

DesktopSystemSettings& DesktopSystemSettings::desktop()
{
    static DesktopSystemSettings* page = new DesktopSystemSettings;
    return *page;
}

std::optional<QUrl> DesktopSystemSettings::openSettingsUrl() const
{
    QUrl url;
    url.setScheme(settingsScheme);
    url.setPath(BundleInfo::bundleIdentifier());
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void DesktopSystemSettings::open(const QUrl& url)
{
    // Only this app's own page can be opened here; any other link is not ours to show.
    if (url.scheme() != settingsScheme)
        return;
    refresh();
    emit pageRequested();
}

bool DesktopSystemSettings::notificationsAllowed() const
{
    const DesktopNotificationCenter* center = desktopCenter();
    return center && center->authorizationStatus() == NotificationAuthorizationStatus::Authorized;
}

void DesktopSystemSettings::setNotificationsAllowed(bool allowed)
{
    DesktopNotificationCenter* center = desktopCenter();
    if (!center || notificationsAllowed() == allowed)
        return;
    center->setAuthorizationStatus(allowed ? NotificationAuthorizationStatus::Authorized
                                           : NotificationAuthorizationStatus::Denied);
    emit notificationsAllowedChanged();
}

void DesktopSystemSettings::refresh()
{
    emit notificationsAllowedChanged();
}
