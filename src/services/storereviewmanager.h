#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class StoreReview;

// Paces the system's store-review request: at most once per app version and no sooner
// than 122 days after the previous one. Callers make one where they need it and drop it;
// the pacing lives in the user defaults.
class StoreReviewManager {
public:
    // What the pacing depends on; the defaults are the running app's.
    struct Environment {
        StoreReview* storeReview = nullptr;  // nullptr: the shared facility
        std::function<QDateTime()> now;      // empty: the system clock
        std::function<QString()> appVersion; // empty: short version "." build number
        double presentationDelaySeconds = 2.0;
    };

    StoreReviewManager();
    explicit StoreReviewManager(Environment environment);

    const int minimumDaysSinceLastReview = 122;

    // True when the version differs from the last prompted one (or none was) and the last
    // request lies at least 122 days back.
    [[nodiscard]] bool shouldRequestReview() const;
    // The stored date of the last request; 123 days before now when none is stored or
    // the stored value is not a date.
    [[nodiscard]] QDateTime lastReviewPromptDate() const;
    // e.g. "1.4.27" for short version 1.4 and build 27.
    [[nodiscard]] QString currentAppVersion() const;

    // Shows the system request after the presentation delay, for the version of now.
    void requestReview();
    // From the request to the presentation.
    [[nodiscard]] double presentationDelaySeconds() const { return m_environment.presentationDelaySeconds; }
    // Asks the system in the first window's scene and records `appVersion` and the date;
    // without a window scene nothing is shown and nothing is stored.
    void presentReviewPrompt(const QString& appVersion) const;

private:
    [[nodiscard]] QDateTime now() const;

    Environment m_environment;
};
