/*
 * Test doubles for the platform clients. Each double writes the calls it receives into one
 * mutex-guarded CallLog that all the doubles share. The notification centre keeps authorisation
 * handlers until the test calls answer(), then runs each one on its own PlatformQueue.
 * Remote-notification registration completes at once, on the caller's thread, with the current
 * `outcome`. The update-alert presenter keeps every alert but only the newest button callback.
 * unreachableNetworkManager hands out one process-wide client that is never freed.
 */
#include "fakeplatform.h"

#include "services/networkmanager.h"
#include "testsupport.h"

#include <QMutexLocker>

#include <cstddef>

void CallLog::add(const QString& call)
{
    // Every method takes the same mutex, so handlers on worker threads and the test thread can log
    // at the same time, and calls() returns a snapshot.
    QMutexLocker lock(&m_mutex);
    m_calls.append(call);
}

QStringList CallLog::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

int CallLog::count(const QString& call) const
{
    QMutexLocker lock(&m_mutex);
    // Counts exact whole-string matches only; the cast narrows QList's qsizetype count.
    return static_cast<int>(m_calls.count(call));
}

void CallLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
}

void RecordingNotificationCenter::setDelegate(NotificationCenterDelegate* delegate)
{
    // A null delegate is logged under a different name, so a test can tell teardown from setup.
    m_log.add(delegate ? QStringLiteral("notificationCenter.setDelegate")
                       : QStringLiteral("notificationCenter.clearDelegate"));
    m_delegate = delegate;
}

void RecordingNotificationCenter::requestAuthorization(NotificationAuthorizationOptions options,
                                                       AuthorizationHandler handler)
{
    m_log.add(QStringLiteral("notificationCenter.requestAuthorization(%1)").arg(options));
    // Nothing is answered here; the handler waits in m_waiting until answer().
    m_waiting.append(std::move(handler));
}

void RecordingNotificationCenter::getNotificationSettings(SettingsHandler handler)
{
    // Settings are copied when the call is made, so later edits to `settings` reach only later
    // calls; nothing is logged.
    m_queue.async([handler = std::move(handler), settings = settings] { handler(settings); });
}

void RecordingNotificationCenter::setBadgeNumber(int number)
{
    m_log.add(QStringLiteral("notificationCenter.setBadgeNumber(%1)").arg(number));
    // m_badge starts at -1, so badgeNumber() shows whether this was ever called with a
    // non-negative number.
    m_badge = number;
}

void RecordingNotificationCenter::answer(bool granted, std::optional<PlatformError> error)
{
    // Taking the list out first answers each waiting request exactly once; a second answer() with
    // nothing pending does nothing.
    const QList<AuthorizationHandler> waiting = std::exchange(m_waiting, {});
    for (const AuthorizationHandler& handler : waiting)
        m_queue.async([this, handler, granted, error] {
            // Stored before the handler runs, so a test can check which thread the answer came on.
            m_answerThread = QThread::currentThread();
            handler(granted, error);
        });
}

void RecordingRemoteNotifications::registerForRemoteNotifications(std::function<void(Outcome)> completion)
{
    m_log.add(QStringLiteral("remoteNotifications.register"));
    // Completes synchronously on the calling thread, so the caller sees `outcome` before this
    // returns.
    registeredOn = QThread::currentThread();
    completion(outcome);
}

void RecordingPushMessaging::setDelegate(PushMessagingDelegate* delegate)
{
    m_log.add(delegate ? QStringLiteral("messaging.setDelegate") : QStringLiteral("messaging.clearDelegate"));
    m_delegate = delegate;
}

void RecordingPushMessaging::setDeviceToken(const QByteArray& deviceToken)
{
    // Logged as hex text so a test can compare the token as a plain string.
    m_log.add(QStringLiteral("messaging.setDeviceToken(%1)").arg(QString::fromLatin1(deviceToken.toHex())));
    m_deviceToken = deviceToken;
}

void RecordingInstallAttribution::start(const AttributionConfig& config)
{
    m_log.add(QStringLiteral("installAttribution.start(%1, %2)").arg(config.appToken, config.environment));
}

void RecordingUpdatePrompt::start(CheckMode mode)
{
    m_log.add(mode == CheckMode::OnActivation ? QStringLiteral("updatePrompt.start(onActivation)")
                                              : QStringLiteral("updatePrompt.start(onDemand)"));
}

void RecordingUpdateAlertPresenter::present(const UpdateAlert& alert,
                                            std::function<void(UpdateAlertChoice)> choose)
{
    // Each alert is kept, but a new present replaces any button callback still pending.
    alerts.append(alert);
    m_choose = std::move(choose);
}

void RecordingUpdateAlertPresenter::choose(UpdateAlertChoice choice)
{
    // Clearing the callback first makes a second choose, without a new present, a no-op.
    if (auto chosen = std::exchange(m_choose, {}))
        chosen(choice);
}

NetworkManager& unreachableNetworkManager()
{
    // A real client pointed at a closed port; the delegate only keeps the reference. It
    // lives until the process ends, like the shared one.
    static NetworkManager* manager = new NetworkManager(TestConfig::make());
    return *manager;
}
