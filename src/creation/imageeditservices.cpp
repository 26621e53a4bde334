/*
 * Builds the editing screen's live services by wiring each function slot to an app-wide shared
 * manager, and routes generation traffic through one NetworkManager.
 */
#include "imageeditservices.h"

#include "services/remoteconfigmanager.h"
#include "services/storereviewmanager.h"

ImageEditServices ImageEditServices::live()
{
    ImageEditServices services;
    services.useGenerationClient(NetworkManager::shared());
    // The key is looked up on each call, so a flag reflects the values active at that moment.
    services.remoteFlag = [](const QString& key) {
        return RemoteConfigManager::shared().remoteConfig.value(key).boolValue();
    };
    services.appRatingShowFrequency = [] { return RemoteConfigManager::shared().appRatingShowFrequency(); };
    services.filterOptions = [] { return RemoteConfigManager::shared().filterOptions(); };
    // Passing context as the receiver ends the connection when that object is destroyed.
    services.watchRemoteValues = [](QObject* context, std::function<void()> changed) {
        QObject::connect(&RemoteConfigManager::shared(), &RemoteConfigManager::valuesActivated, context,
                         std::move(changed));
    };
    services.getNotificationSettings = [](NotificationCenter::SettingsHandler handler) {
        // With no current notification centre, the handler is never called.
        if (NotificationCenter* center = NotificationCenter::current())
            center->getNotificationSettings(std::move(handler));
    };
    services.requestStoreReviewIfDue = [] {
        // A fresh manager is made for each call.
        StoreReviewManager manager;
        if (manager.shouldRequestReview())
            manager.requestReview();
    };
    services.photoLibrary = [] { return PhotoLibrary::shared(); };
    services.records = ScreenRecords::live();
    services.ratingCard = CustomRatingServices::live();
    services.notificationPopup = PushNotificationPopupServices::live();
    return services;
}

void ImageEditServices::useGenerationClient(NetworkManager& network)
{
    NetworkManager* client = &network;
    generateImage = [client](const QByteArray& imageData, bool isJpeg, qint64 mode,
                             JobCompletion completion) {
        client->generateImage(imageData, isJpeg, mode, std::move(completion));
    };
    checkJobStatus = [client](const QString& jobId, JobCompletion completion) {
        // When the id gives no URL, no request is sent, and false tells pollJobStatus to end the
        // run itself.
        if (!client->jobStatusUrl(jobId))
            return false;
        client->checkJobStatus(jobId, std::move(completion));
        return true;
    };
}
