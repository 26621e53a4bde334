/*
 * Decides when to ask for a store review and presents the prompt. The clock, app version and
 * review service can be replaced through Environment. shouldRequestReview needs both a version
 * that has not yet been prompted and a last prompt at least minimumDaysSinceLastReview days ago.
 * requestReview defers the presentation on the main queue. presentReviewPrompt records the version
 * and date only when a prompt was actually requested.
 */
#include "storereviewmanager.h"

#include "appkeys.h"
#include "core/mainqueue.h"
#include "platform/bundleinfo.h"
#include "platform/calendar.h"
#include "platform/storereview.h"
#include "platform/userdefaults.h"

StoreReviewManager::StoreReviewManager()
    : StoreReviewManager(Environment{})
{}

StoreReviewManager::StoreReviewManager(Environment environment)
    : m_environment(std::move(environment))
{}

QDateTime StoreReviewManager::now() const
{
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTime();
}

QString StoreReviewManager::currentAppVersion() const
{
    if (m_environment.appVersion)
        return m_environment.appVersion();
    // Joins the short version and the build number, so "2.1" and "45" give "2.1.45". A new build
    // of the same short version therefore counts as a new version.
    return BundleInfo::shortVersion() + QLatin1Char('.') + BundleInfo::buildNumber();
}

QDateTime StoreReviewManager::lastReviewPromptDate() const
{
    if (const auto stored = UserDefaults::standard().date(DefaultsKey::lastDateReviewPrompted))
        return *stored;
    // With no stored date, this returns a date one day older than the limit that
    // shouldRequestReview computes, so a user never prompted passes the time check.
    return Calendar::adding(now(), -(minimumDaysSinceLastReview + 1));
}

bool StoreReviewManager::shouldRequestReview() const
{
    const QString version = currentAppVersion();
    const auto lastVersion = UserDefaults::standard().string(DefaultsKey::lastVersionPromptedForReview);
    const bool newVersion = !lastVersion || *lastVersion != version;

    const QDateTime lastDate = lastReviewPromptDate();
    const QDateTime limit = Calendar::adding(now(), -minimumDaysSinceLastReview);
    // A request exactly at the limit counts as old enough.
    const bool longEnoughAgo = !(limit < lastDate);
    return newVersion && longEnoughAgo;
}

void StoreReviewManager::requestReview()
{
    // The version is the one of the moment of asking, not of the presentation.
    const QString version = currentAppVersion();
    // The delayed block holds its own copy of the manager and its Environment, so it does not
    // depend on this object still existing.
    const StoreReviewManager copy = *this;
    MainQueue::asyncAfter(m_environment.presentationDelaySeconds,
                          [copy, version] { copy.presentReviewPrompt(version); });
}

void StoreReviewManager::presentReviewPrompt(const QString& appVersion) const
{
    StoreReview& storeReview = m_environment.storeReview ? *m_environment.storeReview : StoreReview::shared();
    // Without a window scene nothing is shown and nothing is recorded, so a later check may ask
    // again.
    if (!storeReview.hasWindowScene())
        return;
    storeReview.requestReview();
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString(appVersion, DefaultsKey::lastVersionPromptedForReview);
    defaults.setDate(now(), DefaultsKey::lastDateReviewPrompted);
}
