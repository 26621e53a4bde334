#pragma once

#include "platformerror.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// What a notification may do when it is delivered; values combine as bits.
namespace NotificationOption {
enum : unsigned {
    Badge = 1U << 0,
    Sound = 1U << 1,
    Alert = 1U << 2,
};
} // namespace NotificationOption
using NotificationAuthorizationOptions = unsigned;

// How a notification arriving in the foreground is presented; 0 is not at all.
namespace NotificationPresentation {
enum : unsigned {
    Badge = 1U << 0,
    Sound = 1U << 1,
    Alert = 1U << 2,
    List = 1U << 3,
    Banner = 1U << 4,
};
} // namespace NotificationPresentation
using NotificationPresentationOptions = unsigned;

enum class NotificationAuthorizationStatus {
    NotDetermined = 0,
    Denied = 1,
    Authorized = 2,
    Provisional = 3,
    Ephemeral = 4
};

struct NotificationSettings {
    NotificationAuthorizationStatus authorizationStatus = NotificationAuthorizationStatus::NotDetermined;
};

struct Notification {
    QString identifier;
    QString title;
    QString body;
    QVariantMap userInfo;
};

// Told about notifications that arrive while the app is in the foreground (main thread).
class NotificationCenterDelegate {
public:
    virtual ~NotificationCenterDelegate() = default;
    virtual void
    willPresentNotification(const Notification& notification,
                            std::function<void(NotificationPresentationOptions)> completionHandler) = 0;
};

// The notification centre: permission, its current settings and the app's icon badge.
class NotificationCenter {
public:
    using AuthorizationHandler = std::function<void(bool granted, std::optional<PlatformError> error)>;
    using SettingsHandler = std::function<void(NotificationSettings)>;

    virtual ~NotificationCenter() = default;

    // Not owned; nullptr clears it.
    virtual void setDelegate(NotificationCenterDelegate* delegate) = 0;
    [[nodiscard]] virtual NotificationCenterDelegate* delegate() const = 0;

    // Asks the user once; later requests answer with the remembered choice. The handler
    // runs on the centre's own worker thread, never the main thread.
    virtual void requestAuthorization(NotificationAuthorizationOptions options,
                                      AuthorizationHandler handler) = 0;
    // The handler runs on the centre's own worker thread.
    virtual void getNotificationSettings(SettingsHandler handler) = 0;

    // The number on the app's icon; 0 shows none.
    [[nodiscard]] virtual int badgeNumber() const = 0;
    virtual void setBadgeNumber(int number) = 0;

    // The centre the running app uses (made with the launch services); nullptr before
    // them and in tests that install none.
    static NotificationCenter* current() { return currentSlot().load(); }
    static void setCurrent(NotificationCenter* center) { currentSlot().store(center); }

private:
    static std::atomic<NotificationCenter*>& currentSlot()
    {
        static std::atomic<NotificationCenter*> slot{nullptr};
        return slot;
    }
};
