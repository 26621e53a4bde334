#pragma once

#include "platform/keychainstore.h"

#include <QString>

class UserDefaults;

// The one holder of the keychain store and the user defaults, with the names of the
// values the app keeps there. It caches nothing: every access reads or writes through.
class UserHelper {
public:
    static UserHelper& shared();
    static QString keychainService() { return QStringLiteral("co.brimwell.lumivex"); }

    // The push-messaging registration token; the empty text when none is stored or it
    // cannot be read. Both wait for the keychain: the app reaches the token through
    // DeviceIdentity, which asks on the keychain's worker.
    [[nodiscard]] QString pushToken() const;
    // Stores the token, replacing the one there; a failure is ignored.
    void setPushToken(const QString& token);

    [[nodiscard]] bool isOnboardingComplete() const;
    void setOnboardingComplete(bool complete);

private:
    UserHelper();
    [[nodiscard]] UserDefaults& userDefaults() const;

    mutable KeychainStore keychain;
};
