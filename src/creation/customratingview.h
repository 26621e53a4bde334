#pragma once

#include "creation/presentedoverlay.h"
#include "services/storereviewmanager.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

// The app's own rating request: five stars and two buttons on a card. This class is the
// card's state and its two actions; CustomRatingView.qml draws it. A card is made afresh
// each time it is shown, so it opens with five stars and reads "submitTappedBefore" then.
class CustomRatingView : public PresentedOverlay {
    Q_OBJECT
    QML_NAMED_ELEMENT(CustomRatingViewState)
    Q_PROPERTY(double rating READ rating WRITE setRating NOTIFY ratingChanged)
    Q_PROPERTY(bool submitTappedBefore READ submitTappedBefore NOTIFY submitTappedBeforeChanged)
public:
    static inline const QString notNowTapCountKey = QStringLiteral("notNowTapCount");
    static inline const QString submitTappedBeforeKey = QStringLiteral("submitTappedBefore");

    explicit CustomRatingView(QObject* parent = nullptr);
    // The review pacing's collaborators (store review, clock, version, delay) for the cards
    // made from now on; nothing restores the running app's.
    static void setReviewEnvironmentForTesting(std::optional<StoreReviewManager::Environment> environment);

    [[nodiscard]] double rating() const { return m_rating; }
    void setRating(double rating);
    [[nodiscard]] bool submitTappedBefore() const { return m_submitTappedBefore; }

    // Counts the tap in "notNowTapCount", logs "app_rating_not_now" and closes.
    Q_INVOKABLE void notNowTapped();
    // Records the submit and the rating as events; from two stars on, hands over to the
    // store review (the system's request, or the write-review page when that is not due)
    // and closes. Below two stars the card stays open.
    Q_INVOKABLE void submitTapped();

    // "itms-apps://<store app host>/app/id<rating listing>?mt=8&action=write-review"
    // from the configuration file; empty when no configuration is loaded.
    static QString writeReviewLinkText();

signals:
    void ratingChanged();
    void submitTappedBeforeChanged();

private:
    double m_rating = 5.0;
    bool m_submitTappedBefore = false;
};
