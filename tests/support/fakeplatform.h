#pragma once

// Recording doubles of the platform clients the app delegate starts. Each writes what it
// was asked into one shared CallLog, so a test sees the order across clients.

#include "platform/installattribution.h"
#include "platform/notificationcenter.h"
#include "platform/platformqueue.h"
#include "platform/pushmessaging.h"
#include "platform/remotenotifications.h"
#include "platform/updateprompt.h"

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <memory>
#include <optional>

// Calls in the order they were made, from any thread.
class CallLog {
public:
    void add(const QString& call);
    [[nodiscard]] QStringList calls() const;
    [[nodiscard]] int count(const QString& call) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QStringList m_calls;
};

// Keeps authorisation requests until the test answers them; answers arrive on a worker
// thread of the double's own, as the real centre's do.
class RecordingNotificationCenter final : public NotificationCenter {
public:
    explicit RecordingNotificationCenter(CallLog& log)
        : m_log(log)
    {}

    void setDelegate(NotificationCenterDelegate* delegate) override;
    [[nodiscard]] NotificationCenterDelegate* delegate() const override { return m_delegate; }
    void requestAuthorization(NotificationAuthorizationOptions options,
                              AuthorizationHandler handler) override;
    void getNotificationSettings(SettingsHandler handler) override;
    [[nodiscard]] int badgeNumber() const override { return m_badge; }
    void setBadgeNumber(int number) override;

    // Answers every waiting request on the worker thread.
    void answer(bool granted, std::optional<PlatformError> error = std::nullopt);
    [[nodiscard]] QThread* answerThread() const { return m_answerThread; }

    NotificationSettings settings;

private:
    CallLog& m_log;
    NotificationCenterDelegate* m_delegate = nullptr;
    int m_badge = -1;
    QList<AuthorizationHandler> m_waiting;
    std::atomic<QThread*> m_answerThread{nullptr};
    PlatformQueue m_queue{QStringLiteral("test-notification-center")};
};

// Answers each registration at once with `outcome`, recording the thread it was asked on.
class RecordingRemoteNotifications final : public RemoteNotifications {
public:
    explicit RecordingRemoteNotifications(CallLog& log)
        : m_log(log)
    {}
    void registerForRemoteNotifications(std::function<void(Outcome)> completion) override;

    Outcome outcome = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    std::atomic<QThread*> registeredOn{nullptr};

private:
    CallLog& m_log;
};

class RecordingPushMessaging final : public PushMessaging {
public:
    explicit RecordingPushMessaging(CallLog& log)
        : m_log(log)
    {}
    void setDelegate(PushMessagingDelegate* delegate) override;
    [[nodiscard]] PushMessagingDelegate* delegate() const override { return m_delegate; }
    void setDeviceToken(const QByteArray& deviceToken) override;
    [[nodiscard]] QByteArray deviceToken() const override { return m_deviceToken; }

private:
    CallLog& m_log;
    PushMessagingDelegate* m_delegate = nullptr;
    QByteArray m_deviceToken;
};

class RecordingInstallAttribution final : public InstallAttribution {
public:
    explicit RecordingInstallAttribution(CallLog& log)
        : m_log(log)
    {}
    void start(const AttributionConfig& config) override;

private:
    CallLog& m_log;
};

class RecordingUpdatePrompt final : public UpdatePrompt {
public:
    explicit RecordingUpdatePrompt(CallLog& log)
        : m_log(log)
    {}
    void start(CheckMode mode) override;

private:
    CallLog& m_log;
};

// Keeps the alerts it was given; the test chooses a button for the last one.
class RecordingUpdateAlertPresenter final : public UpdateAlertPresenter {
public:
    void present(const UpdateAlert& alert, std::function<void(UpdateAlertChoice)> choose) override;
    void choose(UpdateAlertChoice choice);

    QList<UpdateAlert> alerts;

private:
    std::function<void(UpdateAlertChoice)> m_choose;
};

class NetworkManager;
// The delegate only holds the generation-service client, and these tests never reach
// it: a reference to stand in for the shared one, never to be used.
NetworkManager& unreachableNetworkManager();
