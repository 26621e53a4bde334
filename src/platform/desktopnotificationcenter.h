#pragma once

#include "notificationcenter.h"
#include "platformqueue.h"
#include "platformservices.h"

#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>

// The notification centre on a desktop. The permission is asked once through an asker
// (the app shows a dialog) and remembered in the platform's own store, so a second
// launch does not ask again. Answers come on the centre's own worker thread.
class DesktopNotificationCenter final : public NotificationCenter {
public:
    // Called on the main thread to ask the user; `answer` must be called once, on the
    // main thread, with the user's choice.
    using Asker = std::function<void(NotificationAuthorizationOptions options,
                                     std::function<void(bool allowed)> answer)>;

    // Created on the main thread. Without an asker nobody can be asked: a request then
    // fails with an error and the permission stays not determined.
    explicit DesktopNotificationCenter(Asker asker = {},
                                       QString storePath = PlatformServices::storeFilePath());
    ~DesktopNotificationCenter() override;

    void setAsker(Asker asker);

    void setDelegate(NotificationCenterDelegate* delegate) override;
    [[nodiscard]] NotificationCenterDelegate* delegate() const override;
    void requestAuthorization(NotificationAuthorizationOptions options,
                              AuthorizationHandler handler) override;
    void getNotificationSettings(SettingsHandler handler) override;
    [[nodiscard]] int badgeNumber() const override;
    void setBadgeNumber(int number) override;

    // The remembered permission; the app's settings page changes it here.
    [[nodiscard]] NotificationAuthorizationStatus authorizationStatus() const;
    void setAuthorizationStatus(NotificationAuthorizationStatus status);

private:
    void askOnMain(NotificationAuthorizationOptions options);
    void finishAsking(bool allowed, std::optional<PlatformError> error);

    const QString m_storePath;
    mutable QMutex m_mutex;
    Asker m_asker;
    NotificationCenterDelegate* m_delegate = nullptr;
    std::atomic<int> m_badgeNumber{0};
    QList<AuthorizationHandler> m_waiting; // requests answered by the question being asked
    bool m_asking = false;
    QObject m_mainContext;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    PlatformQueue m_queue{QStringLiteral("notification-center")};
};
