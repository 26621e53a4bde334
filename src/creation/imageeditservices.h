#pragma once

#include "platform/notificationcenter.h"
#include "platform/photolibrary.h"
#include "services/filteroption.h"
#include "services/networkmanager.h"

#include <QString>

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
    // Answers on the notification centre's own thread.
    std::function<void(NotificationCenter::SettingsHandler handler)> getNotificationSettings;
    // Asks the store-review pacing, and requests the review when it allows one.
    std::function<void()> requestStoreReviewIfDue;
    std::function<std::shared_ptr<PhotoLibrary>()> photoLibrary;
    // The style strip's entries, read afresh each time the screen draws the strip.
    std::function<QList<FilterOption>()> filterOptions;
    // Delay before the next status request after an answer that is not final.
    double repollDelaySeconds = 5.0;

    static ImageEditServices live();
    // Sends uploads and status requests through `network`, which must outlive the screen.
    void useGenerationClient(NetworkManager& network);
};
