#pragma once

#include "platform/keychainstore.h"

#include <QString>

#include <optional>

// The device identifier (made once, kept in the keychain) and a fresh message
// identifier for each request. Made for one use and dropped. The keychain is asked
// synchronously: only on the keychain's worker (DeviceIdentity), never on the main thread.
class UUIDHelper {
public:
    UUIDHelper();

    // The stored identifier. A new one is made and stored only when the keychain answers
    // that it has none, or that the value it has is no text. Nothing when the keychain
    // gave no answer about the item (no answer in time, locked, access refused): the
    // stored item is left alone. Nothing too when a new one could not be stored.
    std::optional<QString> deviceIdentifier();
    // The same, with the empty text for nothing (the next call tries again).
    QString getUniqueDeviceIdentifier() { return deviceIdentifier().value_or(QString()); }
    // A new UUID text at every call; nothing is stored.
    static QString generateMessageId();

    // A new random UUID as 36 uppercase characters in groups 8-4-4-4-12.
    static QString newUuidText();

private:
    KeychainStore keychain;
};
