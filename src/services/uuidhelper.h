#pragma once

#include "platform/keychainstore.h"

#include <QString>

// The device identifier (made once, kept in the keychain) and a fresh message
// identifier for each request. Made for one use and dropped.
class UUIDHelper {
public:
    UUIDHelper();

    // The stored identifier; a new one is made and stored when none can be read. When
    // the new one cannot be stored, the empty text (and the next call tries again).
    QString getUniqueDeviceIdentifier();
    // A new UUID text at every call; nothing is stored.
    static QString generateMessageId();

    // A new random UUID as 36 uppercase characters in groups 8-4-4-4-12.
    static QString newUuidText();

private:
    KeychainStore keychain;
};
