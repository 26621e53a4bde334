#pragma once

#include "platformerror.h"
#include "platformservices.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>

#include <functional>
#include <variant>

// Registration with the platform's push service: it yields this device's token (bytes)
// or an error, always on the main thread.
class RemoteNotifications {
public:
    using Outcome = std::variant<QByteArray, PlatformError>;

    virtual ~RemoteNotifications() = default;
    virtual void registerForRemoteNotifications(std::function<void(Outcome)> completion) = 0;
};

// On a desktop the device token is 32 random bytes made on first registration and kept
// in the platform's own store, so it stays the same from launch to launch.
class DesktopRemoteNotifications final : public RemoteNotifications {
public:
    // Created on the main thread.
    explicit DesktopRemoteNotifications(QString storePath = PlatformServices::storeFilePath());

    void registerForRemoteNotifications(std::function<void(Outcome)> completion) override;

    static constexpr int deviceTokenLength = 32;

private:
    [[nodiscard]] Outcome deviceToken();

    const QString m_storePath;
    QMutex m_mutex;
    QObject m_mainContext;
};
