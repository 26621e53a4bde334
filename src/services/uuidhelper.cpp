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

std::optional<QString> UUIDHelper::deviceIdentifier()
{
    const KeychainReadResult stored = keychain.get(KeychainKey::uniqueDeviceIdentifier);
    if (stored.isFound())
        return stored.value; // an empty stored text is a value too
    // A keychain that did not answer has said nothing about the item: it may well hold
    // the identifier, which must never be replaced while it can be read.
    if (!stored.isAnswer())
        return std::nullopt;
    const QString fresh = newUuidText();
    if (!keychain.set(fresh, KeychainKey::uniqueDeviceIdentifier).ok)
        return std::nullopt;
    return fresh;
}

QString UUIDHelper::generateMessageId()
{
    return newUuidText();
}
