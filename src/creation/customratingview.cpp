#include "customratingview.h"

#include "platform/analytics.h"
#include "platform/appconfig.h"
#include "platform/urlopener.h"
#include "platform/userdefaults.h"

#include <cmath>
#include <limits>

namespace {

std::optional<StoreReviewManager::Environment>& reviewEnvironment()
{
    static std::optional<StoreReviewManager::Environment> environment;
    return environment;
}

// Whole stars, truncated towards zero; out-of-range values saturate rather than overflow.
qint64 wholeStars(double rating)
{
    if (std::isnan(rating))
        return 0;
    const double truncated = std::trunc(rating);
    if (truncated >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (truncated <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(truncated);
}

} // namespace

CustomRatingView::CustomRatingView(QObject* parent)
    : PresentedOverlay(parent)
    , m_submitTappedBefore(UserDefaults::standard().boolean(submitTappedBeforeKey))
{}

void CustomRatingView::setReviewEnvironmentForTesting(
    std::optional<StoreReviewManager::Environment> environment)
{
    reviewEnvironment() = std::move(environment);
}

void CustomRatingView::setRating(double rating)
{
    if (m_rating == rating)
        return;
    m_rating = rating;
    emit ratingChanged();
}

void CustomRatingView::notNowTapped()
{
    UserDefaults& defaults = UserDefaults::standard();
    const qint64 count = defaults.integer(notNowTapCountKey);
    defaults.setInteger(count == std::numeric_limits<qint64>::max() ? count : count + 1, notNowTapCountKey);
    Analytics::shared().logEvent(QStringLiteral("app_rating_not_now"));
    close();
}

void CustomRatingView::submitTapped()
{
    if (!m_submitTappedBefore) {
        m_submitTappedBefore = true;
        emit submitTappedBeforeChanged();
    }
    UserDefaults::standard().setBool(true, submitTappedBeforeKey);
    Analytics& analytics = Analytics::shared();
    analytics.logEvent(QStringLiteral("app_rating_submit"));
    analytics.logEvent(QStringLiteral("app_rating_") + QString::number(wholeStars(m_rating)));

    StoreReviewManager manager =
        reviewEnvironment() ? StoreReviewManager(*reviewEnvironment()) : StoreReviewManager();
    if (!(m_rating >= 2.0))
        return;
    if (manager.shouldRequestReview()) {
        manager.requestReview();
    } else if (const std::optional<QUrl> url = urlFromString(writeReviewLinkText())) {
        UrlOpener::shared().open(*url);
    } else {
        manager.requestReview();
    }
    close();
}

QString CustomRatingView::writeReviewLinkText()
{
    if (!AppConfig::hasCurrent())
        return {};
    const AppConfig& config = AppConfig::current();
    return QStringLiteral("itms-apps://%1/app/id%2?mt=8&action=write-review")
        .arg(config.storeAppHost, config.ratingStoreId);
}
