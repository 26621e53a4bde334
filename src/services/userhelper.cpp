/*
 * Reads and writes the push token through a keychain store opened under the app's service name,
 * and the onboarding flag through the standard user defaults; the one shared instance keeps no
 * copies between calls.
 */
#include "userhelper.h"

#include "appkeys.h"
#include "platform/userdefaults.h"

UserHelper& UserHelper::shared()
{
    // Built on the first call only, and that initialisation is thread-safe under C++11
    // static-local rules.
    static UserHelper helper;
    return helper;
}

UserHelper::UserHelper()
    : keychain(keychainService())
{}

// Looked up at each use so that a replaced standard store (tests) is honoured.
UserDefaults& UserHelper::userDefaults() const
{
    return UserDefaults::standard();
}

QString UserHelper::pushToken() const
{
    const KeychainReadResult stored = keychain.get(KeychainKey::fcmToken);
    return stored.isFound() ? stored.value : QString();
}

void UserHelper::setPushToken(const QString& token)
{
    (void)keychain.set(token, KeychainKey::fcmToken);
}

bool UserHelper::isOnboardingComplete() const
{
    return userDefaults().boolean(DefaultsKey::isOnboardingComplete);
}

void UserHelper::setOnboardingComplete(bool complete)
{
    userDefaults().setBool(complete, DefaultsKey::isOnboardingComplete);
}
