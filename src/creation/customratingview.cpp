/*
 * Keeps the rating card's state and handles its two buttons through the services it is given: taps
 * go to the records' defaults and analytics, and a submit of two stars or more goes to a store
 * review pacing made for that submit.
 */
#include "customratingview.h"

#include "core/appconfig.h"
#include "core/saturating.h"
#include "platform/urlopener.h"
#include "services/appkeys.h"

#include <cmath>
#include <limits>

namespace {

// Whole stars, truncated towards zero; out-of-range values saturate rather than overflow.
qint64 wholeStars(double rating)
{
    if (std::isnan(rating))
        return 0;
    const double truncated = std::trunc(rating);
    // 9.2233720368547758e18 is 2^63, the first whole double past qint64's range; casting it or
    // anything beyond would be undefined, so those saturate. For 4.7 the result is 4.
    if (truncated >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (truncated <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(truncated);
}

} // namespace

CustomRatingServices CustomRatingServices::live()
{
    return {
        .records = ScreenRecords::live(),
        .openUrl = [](const QUrl& url) { UrlOpener::shared().open(url); },
        .review = {},
        .writeReviewLink = CustomRatingView::writeReviewLinkText(),
    };
}

CustomRatingView::CustomRatingView(CustomRatingServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_submitTappedBefore(m_services.records.defaults().boolean(DefaultsKey::submitTappedBefore))
{}

void CustomRatingView::setRating(double rating)
{
    if (m_rating == rating)
        return;
    m_rating = rating;
    emit ratingChanged();
}

void CustomRatingView::notNowTapped()
{
    UserDefaults& defaults = m_services.records.defaults();
    // Read, raised by one and written back; at the largest value it stays put.
    defaults.setInteger(saturatingIncrement(defaults.integer(DefaultsKey::notNowTapCount)),
                        DefaultsKey::notNowTapCount);
    m_services.records.analytics().logEvent(QStringLiteral("app_rating_not_now"));
    emit closed();
}

void CustomRatingView::submitTapped()
{
    if (!m_submitTappedBefore) {
        m_submitTappedBefore = true;
        emit submitTappedBeforeChanged();
    }
    // Written on every submit, while the property's signal fires only on the first.
    m_services.records.defaults().setBool(true, DefaultsKey::submitTappedBefore);
    Analytics& analytics = m_services.records.analytics();
    analytics.logEvent(QStringLiteral("app_rating_submit"));
    // A rating of 4.6 logs "app_rating_4".
    analytics.logEvent(QStringLiteral("app_rating_") + QString::number(wholeStars(m_rating)));

    StoreReviewManager manager(m_services.review);
    // Written so that a NaN rating also counts as below two; the card then stays open.
    if (!(m_rating >= 2.0))
        return;
    if (manager.shouldRequestReview()) {
        manager.requestReview();
    } else if (const std::optional<QUrl> url = urlFromString(m_services.writeReviewLink)) {
        m_services.openUrl(*url);
    } else {
        manager.requestReview();
    }
    emit closed();
}

QString CustomRatingView::writeReviewLinkText()
{
    if (!AppConfig::hasCurrent())
        return {};
    const AppConfig& config = AppConfig::current();
    return QStringLiteral("itms-apps://%1/app/id%2?mt=8&action=write-review")
        .arg(config.storeAppHost, config.ratingStoreId);
}
