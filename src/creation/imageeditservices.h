#pragma once

#include "creation/customratingview.h"
#include "creation/pushnotificationpopup.h"
#include "platform/notificationcenter.h"
#include "platform/photolibrary.h"
#include "services/filteroption.h"
#include "services/networkmanager.h"
#include "services/screenrecords.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// What the editing screen needs from the rest of the app. The app builds it once from
// the shared instances (`live()`); tests pass doubles.
struct ImageEditServices {
    std::function<void(const QByteArray& imageData, bool isJpeg, qint64 mode, JobCompletion completion)>
        generateImage;
    // False when no request could be formed for the job id (then no answer ever comes).
    std::function<bool(const QString& jobId, JobCompletion completion)> checkJobStatus;
    // A Boolean switch of the remote configuration, read at the moment of use.
    std::function<bool(const QString& key)> remoteFlag;
    std::function<qint64()> appRatingShowFrequency;
    // The style strip's entries, read when the screen opens and after each activation of
    // new remote values.
    std::function<QList<FilterOption>()> filterOptions;
    // Runs `changed` on the main thread each time new remote values become active, for as
    // long as `context` lives.
    std::function<void(QObject* context, std::function<void()> changed)> watchRemoteValues;
    // Answers on the notification centre's own thread.
    std::function<void(NotificationCenter::SettingsHandler handler)> getNotificationSettings;
    // Asks the store-review pacing, and requests the review when it allows one.
    std::function<void()> requestStoreReviewIfDue;
    std::function<std::shared_ptr<PhotoLibrary>()> photoLibrary;
    ScreenRecords records;
    // Given to each rating card and notification prompt the screen shows.
    CustomRatingServices ratingCard;
    PushNotificationPopupServices notificationPopup;
    // Delay before the next status request after an answer that is not final.
    double repollDelaySeconds = 5.0;
    // A job that has not reached a final status this long after the upload's answer ends
    // the run as a failed status request, instead of keeping the overlay up for good.
    double jobTimeLimitSeconds = 600.0;
    // The clock that limit is measured by; empty: the system's steady clock.
    std::function<std::chrono::steady_clock::time_point()> steadyClock;

    static ImageEditServices live();
    // Sends uploads and status requests through `network`, which must outlive the screen.
    void useGenerationClient(NetworkManager& network);
};
