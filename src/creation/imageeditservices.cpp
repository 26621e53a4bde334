#include "imageeditservices.h"

#include "services/remoteconfigmanager.h"
#include "services/storereviewmanager.h"

ImageEditServices ImageEditServices::live()
{
    ImageEditServices services;
    services.generateImage = [](const QByteArray& imageData, bool isJpeg, qint64 mode, JobCompletion completion) {
        NetworkManager::shared().generateImage(imageData, isJpeg, mode, std::move(completion));
    };
    services.checkJobStatus = [](const QString& jobId, JobCompletion completion) {
        NetworkManager& network = NetworkManager::shared();
        if (!network.jobStatusUrl(jobId))
            return false;
        network.checkJobStatus(jobId, std::move(completion));
        return true;
    };
    services.remoteFlag = [](const QString& key) {
        return RemoteConfigManager::shared().remoteConfig.value(key).boolValue();
    };
    services.appRatingShowFrequency = [] { return RemoteConfigManager::shared().appRatingShowFrequency(); };
    services.getNotificationSettings = [](NotificationCenter::SettingsHandler handler) {
        if (NotificationCenter* center = NotificationCenter::current())
            center->getNotificationSettings(std::move(handler));
    };
    services.requestStoreReviewIfDue = [] {
        StoreReviewManager manager;
        if (manager.shouldRequestReview())
            manager.requestReview();
    };
    services.photoLibrary = [] { return PhotoLibrary::shared(); };
    services.filterOptions = [] { return RemoteConfigManager::shared().filterOptions(); };
    return services;
}
