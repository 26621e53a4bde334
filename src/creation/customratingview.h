#pragma once

#include "services/screenrecords.h"
#include "services/storereviewmanager.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the rating card needs from the rest of the app; `live()` uses the shared instances
// and the configuration file, tests pass doubles.
struct CustomRatingServices {
    ScreenRecords records;
    // Hands the write-review page to the system.
    std::function<void(const QUrl&)> openUrl;
    // The review pacing's collaborators (store review, clock, version, delay); a pacing is
    // made from them for each submit.
    StoreReviewManager::Environment review;
    // "itms-apps://<store app host>/app/id<rating listing>?mt=8&action=write-review";
    // empty when no configuration is loaded.
    QString writeReviewLink;

    static CustomRatingServices live();
};

// The app's own rating request: five stars and two buttons on a card. This class is the
// card's state and its two actions; CustomRatingView.qml draws it. The editing screen makes
// one each time it shows the card, so it opens with five stars and reads
// "submitTappedBefore" then; it closes by `closed`.
class CustomRatingView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CustomRatingViewState)
    QML_UNCREATABLE("The editing screen makes the card each time it shows it.")
    Q_PROPERTY(double rating READ rating WRITE setRating NOTIFY ratingChanged)
    Q_PROPERTY(bool submitTappedBefore READ submitTappedBefore NOTIFY submitTappedBeforeChanged)
public:
    explicit CustomRatingView(CustomRatingServices services, QObject* parent = nullptr);

    [[nodiscard]] double rating() const { return m_rating; }
    void setRating(double rating);
    [[nodiscard]] bool submitTappedBefore() const { return m_submitTappedBefore; }

    // Counts the tap in "notNowTapCount", logs "app_rating_not_now" and closes.
    Q_INVOKABLE void notNowTapped();
    // Records the submit and the rating as events; from two stars on, hands over to the
    // store review (the system's request, or the write-review page when that is not due)
    // and closes. Below two stars the card stays open.
    Q_INVOKABLE void submitTapped();

    // The write-review link of the configuration file loaded now; empty without one.
    static QString writeReviewLinkText();

signals:
    void ratingChanged();
    void submitTappedBeforeChanged();
    // The card is done; its presenter removes it.
    void closed();

private:
    CustomRatingServices m_services;
    double m_rating = 5.0;
    bool m_submitTappedBefore = false;
};
