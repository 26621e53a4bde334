#pragma once

#include <QString>
#include <QtGlobal>

// The names under which the app keeps its values, and the remote configuration's keys with
// what an absent or unreadable value reads as. Every reader and writer of a value takes
// its key from here. The texts are those of the stored data and of the remote side: a
// changed text loses what users have stored.

// Values in the user defaults.
namespace DefaultsKey {
inline const QString appOpenCount = QStringLiteral("appOpenCount");
inline const QString notNowTapCount = QStringLiteral("notNowTapCount");
inline const QString submitTappedBefore = QStringLiteral("submitTappedBefore");
inline const QString notificationDeniedAlertShowCount = QStringLiteral("notificationDeniedAlertShowCount");
inline const QString isOnboardingComplete = QStringLiteral("isOnboardingComplete");
inline const QString lastVersionPromptedForReview = QStringLiteral("lastVersionPromptedForReviewKey");
inline const QString lastDateReviewPrompted = QStringLiteral("lastDateReviewPromptedKey");
} // namespace DefaultsKey

// Items in the keychain, under the app's keychain service.
namespace KeychainKey {
inline const QString fcmToken = QStringLiteral("FCMToken");
inline const QString userId = QStringLiteral("userID"); // named by the design, never used
inline const QString uniqueDeviceIdentifier = QStringLiteral("uniqueDeviceIdentifier");
} // namespace KeychainKey

// Values of the remote configuration; each is a text on the remote side.
namespace RemoteKey {
inline const QString showMaintenanceMode = QStringLiteral("show_maintenance_mode");
inline const QString filterOptions = QStringLiteral("filter_options");
inline const QString appRatingShowFrequency = QStringLiteral("app_rating_show_frequency");
inline const QString shouldShowAppRatingPopup = QStringLiteral("should_show_app_rating_popup");
inline const QString showCreationIssueView = QStringLiteral("show_creation_issue_view");
} // namespace RemoteKey

// What a remote value reads as when it is absent, empty or unreadable. Boolean switches
// read false; the style list falls back to FilterOption::builtInList().
namespace RemoteDefault {
inline constexpr qint64 appRatingShowFrequency = 20;
} // namespace RemoteDefault
