// The editing screen's generation run: the photo prepared on a worker, the upload, the
// job's polling and the result picture.
#include "imageeditsession.h"

#include "components/imagepreparation.h"
#include "core/imagedecoder.h"
#include "core/mainqueue.h"
#include "platform/console.h"
#include "services/appkeys.h"

#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <utility>

namespace {

constexpr qreal kUploadQuality = 0.92;
// Pictures up to this many pixels (16 MB of them) decode in a few tens of milliseconds.
constexpr qint64 kLargestPictureDecodedAtOnce = 4'000'000;

// Standard Base64 with nothing else: whole groups of four, and no character outside the
// alphabet (a line break included) nor misplaced padding, which Qt's strict mode refuses.
std::optional<QByteArray> strictBase64(const QString& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

// --- generation run and job polling ----------------------------------------------------

void ImageEditView::startGeneration(const FilterOption& filter)
{
    if (m_services.remoteFlag && m_services.remoteFlag(RemoteKey::showCreationIssueView)) {
        setShouldShowCreationIssueView(true);
        return;
    }
    m_services.records.analytics().logEvent(styleEventName(filter, QStringLiteral("_apply")));
    setIsLoading(true);

    // Redrawing and encoding the photo (a PNG one through PNG bytes and back) takes long
    // enough to hold up frames: it runs on a worker, so the loading overlay is drawn at
    // once, and the start goes on from there on the main queue, in its order.
    QThreadPool::globalInstance()->start([session = m_session, photo = m_selectedImage, isJpeg = m_isJpeg,
                                          mode = filter.mode] {
        const Image redrawn = ImagePreparation::resized(photo, uploadHeight, uploadScale);
        std::optional<QByteArray> data = ImagePreparation::jpegUploadData(redrawn, isJpeg, kUploadQuality);
        MainQueue::async([session, mode, data = std::move(data)] { session->sendUpload(data, mode); });
    });
}

void ImageEditView::Session::sendUpload(const std::optional<QByteArray>& data, qint64 mode)
{
    if (!data) {
        Console::print(QStringLiteral("Failed to compress the image"));
        if (screen)
            screen->setIsLoading(false);
    } else {
        services.generateImage(*data, true, mode, [self = shared_from_this()](const JobResult& result) {
            self->handleGenerateResult(result);
        });
    }

    if (services.getNotificationSettings) {
        services.getNotificationSettings([self = shared_from_this()](NotificationSettings settings) {
            self->handleNotificationSettings(settings);
        });
    }
}

void ImageEditView::handleGenerateResult(const JobResult& result)
{
    m_session->handleGenerateResult(result);
}

void ImageEditView::pollJobStatus()
{
    m_session->pollJobStatus();
}

void ImageEditView::handleJobStatusResult(const JobResult& result)
{
    m_session->handleJobStatusResult(result);
}

void ImageEditView::Session::handleGenerateResult(const JobResult& result)
{
    if (const auto* error = std::get_if<NetworkError>(&result)) {
        Console::print(QStringLiteral("Error occurred: ") + error->description);
        if (ImageEditView* view = screen) {
            view->setIsLoading(false);
            view->setAlertTitle(QStringLiteral("error"));
            view->setAlertMessage(QStringLiteral("generic_error_message"));
            view->setShowAlert(true);
        }
        return;
    }
    const JobResponse& response = std::get<JobResponse>(result);
    jobDeadline = now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(services.jobTimeLimitSeconds));
    setJobId(response.jobId);
    setIsPolling(true);
    pollJobStatus();
}

void ImageEditView::Session::pollJobStatus()
{
    if (!jobId || !isPolling)
        return;
    if (now() >= jobDeadline) {
        // A service that never finishes the job would keep the overlay, which covers the
        // back button, up for good: the run ends as a failed status request does.
        NetworkError error;
        error.kind = NetworkError::Kind::Transport;
        error.description = QStringLiteral("The job did not reach a final status in %1 minutes.")
                                .arg(services.jobTimeLimitSeconds / 60.0);
        handleJobStatusResult(error);
        return;
    }
    const bool sent = services.checkJobStatus(*jobId, [self = shared_from_this()](const JobResult& result) {
        // The answer is handled on a later turn of the main loop.
        MainQueue::async([self, result] { self->handleJobStatusResult(result); });
    });
    if (!sent) {
        // A job id that cannot form a request gets no answer at all; end the run like a
        // failed status request rather than leave the loading overlay up for good.
        NetworkError error;
        error.kind = NetworkError::Kind::Transport;
        error.description = QStringLiteral("The job status request could not be formed for this job id.");
        MainQueue::async([self = shared_from_this(), error] { self->handleJobStatusResult(error); });
    }
}

void ImageEditView::Session::handleJobStatusResult(const JobResult& result)
{
    Analytics& analytics = services.records.analytics();
    ImageEditView* view = screen;
    if (const auto* error = std::get_if<NetworkError>(&result)) {
        const bool bodyNotFound = error->isRejectedStatus(422);
        if (view)
            view->setAlertMessage(bodyNotFound ? QStringLiteral("body_not_found")
                                               : QStringLiteral("generic_error_message"));
        analytics.logEvent(bodyNotFound ? QStringLiteral("polling_failed_422")
                                        : QStringLiteral("polling_failed"),
                           {{QStringLiteral("error"), error->description}});
        setIsPolling(false);
        setJobId(std::nullopt);
        if (view) {
            view->setIsLoading(false);
            view->setShowAlert(true);
            view->setAlertTitle(QStringLiteral("error"));
        }
        return;
    }

    const JobResponse& response = std::get<JobResponse>(result);
    if (response.status == QLatin1String("completed")) {
        handleCompletedJob(response);
        return;
    }
    if (response.status == QLatin1String("failed")) {
        setIsPolling(false);
        if (view)
            view->setIsLoading(false);
        setJobId(std::nullopt);
        if (view) {
            view->setShowAlert(true);
            view->setAlertTitle(QStringLiteral("error"));
            view->setAlertMessage(response.error.value_or(QString()));
        }
        analytics.logEvent(QStringLiteral("polling_failed"),
                           {{QStringLiteral("error"), response.error.value_or(QString())}});
        return;
    }
    MainQueue::asyncAfter(services.repollDelaySeconds,
                          [self = shared_from_this()] { self->pollJobStatus(); });
}

void ImageEditView::Session::handleCompletedJob(const JobResponse& response)
{
    // The picture is for the screen alone.
    std::optional<QByteArray> bytes;
    if (screen && response.base64Image)
        bytes = strictBase64(*response.base64Image);
    if (!bytes) {
        finishCompletedJob(jobId, std::nullopt);
        return;
    }
    // The service's picture is about as large as the upload and decodes in a moment, on
    // this thread, in the same step as the rest of the completion. One that can be large
    // (up to the decoder's limit) would hold up the screen: it is decoded on a worker, and
    // the screen stays as it was, loading overlay up, until it is ready; then the
    // completion is made, all in one step. One over the limit is refused from its header
    // alone.
    const quint64 ticket = ++screen->m_generatedImageDecodes;
    const QSize size = ImageDecoder::sizeOf(*bytes);
    const qint64 pixels = qint64(size.width()) * size.height();
    if (!size.isValid() || pixels <= kLargestPictureDecodedAtOnce || pixels > Image::maximumPixels) {
        DecodedPicture decoded{Image(), Image::DecodeFailure::Undecodable, ticket};
        decoded.image = Image::fromData(*bytes, &decoded.failure);
        finishCompletedJob(jobId, decoded);
        return;
    }
    QThreadPool::globalInstance()->start(
        [self = shared_from_this(), job = jobId, ticket, bytes = std::move(*bytes)] {
            DecodedPicture decoded{Image(), Image::DecodeFailure::Undecodable, ticket};
            decoded.image = Image::fromData(bytes, &decoded.failure);
            MainQueue::async([self, job, decoded] { self->finishCompletedJob(job, decoded); });
        });
}

void ImageEditView::Session::finishCompletedJob(const std::optional<QString>& job,
                                                const std::optional<DecodedPicture>& picture)
{
    // The chain is the completed job's unless a new run took it over meanwhile (only a
    // caller of the screen's operations can start one under the overlay).
    if (jobId == job) {
        setIsPolling(false);
        setJobId(std::nullopt);
        if (screen)
            screen->setIsLoading(false);
    }
    services.records.analytics().logEvent(QStringLiteral("polling_completed"));
    // A later job's picture, shown already or still on its way, wins.
    if (picture && screen && picture->ticket == screen->m_generatedImageDecodes)
        screen->showGeneratedImage(picture->image, picture->failure);
}

void ImageEditView::showGeneratedImage(const Image& picture, Image::DecodeFailure failure)
{
    if (picture.isNull()) {
        // Bytes that are no picture are a job without a picture; a picture larger than
        // the app opens is a failed generation, and nothing of it is kept.
        if (failure == Image::DecodeFailure::TooLarge) {
            setAlertTitle(QStringLiteral("error"));
            setAlertMessage(QStringLiteral("generic_error_message"));
            setShowAlert(true);
        }
        return;
    }
    setGeneratedImage(picture);
    setShowFeedbackView(true);
    setShowOriginalImage(false);
}
