#pragma once

#include "imageeditview.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What the screen's requests need when their answers come: a generation run's upload and
// job polling, a save and the notification check outlive the screen that started them.
// Each request holds this object, not the screen; the screen holds it too and is reached
// through it on the main thread only, and only while it exists. The poll chain's own
// state (the job and whether it is polled) lives here, so the chain goes on, logging its
// events, once the screen has closed.
class ImageEditView::Session : public std::enable_shared_from_this<Session> {
public:
    explicit Session(ImageEditServices services)
        : services(std::move(services))
    {}

    // Never changed once made, so the library's and the notification centre's threads may
    // read it.
    const ImageEditServices services;

    // Main thread only: the screen while it exists, and the poll chain's state (the
    // screen's `jobId` and `isPolling`).
    ImageEditView* screen = nullptr;
    std::optional<QString> jobId;
    bool isPolling = false;
    // When the job polled ends the run if it has not reached a final status by then.
    std::chrono::steady_clock::time_point jobDeadline;

    // The start of a run once its photo is prepared: the upload (or the failure to encode)
    // and the notification check.
    void sendUpload(const std::optional<QByteArray>& data, qint64 mode);
    void handleGenerateResult(const JobResult& result);
    void pollJobStatus();
    void handleJobStatusResult(const JobResult& result);
    // A "completed" answer: its picture decoded (a large one on a worker), then the run's
    // completion, in one step.
    struct DecodedPicture {
        Image image;
        Image::DecodeFailure failure;
        quint64 ticket; // the screen's count of pictures sent off to be decoded
    };
    void handleCompletedJob(const JobResponse& response);
    void finishCompletedJob(const std::optional<QString>& job, const std::optional<DecodedPicture>& picture);

    void saveImageToPhotos(PhotoLibrary::AuthorizationStatus status, const Image& picture);
    void createPhotoAsset(const Image& picture, std::function<void(bool, std::optional<QString>)> completion);
    void handleSaveResult(bool success, const std::optional<QString>& error);

    void handleNotificationSettings(const NotificationSettings& settings);

private:
    // The chain's state, published by the screen while it exists.
    void setJobId(const std::optional<QString>& id);
    void setIsPolling(bool value);
    // Runs `write` with the screen on the main thread (at once when called there), or not
    // at all when the screen has closed by then.
    void toScreen(std::function<void(ImageEditView&)> write);
    [[nodiscard]] std::chrono::steady_clock::time_point now() const;
};
