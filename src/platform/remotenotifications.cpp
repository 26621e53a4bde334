#include "remotenotifications.h"

#include "settingsfile.h"

#include <QMutexLocker>
#include <QRandomGenerator>

namespace {
const QString deviceTokenKey = QStringLiteral("remoteNotifications/deviceToken");
}

DesktopRemoteNotifications::DesktopRemoteNotifications(QString storePath)
    : m_storePath(std::move(storePath))
{}

void DesktopRemoteNotifications::registerForRemoteNotifications(std::function<void(Outcome)> completion)
{
    // Answered on a later turn of the main loop, as the platform's own registration is.
    QMetaObject::invokeMethod(
        &m_mainContext, [this, completion = std::move(completion)] { completion(deviceToken()); },
        Qt::QueuedConnection);
}

DesktopRemoteNotifications::Outcome DesktopRemoteNotifications::deviceToken()
{
    QMutexLocker lock(&m_mutex);
    const auto store = SettingsFile::at(m_storePath);
    const QByteArray stored = QByteArray::fromHex(store->value(deviceTokenKey).toByteArray());
    if (stored.size() == deviceTokenLength)
        return stored;

    QByteArray token(deviceTokenLength, Qt::Uninitialized);
    QRandomGenerator::system()->generate(token.begin(), token.end());
    store->setValue(deviceTokenKey, QString::fromLatin1(token.toHex()));
    // A token that cannot be kept would change at every launch; report it rather than
    // hand out one the push service would soon forget.
    if (!store->sync())
        return PlatformError{QStringLiteral("The device token could not be stored in %1.").arg(m_storePath)};
    return token;
}
