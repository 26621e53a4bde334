#include "uuidhelper.h"

#include "appkeys.h"
#include "userhelper.h"

#include <QUuid>

UUIDHelper::UUIDHelper()
    : keychain(UserHelper::keychainService())
{}

QString UUIDHelper::newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString UUIDHelper::getUniqueDeviceIdentifier()
{
    const KeychainReadResult stored = keychain.get(KeychainKey::uniqueDeviceIdentifier);
    if (stored.isFound())
        return stored.value; // an empty stored text is a value too
    const QString fresh = newUuidText();
    if (!keychain.set(fresh, KeychainKey::uniqueDeviceIdentifier).ok)
        return QString();
    return fresh;
}

QString UUIDHelper::generateMessageId()
{
    return newUuidText();
}
