/*
 * Remembers the desktop notification permission in a settings file and asks the user one question
 * at a time. A request whose status is already stored is answered from it; otherwise the handler
 * waits in m_waiting, and the first such request posts askOnMain to m_mainContext's thread.
 * askOnMain calls the asker, stores its one answer, and finishAsking passes it to every waiting
 * handler; all handlers run as tasks posted to m_queue. m_mutex guards the asker, the delegate,
 * the waiting list and the asking flag, while the badge number is a separate atomic.
 */
#include "desktopnotificationcenter.h"

#include "settingsfile.h"

#include <QMutexLocker>

namespace {
const QString statusKey = QStringLiteral("notifications/authorizationStatus");

// Provisional and Ephemeral count as allowed, so an answer taken from the store reports true for
// them as well as for Authorized.
bool allowsNotifications(NotificationAuthorizationStatus status)
{
    return status == NotificationAuthorizationStatus::Authorized ||
           status == NotificationAuthorizationStatus::Provisional ||
           status == NotificationAuthorizationStatus::Ephemeral;
}
} // namespace

DesktopNotificationCenter::DesktopNotificationCenter(Asker asker, QString storePath)
    : m_storePath(std::move(storePath))
    , m_asker(std::move(asker))
{}

DesktopNotificationCenter::~DesktopNotificationCenter() = default;

void DesktopNotificationCenter::setAsker(Asker asker)
{
    QMutexLocker lock(&m_mutex);
    m_asker = std::move(asker);
}

void DesktopNotificationCenter::setDelegate(NotificationCenterDelegate* delegate)
{
    QMutexLocker lock(&m_mutex);
    m_delegate = delegate;
}

NotificationCenterDelegate* DesktopNotificationCenter::delegate() const
{
    QMutexLocker lock(&m_mutex);
    return m_delegate;
}

NotificationAuthorizationStatus DesktopNotificationCenter::authorizationStatus() const
{
    QMutexLocker lock(&m_mutex);
    bool ok = false;
    const int raw = SettingsFile::at(m_storePath)->value(statusKey).toInt(&ok);
    // A stored value that is not a number, or lies outside 0 through Ephemeral, reads as
    // NotDetermined, so a damaged store leads to asking again.
    if (!ok || raw < 0 || raw > static_cast<int>(NotificationAuthorizationStatus::Ephemeral))
        return NotificationAuthorizationStatus::NotDetermined;
    return static_cast<NotificationAuthorizationStatus>(raw);
}

void DesktopNotificationCenter::setAuthorizationStatus(NotificationAuthorizationStatus status)
{
    QMutexLocker lock(&m_mutex);
    const auto store = SettingsFile::at(m_storePath);
    store->setValue(statusKey, static_cast<int>(status));
    store->sync();
}

void DesktopNotificationCenter::requestAuthorization(NotificationAuthorizationOptions options,
                                                     AuthorizationHandler handler)
{
    // This is read before m_mutex is taken below, because authorizationStatus locks it itself and
    // QMutex does not nest.
    const NotificationAuthorizationStatus status = authorizationStatus();
    if (status != NotificationAuthorizationStatus::NotDetermined) {
        m_queue.async(
            [handler = std::move(handler), status] { handler(allowsNotifications(status), std::nullopt); });
        return;
    }
    bool askNow = false;
    {
        QMutexLocker lock(&m_mutex);
        m_waiting.append(std::move(handler));
        askNow = !m_asking;
        // With three requests made before the user answers, the first sets m_asking and posts the
        // question, the other two only wait, and all three get the same answer.
        m_asking = true;
    }
    // One question at a time: requests made while it is open get its answer.
    if (askNow)
        QMetaObject::invokeMethod(
            &m_mainContext, [this, options] { askOnMain(options); }, Qt::QueuedConnection);
}

void DesktopNotificationCenter::askOnMain(NotificationAuthorizationOptions options)
{
    Asker asker;
    {
        QMutexLocker lock(&m_mutex);
        asker = m_asker;
    }
    if (!asker) {
        // The status is not written, so it stays NotDetermined and the next request asks again.
        finishAsking(false,
                     PlatformError{QStringLiteral("Notification permission cannot be asked for here.")});
        return;
    }
    // The weak pointer expires when the centre is destroyed, so an answer that comes later is
    // dropped and no member is touched.
    std::weak_ptr<bool> alive = m_alive;
    // This shared flag turns any second call of answer into a no-op, so each question gets one
    // answer.
    auto answered = std::make_shared<bool>(false);
    asker(options, [this, alive, answered](bool allowed) {
        if (alive.expired() || *answered)
            return;
        *answered = true;
        setAuthorizationStatus(allowed ? NotificationAuthorizationStatus::Authorized
                                       : NotificationAuthorizationStatus::Denied);
        finishAsking(allowed, std::nullopt);
    });
}

void DesktopNotificationCenter::finishAsking(bool allowed, std::optional<PlatformError> error)
{
    QList<AuthorizationHandler> waiting;
    {
        QMutexLocker lock(&m_mutex);
        // Taking the list and clearing m_asking under the lock means a request made after this
        // point starts fresh instead of joining a question that is already done.
        waiting.swap(m_waiting);
        m_asking = false;
    }
    for (AuthorizationHandler& handler : waiting)
        m_queue.async([handler = std::move(handler), allowed, error] { handler(allowed, error); });
}

void DesktopNotificationCenter::getNotificationSettings(SettingsHandler handler)
{
    // The status is read when the queued task runs, not when getNotificationSettings is called.
    m_queue.async(
        [this, handler = std::move(handler)] { handler(NotificationSettings{authorizationStatus()}); });
}

int DesktopNotificationCenter::badgeNumber() const
{
    // The badge is an atomic read without m_mutex, and it is kept only in memory, never in the
    // store.
    return m_badgeNumber.load();
}

void DesktopNotificationCenter::setBadgeNumber(int number)
{
    m_badgeNumber.store(number);
}
