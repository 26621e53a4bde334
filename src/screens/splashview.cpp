/*
 * Drives the window's root route from two flags, isActive and showMaintenanceView. routedContent()
 * maps the flags to a route. Flag changes made inside decide() are gathered and published as one
 * route change, with separate insertion and removal animation flags. At launch, onLaunchAppear
 * fetches the remote configuration and then applyLaunchConfig chooses between the maintenance
 * notice and the app. Each return to the foreground fetches again and runs reapplyLaunchConfig.
 */
#include "splashview.h"

#include "core/saturating.h"
#include "platform/console.h"
#include "platform/notificationcenter.h"
#include "platform/trackingauthorization.h"
#include "services/appkeys.h"
#include "services/remoteconfigmanager.h"
#include "services/userhelper.h"

#include <QPointer>

SplashServices SplashServices::live()
{
    SplashServices services;
    services.fetchConfig = [](std::function<void(bool)> completion) {
        RemoteConfigManager::shared().fetchConfig(std::move(completion));
    };
    services.remoteFlag = [](const QString& key) {
        // Reads the key's value from the shared remote configuration as a bool.
        return RemoteConfigManager::shared().remoteConfig.value(key).boolValue();
    };
    services.requestTrackingAuthorization = [](std::function<void(int)> handler) {
        TrackingAuthorization::shared()->requestTrackingAuthorization(std::move(handler));
    };
    services.setBadgeNumber = [](int number) {
        // With no current notification centre, the badge is left as it is.
        if (NotificationCenter* center = NotificationCenter::current())
            center->setBadgeNumber(number);
    };
    services.isOnboardingComplete = [] { return UserHelper::shared().isOnboardingComplete(); };
    services.records = ScreenRecords::live();
    return services;
}

SplashView::SplashView(SplashServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{}

// isActive is checked first, so when both flags are set the app wins over the maintenance notice.
// The onboarding store is read on every call.
QString SplashView::routedContent() const
{
    if (m_isActive)
        return m_services.isOnboardingComplete() ? QStringLiteral("content") : QStringLiteral("onboarding");
    if (m_showMaintenanceView)
        return QStringLiteral("maintenance");
    return QStringLiteral("logo");
}

// One signal covers the route and both animation flags, so QML reads all three together.
void SplashView::publishRoute(const QString& route, bool insertionAnimated, bool removalAnimated)
{
    m_route = route;
    m_routeChangeAnimated = insertionAnimated;
    m_routeRemovalAnimated = removalAnimated;
    emit routeChanged();
}

// Outside a decision, a changed route is published at once, with the same animation for insertion
// and removal. Inside one, removal takes the animation of the first change that moves the pending
// route, and insertion takes that of the last. In reapplyLaunchConfig, going from "content" to
// maintenance passes through "logo" (removal false) and then reaches "maintenance" (insertion
// true).
void SplashView::updateRoute(bool animated)
{
    const QString next = routedContent();
    if (!m_deciding) {
        if (next != m_route)
            publishRoute(next, animated, animated);
        return;
    }
    // Checks the optional's presence, not its value, so a first change that is not animated still
    // fixes removal to false.
    if (next == m_pendingRoute)
        return;
    if (!m_pendingRemovalAnimated)
        m_pendingRemovalAnimated = animated;
    m_pendingRoute = next;
    m_pendingInsertionAnimated = animated;
}

// The pending route starts at the current one. If the changes end on the route they began from,
// nothing is published.
void SplashView::decide(const std::function<void()>& changes)
{
    m_deciding = true;
    m_pendingRoute = m_route;
    m_pendingRemovalAnimated.reset();
    m_pendingInsertionAnimated = false;
    changes();
    m_deciding = false;
    if (m_pendingRoute != m_route)
        publishRoute(m_pendingRoute, m_pendingInsertionAnimated, m_pendingRemovalAnimated.value_or(false));
}

// The flag's own signal is sent before the route is worked out.
void SplashView::setIsActive(bool value, bool animated)
{
    if (m_isActive == value)
        return;
    m_isActive = value;
    emit isActiveChanged();
    updateRoute(animated);
}

void SplashView::setShowMaintenanceView(bool value, bool animated)
{
    if (m_showMaintenanceView == value)
        return;
    m_showMaintenanceView = value;
    emit showMaintenanceViewChanged();
    updateRoute(animated);
}

bool SplashView::maintenanceFlag() const
{
    return m_services.remoteFlag(RemoteKey::showMaintenanceMode);
}

void SplashView::onLaunchAppear()
{
    // QPointer lets the completion skip the work when the view has been destroyed before the fetch
    // ends. The success flag is not read, so the flags are applied from whatever configuration is
    // present.
    QPointer<SplashView> self(this);
    m_services.fetchConfig([self](bool) {
        if (self)
            self->applyLaunchConfig();
    });
    // A static function is passed, so the handler needs no object when it runs on another thread.
    m_services.requestTrackingAuthorization(&SplashView::printTrackingAuthorizationStatus);
    UserDefaults& defaults = m_services.records.defaults();
    // The stored launch count goes up through saturatingIncrement on each launch appearance.
    defaults.setInteger(saturatingIncrement(defaults.integer(DefaultsKey::appOpenCount)),
                        DefaultsKey::appOpenCount);
}

void SplashView::applyLaunchConfig()
{
    // On the logo, the maintenance notice appears without animation. Otherwise the app comes in
    // animated, with the logo removed animated as well.
    decide([this] {
        if (maintenanceFlag()) {
            setShowMaintenanceView(true, false);
            m_services.records.analytics().logEvent(QStringLiteral("maintenance_screen_shown"));
            return;
        }
        setIsActive(true, true);
    });
}

void SplashView::onDidBecomeActive()
{
    // Each activation clears the app badge and asks for tracking authorisation again.
    m_services.setBadgeNumber(0);
    m_services.requestTrackingAuthorization(&SplashView::printTrackingAuthorizationStatus);
}

void SplashView::onWillEnterForeground()
{
    QPointer<SplashView> self(this);
    m_services.fetchConfig([self](bool) {
        if (self)
            self->reapplyLaunchConfig();
    });
}

void SplashView::reapplyLaunchConfig()
{
    // Leaving the app for the notice (or back) removes the old screen at once and brings
    // the new one in over a second; the logo never shows in between.
    decide([this] {
        if (maintenanceFlag()) {
            setIsActive(false, false);
            m_services.records.analytics().logEvent(QStringLiteral("maintenance_screen_shown"));
            setShowMaintenanceView(true, true);
            return;
        }
        // When the app is already showing and maintenance is off, both setters return early and no
        // route is published.
        setShowMaintenanceView(false, false);
        setIsActive(true, true);
    });
}

QString SplashView::trackingStatusLine(int status)
{
    // Statuses 0 to 3 get their own line, and any other value prints as unknown.
    switch (status) {
    case 0:
        return QStringLiteral("ATTStatus: not determined");
    case 1:
        return QStringLiteral("ATTStatus: restricted");
    case 2:
        return QStringLiteral("ATTStatus: denied");
    case 3:
        return QStringLiteral("ATTStatus: authorized");
    default:
        return QStringLiteral("ATTStatus: unknown");
    }
}

void SplashView::printTrackingAuthorizationStatus(int status)
{
    Console::print(trackingStatusLine(status));
}
