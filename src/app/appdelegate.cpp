/*
 * Starts the platform clients at launch and acts as delegate for the notification centre and the
 * push-messaging client. Launch runs in a fixed order: configure the platform services, take both
 * delegate roles, clear the badge, ask for notification permission, then start attribution and the
 * update check. Whatever the permission answer, registration is posted to the main thread, and its
 * token goes to the messaging client. Every asynchronous callback holds a weak copy of m_alive, so
 * an answer arriving after the delegate is gone is dropped.
 */
#include "appdelegate.h"

#include "core/appconfig.h"
#include "platform/console.h"
#include "services/deviceidentity.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

AppDelegate::AppDelegate(NetworkManager& networkManager, LaunchServices services)
    : m_networkManager(networkManager)
    , m_services(std::move(services))
{}

AppDelegate::~AppDelegate()
{
    // A role is released only while this object still holds it, so a delegate installed later by
    // other code stays in place.
    if (m_services.notificationCenter.delegate() == this)
        m_services.notificationCenter.setDelegate(nullptr);
    if (m_services.messaging.delegate() == this)
        m_services.messaging.setDelegate(nullptr);
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap& /*launchOptions*/)
{
    // None of the analytics, push-messaging and remote-configuration clients may be used
    // before this step.
    if (m_services.configurePlatformServices)
        m_services.configurePlatformServices();

    // The delegate roles are taken only after configurePlatformServices has run, since the clients
    // may not be used before that step.
    m_services.notificationCenter.setDelegate(this);
    m_services.messaging.setDelegate(this);
    m_services.notificationCenter.setBadgeNumber(0);

    // m_alive dies with this object, so expired() tells a late callback that this is gone and must
    // not be touched.
    std::weak_ptr<bool> alive = m_alive;
    m_services.notificationCenter.requestAuthorization(
        NotificationOption::Alert | NotificationOption::Badge | NotificationOption::Sound,
        [this, alive](bool granted, std::optional<PlatformError> error) {
            if (!alive.expired())
                handleNotificationAuthorizationResult(granted, error);
        });

    m_services.installAttribution.start(AttributionConfig{AppConfig::current().attributionAppToken,
                                                          AttributionConfig::productionEnvironment()});

    m_services.updatePrompt.start(UpdatePrompt::CheckMode::OnActivation);
    return true;
}

void AppDelegate::handleNotificationAuthorizationResult(bool /*granted*/,
                                                        const std::optional<PlatformError>& error)
{
    // An error is only logged; the queued call still runs, on the thread m_mainContext belongs to,
    // the main thread the delegate is created on.
    if (error)
        Console::print(QStringLiteral("Error requesting notification authorization: ") +
                       error->localizedDescription);
    // A user who said no still gets a registration: the push token also identifies the
    // device to the service.
    QMetaObject::invokeMethod(
        &m_mainContext, [this] { registerForRemoteNotificationsOnMain(); }, Qt::QueuedConnection);
}

void AppDelegate::registerForRemoteNotificationsOnMain()
{
    std::weak_ptr<bool> alive = m_alive;
    m_services.remoteNotifications.registerForRemoteNotifications(
        [this, alive](RemoteNotifications::Outcome outcome) {
            // An outcome delivered after the delegate is destroyed is dropped: no token is passed
            // on and no failure is printed.
            if (alive.expired())
                return;
            // The outcome holds either the token bytes or a PlatformError, so std::get in the
            // other branch always finds the error.
            if (const auto* token = std::get_if<QByteArray>(&outcome))
                didRegisterForRemoteNotificationsWithDeviceToken(*token);
            else
                didFailToRegisterForRemoteNotificationsWithError(std::get<PlatformError>(outcome));
        });
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken)
{
    m_services.messaging.setDeviceToken(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const PlatformError& error)
{
    Console::print(QStringLiteral("Failed to register for remote notifications: ") +
                   error.localizedDescription);
}

void AppDelegate::willPresentNotification(
    const Notification& /*notification*/,
    std::function<void(NotificationPresentationOptions)> completionHandler)
{
    // Empty presentation options: no banner, no sound and no badge change while the app is in
    // front.
    completionHandler(NotificationPresentationOptions{0});
}

void AppDelegate::didReceivePushToken(const std::optional<QString>& token)
{
    // An absent token is neither printed nor stored.
    if (!token)
        return;
    Console::print(QStringLiteral("FCM Token: ") + *token);
    // Stored by the keychain's worker; a failed write keeps the previous token, and the
    // next token delivery tries again.
    DeviceIdentity::shared().storePushToken(*token);
}

void AppDelegate::didReceiveRemoteNotification(const QVariantMap& userInfo,
                                               std::function<void(BackgroundFetchResult)> completionHandler)
{
    Console::print(QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(userInfo)).toJson(QJsonDocument::Compact)));
    if (const std::optional<int> badge = badgeNumber(userInfo))
        m_services.notificationCenter.setBadgeNumber(*badge);
    // NewData is reported even when the payload carried no usable badge.
    completionHandler(BackgroundFetchResult::NewData);
}

std::optional<int> AppDelegate::badgeNumber(const QVariantMap& userInfo)
{
    // "aps" may arrive as a map or a hash; any other value, or no "aps" at all, gives no badge.
    const QVariant aps = userInfo.value(QStringLiteral("aps"));
    QVariant badge;
    if (aps.typeId() == QMetaType::QVariantMap)
        badge = aps.toMap().value(QStringLiteral("badge"));
    else if (aps.typeId() == QMetaType::QVariantHash)
        badge = aps.toHash().value(QStringLiteral("badge"));
    else
        return std::nullopt;

    // Bounds widened to 64 bits so that values outside int can be compared without wrapping.
    constexpr auto lowest = static_cast<qint64>(std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<qint64>(std::numeric_limits<int>::max());
    switch (badge.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        // For example 5 gives 5, while a LongLong of 2147483648 is above highest and gives
        // nothing.
        const qint64 value = badge.toLongLong();
        if (value < lowest || value > highest)
            return std::nullopt;
        return static_cast<int>(value);
    }
    case QMetaType::ULongLong: {
        // Unsigned, so only the upper bound can be crossed; 4294967296 gives nothing.
        const qulonglong value = badge.toULongLong();
        if (value > static_cast<qulonglong>(highest))
            return std::nullopt;
        return static_cast<int>(value);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // JSON numbers arrive as doubles; only whole ones are integers.
        const double value = badge.toDouble();
        // Finite, whole and within int: 3.0 gives 3, while 3.5, NaN, infinity and 3e9 give
        // nothing.
        if (!std::isfinite(value) || std::trunc(value) != value || value < static_cast<double>(lowest) ||
            value > static_cast<double>(highest))
            return std::nullopt;
        return static_cast<int>(value);
    }
    default:
        return std::nullopt; // texts ("3"), Booleans, lists, maps
    }
}
