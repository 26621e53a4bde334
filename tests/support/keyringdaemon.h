#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

// The process of the Secret Service on the session bus (gnome-keyring-daemon in a session
// of tools/with-keyring.sh), to stop and continue it; 0 when there is none. Link Qt6::DBus.
inline uint keyringProcess()
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"))
        << QStringLiteral("org.freedesktop.secrets"));
    return pid.isValid() ? pid.value() : 0;
}
