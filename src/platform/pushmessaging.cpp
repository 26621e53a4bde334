/*
 * Keeps the delegate and device token behind one mutex so that any thread may set or read them.
 * setDeviceToken() derives the registration token outside the lock and posts its delivery to
 * m_mainContext, a member QObject that lives on the main thread where the client is made, so the
 * queued call runs there. The delegate is read when the call runs, not when it was posted.
 */
#include "pushmessaging.h"

#include "bundleinfo.h"
#include "platformservices.h"

#include <QMessageAuthenticationCode>
#include <QMutexLocker>

DesktopPushMessaging::DesktopPushMessaging() = default;

void DesktopPushMessaging::setDelegate(PushMessagingDelegate* delegate)
{
    PlatformServices::requireConfigured("PushMessaging");
    QMutexLocker lock(&m_mutex);
    m_delegate = delegate;
}

PushMessagingDelegate* DesktopPushMessaging::delegate() const
{
    QMutexLocker lock(&m_mutex);
    return m_delegate;
}

void DesktopPushMessaging::setDeviceToken(const QByteArray& deviceToken)
{
    PlatformServices::requireConfigured("PushMessaging");
    {
        QMutexLocker lock(&m_mutex);
        m_deviceToken = deviceToken;
    }
    // Derived outside the lock, because hashing needs no shared state.
    const std::optional<QString> token = registrationToken(deviceToken);
    // The delegate hears of the token on the main thread, whoever set the device token.
    QMetaObject::invokeMethod(
        &m_mainContext,
        [this, token] {
            if (PushMessagingDelegate* receiver = delegate())
                receiver->didReceivePushToken(token);
        },
        Qt::QueuedConnection);
}

QByteArray DesktopPushMessaging::deviceToken() const
{
    QMutexLocker lock(&m_mutex);
    return m_deviceToken;
}

std::optional<QString> DesktopPushMessaging::registrationToken(const QByteArray& deviceToken)
{
    if (deviceToken.isEmpty())
        return std::nullopt;
    // HMAC-SHA256 keyed with the bundle identifier, so the same device token gives different
    // tokens in different apps.
    const QByteArray mac = QMessageAuthenticationCode::hash(
        deviceToken, BundleInfo::bundleIdentifier().toUtf8(), QCryptographicHash::Sha256);
    // The 32-byte MAC gives 43 base64url characters once padding is dropped.
    return QString::fromLatin1(mac.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
