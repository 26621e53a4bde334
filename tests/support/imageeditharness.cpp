/*
 * A QML-facing harness that builds an ImageEditView over fake services and lets a test drive it
 * step by step. Uploads and status checks don't answer on their own: their completions are stored,
 * and acceptUpload, failUpload, completeJob and failJob deliver them later on the main queue. The
 * constructor installs recording doubles for analytics, URL opening, system settings and store
 * review, and the destructor removes them. reset() replaces the view and drops any pending
 * completions. The photo library double answers on detached threads and shares its counters with
 * the test through its own mutex.
 */
#include "imageeditharness.h"

#include "core/mainqueue.h"
#include "creation/customratingview.h"
#include "platform/applifecycle.h"
#include "services/storereviewmanager.h"
#include "support/fakestorereview.h"
#include "support/recordingsystemsettings.h"
#include "support/recordingurlopener.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlEngine>
#include <QThreadPool>

#include <mutex>
#include <thread>

// Saving always allowed and always succeeding; answers on a thread of its own, as the
// platform's library does.
class HarnessPhotoLibrary final : public PhotoLibrary {
public:
    // The handler is copied into a detached thread, so it runs off the caller's thread and later
    // than this call.
    void requestAuthorization(std::function<void(AuthorizationStatus)> handler) override
    {
        std::thread([handler] { handler(AuthorizationStatus::Authorized); }).detach();
    }
    AuthorizationStatus authorizationStatus() const override { return AuthorizationStatus::Authorized; }
    // The image is ignored. The failure is read and the count bumped under the mutex, because the
    // test thread changes and reads them through the harness.
    void performChanges(QImage, std::function<void(bool, std::optional<QString>)> completion) override
    {
        std::optional<QString> error;
        {
            std::lock_guard lock(mutex);
            error = failure;
            if (!error)
                ++saved;
        }
        // A save succeeds exactly when no failure is set, and the completion then gets no error.
        std::thread([completion, error] { completion(!error, error); }).detach();
    }

    mutable std::mutex mutex;
    int saved = 0;
    // The error every save ends with; none: saves succeed.
    std::optional<QString> failure;
};

namespace {

// Each response uses the same job id, so any status check matches the upload.
JobResponse job(const QString& status)
{
    JobResponse response;
    response.jobId = QStringLiteral("job-1");
    response.status = status;
    return response;
}

} // namespace

// reset() runs last, so the view is built while every double is already installed.
ImageEditHarness::ImageEditHarness(QObject* parent)
    : QObject(parent)
    , m_defaults(std::make_unique<ScopedUserDefaults>())
    , m_analytics(RecordingAnalytics::install())
    , m_urlOpener(RecordingUrlOpener::install())
    , m_settings(RecordingSystemSettings::install())
    , m_storeReview(std::make_shared<FakeStoreReview>())
    , m_photoLibrary(std::make_shared<HarnessPhotoLibrary>())
{
    TestConfig::install();
    StoreReview::setSharedForTesting(m_storeReview);
    reset();
}

ImageEditHarness::~ImageEditHarness()
{
    // The view goes first, while the doubles it was built with are still in place.
    delete m_view;
    StoreReview::setSharedForTesting(nullptr);
    RecordingSystemSettings::uninstall();
    RecordingUrlOpener::uninstall();
    RecordingAnalytics::uninstall();
}

void ImageEditHarness::registerType()
{
    qmlRegisterType<ImageEditHarness>("LumivexTest", 1, 0, "ImageEditHarness");
}

QImage ImageEditHarness::fixturePhoto()
{
    // Deterministic: every call paints the same 600×800 pixels, so results can be compared against
    // it.
    QImage image(600, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor(0x6F, 0xB7, 0xE9));
    sky.setColorAt(1, QColor(0xF4, 0xD9, 0xA6));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xFF, 0xD1, 0x4F));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(430, 170), 80, 80);
    painter.setBrush(QColor(0x4E, 0x7D, 0x5B));
    painter.drawPolygon(QPolygonF({QPointF(0, 800), QPointF(0, 520), QPointF(220, 380), QPointF(420, 560),
                                   QPointF(600, 440), QPointF(600, 800)}));
    return image;
}

QImage ImageEditHarness::fixtureResult()
{
    // The same photo with a multiply tint and a line at y=520, so a finished result visibly
    // differs from the original.
    QImage image = fixturePhoto();
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(image.rect(), QColor(0xE0, 0x9F, 0xE8));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(QColor(0x2A, 0x1A, 0x3A), 6));
    painter.drawLine(0, 520, 600, 520);
    return image;
}

void ImageEditHarness::reset()
{
    delete m_view;
    // Pending completions are dropped unanswered; m_filters and m_flags carry over into the new
    // view.
    m_uploads.clear();
    m_modes.clear();
    m_statusCompletion = nullptr;
    m_statusRequests = 0;
    m_remoteValuesChanged = nullptr;
    m_view = new ImageEditView(Image(fixturePhoto()), true, services());
    // The harness owns the view, so QML must not delete it when it loses its last reference.
    QQmlEngine::setObjectOwnership(m_view, QQmlEngine::CppOwnership);
    emit viewChanged();
    emit requestsChanged();
}

ImageEditServices ImageEditHarness::services()
{
    ImageEditServices s;
    // Only records the request; the test answers it later with acceptUpload or failUpload.
    s.generateImage = [this](const QByteArray&, bool, qint64 mode, JobCompletion completion) {
        m_uploads.append(std::move(completion));
        m_modes.append(mode);
        emit requestsChanged();
    };
    s.checkJobStatus = [this](const QString&, JobCompletion completion) {
        // Only the newest status completion is kept; an earlier unanswered one is replaced.
        // Returning true reports the check as started.
        m_statusCompletion = std::move(completion);
        ++m_statusRequests;
        emit requestsChanged();
        return true;
    };
    s.remoteFlag = [this](const QString& key) { return m_flags.value(key); };
    s.appRatingShowFrequency = [] { return qint64(20); };
    s.requestStoreReviewIfDue = [] {};
    // Asked for on the library's own threads, which may still run once a test has let the
    // harness go: the library is held, not reached through the harness.
    s.photoLibrary = [library = std::static_pointer_cast<PhotoLibrary>(m_photoLibrary)] { return library; };
    // The built-in filters apply until setFilterNames gives a list of its own.
    s.filterOptions = [this] { return m_filters.value_or(FilterOption::builtInList()); };
    s.watchRemoteValues = [this](QObject*, std::function<void()> changed) {
        // Only the latest watcher is kept; setFilterNames calls it.
        m_remoteValuesChanged = std::move(changed);
    };
    s.records = ScreenRecords::live();
    s.ratingCard = CustomRatingServices::live();
    // The store review stays the shared facility, so a request still pending when the
    // harness is gone never reaches its double.
    s.ratingCard.review.presentationDelaySeconds = 0;
    s.notificationPopup = PushNotificationPopupServices::live();
    // A repoll after 50 ms keeps status polling fast in tests.
    s.repollDelaySeconds = 0.05;
    return s;
}

int ImageEditHarness::lastMode() const
{
    // -1 means no upload has been requested since the last reset.
    return m_modes.isEmpty() ? -1 : m_modes.last();
}

JobCompletion ImageEditHarness::lastUpload()
{
    // The photo is prepared on a worker before it goes up: its preparation and the start
    // it queued for the main thread run first.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // Only the newest upload is answered; earlier ones stay pending.
    return m_uploads.isEmpty() ? nullptr : m_uploads.last();
}

void ImageEditHarness::acceptUpload()
{
    if (JobCompletion completion = lastUpload())
        MainQueue::async([completion] { completion(job(QStringLiteral("queued"))); });
}

void ImageEditHarness::failUpload()
{
    // A transport failure with status 0, the shape of a connection error.
    NetworkError error{NetworkError::Kind::Transport, 0, QStringLiteral("Could not connect to the server.")};
    if (JobCompletion completion = lastUpload())
        MainQueue::async([completion, error] { completion(error); });
}

void ImageEditHarness::completeJob()
{
    if (!m_statusCompletion)
        return;
    JobResponse response = job(QStringLiteral("completed"));
    response.base64Image = base64Jpeg(fixtureResult());
    // Taken out first, so a second completeJob or failJob without a new status request does
    // nothing.
    JobCompletion completion = std::exchange(m_statusCompletion, nullptr);
    MainQueue::async([completion, response] { completion(response); });
}

void ImageEditHarness::failJob(const QString& errorText)
{
    if (!m_statusCompletion)
        return;
    JobResponse response = job(QStringLiteral("failed"));
    response.error = errorText;
    JobCompletion completion = std::exchange(m_statusCompletion, nullptr);
    MainQueue::async([completion, response] { completion(response); });
}

void ImageEditHarness::generateWithStyle(int index)
{
    const QList<FilterOption> options = m_view->filterOptions();
    // An out-of-range index does nothing. Otherwise the filter is selected and the newest upload
    // is answered as queued.
    if (index < 0 || index >= options.size())
        return;
    m_view->selectFilter(options.at(index));
    acceptUpload();
}

void ImageEditHarness::setFilterNames(const QStringList& names)
{
    QList<FilterOption> filters;
    // Modes count from 1 in list order and ids are the lowercased names: {"Noir","Pop"} gives
    // ("Noir",1,"noir") and ("Pop",2,"pop").
    qint64 mode = 1;
    for (const QString& name : names)
        filters.append({name, mode++, name.toLower()});
    m_filters = filters;
    // Tells the view to re-read its options, but only if it has registered a watcher.
    if (m_remoteValuesChanged)
        m_remoteValuesChanged();
}

void ImageEditHarness::enterForeground()
{
    AppLifecycle& lifecycle = AppLifecycle::shared();
    // Active, hidden, active again: a trip to the background and back, so code that waits for a
    // return to the foreground runs.
    lifecycle.handleApplicationState(Qt::ApplicationActive);
    lifecycle.handleApplicationState(Qt::ApplicationHidden);
    lifecycle.handleApplicationState(Qt::ApplicationActive);
}

QStringList ImageEditHarness::eventNames() const
{
    return m_analytics->names();
}

void ImageEditHarness::clearEvents()
{
    m_analytics->clear();
}

QStringList ImageEditHarness::openedUrls() const
{
    QStringList urls;
    // Converted to strings so QML can compare them.
    for (const QUrl& url : m_urlOpener->opened)
        urls.append(url.toString());
    return urls;
}

QStringList ImageEditHarness::openedSettings() const
{
    QStringList urls;
    for (const QUrl& url : m_settings->opened)
        urls.append(url.toString());
    return urls;
}

int ImageEditHarness::reviewRequestCount() const
{
    return m_storeReview->requestCount;
}

void ImageEditHarness::failSavesWith(const QString& description)
{
    // Taken under the library's lock because performChanges reads `failure` on the caller's
    // thread.
    std::lock_guard lock(m_photoLibrary->mutex);
    m_photoLibrary->failure = description;
}

int ImageEditHarness::savedPictureCount() const
{
    std::lock_guard lock(m_photoLibrary->mutex);
    return m_photoLibrary->saved;
}

qint64 ImageEditHarness::integerDefault(const QString& key) const
{
    return m_defaults->defaults().integer(key);
}

bool ImageEditHarness::boolDefault(const QString& key) const
{
    return m_defaults->defaults().boolean(key);
}

void ImageEditHarness::setStringDefault(const QString& key, const QString& value)
{
    // setString takes the value first, then the key.
    m_defaults->defaults().setString(value, key);
}

void ImageEditHarness::setIntegerDefault(const QString& key, qint64 value)
{
    m_defaults->defaults().setInteger(value, key);
}

void ImageEditHarness::markReviewRequestedForThisVersion()
{
    // Stores the version the manager reports as current, so this version counts as already
    // prompted for review.
    StoreReviewManager manager;
    m_defaults->defaults().setString(manager.currentAppVersion(),
                                     QStringLiteral("lastVersionPromptedForReviewKey"));
}

void ImageEditHarness::setSettingsPageAvailable(bool available)
{
    // Changes whether the recording settings double reports a settings page.
    m_settings->hasPage = available;
}
