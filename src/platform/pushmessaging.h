#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

#include <optional>

// Receives the push-messaging registration token, on the main thread.
class PushMessagingDelegate {
public:
    virtual ~PushMessagingDelegate() = default;
    virtual void didReceivePushToken(const std::optional<QString>& token) = 0;
};

// The push-messaging client: it is handed the device token and answers with a
// registration token for the app's own service.
class PushMessaging {
public:
    virtual ~PushMessaging() = default;

    // Not owned; nullptr clears it.
    virtual void setDelegate(PushMessagingDelegate* delegate) = 0;
    [[nodiscard]] virtual PushMessagingDelegate* delegate() const = 0;

    virtual void setDeviceToken(const QByteArray& deviceToken) = 0;
    [[nodiscard]] virtual QByteArray deviceToken() const = 0;
};

// On a desktop the registration token is derived from the device token, so a device
// token that is stable across launches gives a stable registration token. The client
// may only be used after PlatformServices::configure().
class DesktopPushMessaging final : public PushMessaging {
public:
    // Created on the main thread.
    DesktopPushMessaging();

    void setDelegate(PushMessagingDelegate* delegate) override;
    [[nodiscard]] PushMessagingDelegate* delegate() const override;
    void setDeviceToken(const QByteArray& deviceToken) override;
    [[nodiscard]] QByteArray deviceToken() const override;

    // Base64url (no padding) of HMAC-SHA256 over the device token, keyed with the app's
    // bundle identifier: 43 characters; nothing for an empty device token.
    static std::optional<QString> registrationToken(const QByteArray& deviceToken);

private:
    mutable QMutex m_mutex;
    PushMessagingDelegate* m_delegate = nullptr;
    QByteArray m_deviceToken;
    QObject m_mainContext;
};
