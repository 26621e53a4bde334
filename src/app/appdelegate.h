#pragma once

#include "platform/installattribution.h"
#include "platform/notificationcenter.h"
#include "platform/platformerror.h"
#include "platform/pushmessaging.h"
#include "platform/remotenotifications.h"
#include "platform/updateprompt.h"

#include <QByteArray>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class NetworkManager;

// The platform clients the delegate starts at launch. Not owned: they live as long as
// the delegate. Tests pass recording doubles.
struct LaunchServices {
    std::function<void()>
        configurePlatformServices; // the analytics, push-messaging and remote-configuration step
    NotificationCenter& notificationCenter;
    RemoteNotifications& remoteNotifications;
    PushMessaging& messaging;
    InstallAttribution& installAttribution;
    UpdatePrompt& updatePrompt;
};

// What a remote notification handed to the app in the background produced.
enum class BackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };

// The application's delegate: starts the platform services at launch, registers for push
// notifications and keeps the push registration token in the keychain. It is also the
// delegate of the notification centre and of the push-messaging client. Created once on
// the main thread, before any screen, and kept for the life of the process.
class AppDelegate final : public NotificationCenterDelegate, public PushMessagingDelegate {
public:
    // Holding the service client makes it, with its pinned connection, exist from launch on.
    AppDelegate(NetworkManager& networkManager, LaunchServices services);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    [[nodiscard]] NetworkManager& networkManager() const { return m_networkManager; }

    // Starts the platform services in their fixed order; true, always. The launch does not
    // wait for the notification permission.
    bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions = {});
    void didFailToRegisterForRemoteNotificationsWithError(const PlatformError& error);
    // Foreground notifications are neither shown nor sounded and leave the badge alone.
    void
    willPresentNotification(const Notification& notification,
                            std::function<void(NotificationPresentationOptions)> completionHandler) override;
    void didReceivePushToken(const std::optional<QString>& token) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken);
    // Prints the payload, takes the badge from "aps" "badge" when that is an integer, and
    // always reports new data.
    void didReceiveRemoteNotification(const QVariantMap& userInfo,
                                      std::function<void(BackgroundFetchResult)> completionHandler);

    // The permission's answer, on the notification centre's own thread: registration
    // follows on the main thread whatever the answer.
    void handleNotificationAuthorizationResult(bool granted, const std::optional<PlatformError>& error);
    void registerForRemoteNotificationsOnMain();

    // The payload's "aps" "badge" when it is an integer number (never a text or a Boolean).
    static std::optional<int> badgeNumber(const QVariantMap& userInfo);

private:
    NetworkManager& m_networkManager;
    LaunchServices m_services;
    QObject m_mainContext; // what main-thread work of this delegate is posted to
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
