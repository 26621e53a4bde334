#include "core/jpegencoder.h"
#include "core/mainqueue.h"
#include "creation/imageeditview.h"
#include "support/fakestorereview.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

Q_DECLARE_METATYPE(NetworkError)

namespace {

// The generation service as the screen sees it: requests are recorded and answered by
// the test, on a later turn of the event loop as the real client does.
struct FakeService {
    struct Upload {
        QByteArray data;
        bool isJpeg = false;
        qint64 mode = 0;
        JobCompletion completion;
    };
    QList<Upload> uploads;
    qsizetype answeredUploads = 0;
    QStringList statusRequests;
    QList<JobCompletion> statusCompletions;
    bool refuseJobIds = false;

    // Answers the next upload, once its photo has been prepared and sent.
    void answerUpload(const JobResult& result)
    {
        if (!QTest::qWaitFor([this] { return uploads.size() > answeredUploads; }))
            qFatal("no upload to answer");
        auto completion = uploads[answeredUploads++].completion;
        MainQueue::async([completion, result] { completion(result); });
    }
    void answerStatus(const JobResult& result)
    {
        auto completion = statusCompletions.takeFirst();
        MainQueue::async([completion, result] { completion(result); });
    }
};

struct FakePhotoLibrary final : PhotoLibrary {
    AuthorizationStatus status = AuthorizationStatus::Authorized;
    bool succeed = true;
    std::optional<QString> error;
    QList<QImage> saved;
    std::mutex mutex;

    qsizetype savedCount()
    {
        std::lock_guard lock(mutex);
        return saved.size();
    }

    // When set, the access request waits for release() instead of being answered at once.
    bool holdAnswer = false;
    std::function<void(AuthorizationStatus)> heldHandler;

    void requestAuthorization(std::function<void(AuthorizationStatus)> handler) override
    {
        if (holdAnswer) {
            heldHandler = std::move(handler);
            return;
        }
        std::thread([handler, s = status] { handler(s); }).detach();
    }
    // Answers the held request on a thread of its own.
    void release()
    {
        std::thread([handler = std::exchange(heldHandler, nullptr), s = status] { handler(s); }).detach();
    }
    AuthorizationStatus authorizationStatus() const override { return status; }
    void performChanges(QImage picture, std::function<void(bool, std::optional<QString>)> completion) override
    {
        {
            std::lock_guard lock(mutex);
            if (succeed)
                saved.append(picture);
        }
        std::thread([completion, ok = succeed, why = error] { completion(ok, why); }).detach();
    }
};

QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

JobResponse job(const QString& status, std::optional<QString> image = {}, std::optional<QString> error = {})
{
    JobResponse response;
    response.jobId = QStringLiteral("job-1");
    response.status = status;
    response.base64Image = std::move(image);
    response.error = std::move(error);
    return response;
}

NetworkError rejected(int code)
{
    return {NetworkError::Kind::RejectedStatus, code,
            QStringLiteral("Response status code was unacceptable: %1.").arg(code)};
}

const FilterOption kAnime{QStringLiteral("Anime"), 1, QStringLiteral("anime")};
const FilterOption kCyberpunk{QStringLiteral("Cyberpunk"), 5, QStringLiteral("Cyberpunk")};

} // namespace

class TestImageEditView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScopedUserDefaults> m_defaults;
    std::unique_ptr<ConsoleCapture> m_console;
    std::shared_ptr<RecordingAnalytics> m_analytics;
    FakeService m_service;
    std::shared_ptr<FakePhotoLibrary> m_library;
    QHash<QString, bool> m_flags;
    qint64 m_frequency = 20;
    NotificationAuthorizationStatus m_notificationStatus = NotificationAuthorizationStatus::Authorized;
    int m_settingsRequests = 0;
    // Notification settings answered on a thread of their own and not yet handled: a test
    // ends only once its answers are in, so none reaches the next test's console.
    std::shared_ptr<std::atomic<int>> m_settingsAnswersOut = std::make_shared<std::atomic<int>>(0);
    int m_reviewRequests = 0;
    // The clock the job's time limit is measured by.
    std::chrono::steady_clock::time_point m_now;
    // The upload and the notification settings request, in the order they were made.
    QStringList m_requests;
    // When set, notification settings requests wait in m_heldSettings instead.
    bool m_holdSettings = false;
    FakeStoreReview m_cardStoreReview;
    NotificationCenter::SettingsHandler m_heldSettings;

    ImageEditServices services()
    {
        ImageEditServices s;
        s.records = ScreenRecords::live();
        s.ratingCard = CustomRatingServices::live();
        // A review the card asks for lands 2 seconds later, often in a later test: it goes
        // to a store review of its own, never to one a later test installs.
        s.ratingCard.review.storeReview = &m_cardStoreReview;
        s.notificationPopup = PushNotificationPopupServices::live();
        s.generateImage = [this](const QByteArray& data, bool isJpeg, qint64 mode, JobCompletion completion) {
            m_requests << QStringLiteral("upload");
            m_service.uploads.append({data, isJpeg, mode, std::move(completion)});
        };
        s.checkJobStatus = [this](const QString& id, JobCompletion completion) {
            if (m_service.refuseJobIds)
                return false;
            m_service.statusRequests.append(id);
            m_service.statusCompletions.append(std::move(completion));
            return true;
        };
        s.remoteFlag = [this](const QString& key) { return m_flags.value(key); };
        s.appRatingShowFrequency = [this] { return m_frequency; };
        s.getNotificationSettings = [this](NotificationCenter::SettingsHandler handler) {
            ++m_settingsRequests;
            m_requests << QStringLiteral("settings");
            if (m_holdSettings) {
                m_heldSettings = std::move(handler);
                return;
            }
            NotificationSettings settings;
            settings.authorizationStatus = m_notificationStatus;
            ++*m_settingsAnswersOut;
            std::thread([handler, settings, out = m_settingsAnswersOut] {
                handler(settings);
                --*out;
            }).detach();
        };
        s.requestStoreReviewIfDue = [this] { ++m_reviewRequests; };
        s.photoLibrary = [this] { return std::static_pointer_cast<PhotoLibrary>(m_library); };
        s.repollDelaySeconds = 0.05;
        s.steadyClock = [this] { return m_now; };
        return s;
    }

    std::unique_ptr<ImageEditView> makeView(QImage photo = filled(600, 800, Qt::darkCyan), bool isJpeg = true)
    {
        return std::make_unique<ImageEditView>(Image(photo), isJpeg, services());
    }

    // Lets the photo's preparation on its worker and what it queued for the main thread run.
    static void flush()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    // Runs a style choice through to the polling state.
    void startPolling(ImageEditView& view, const FilterOption& style = kAnime)
    {
        view.setSelectedFilter(style);
        QTRY_COMPARE(m_service.uploads.size(), 1);
        m_service.answerUpload(job(QStringLiteral("queued")));
        QTRY_COMPARE(m_service.statusRequests.size(), 1);
    }

    // Shows a 24 × 12 result and taps save; the library holds its answer to the access
    // request until release().
    void showResultAndHoldItsSave(ImageEditView& view)
    {
        startPolling(view);
        m_service.answerStatus(job("completed", base64Jpeg(filled(24, 12, Qt::green))));
        QTRY_VERIFY(view.generatedImage().has_value());
        m_library->holdAnswer = true;
        view.saveGeneratedImage();
        QVERIFY(m_library->heldHandler);
    }

private slots:
    void init()
    {
        m_defaults = std::make_unique<ScopedUserDefaults>();
        m_console = std::make_unique<ConsoleCapture>();
        m_analytics = RecordingAnalytics::install();
        m_service = FakeService{};
        m_library = std::make_shared<FakePhotoLibrary>();
        m_flags.clear();
        m_frequency = 20;
        m_notificationStatus = NotificationAuthorizationStatus::Authorized;
        m_settingsRequests = 0;
        m_reviewRequests = 0;
        m_holdSettings = false;
        m_heldSettings = nullptr;
        m_requests.clear();
        m_now = {};
    }
    void cleanup()
    {
        QTRY_COMPARE(m_settingsAnswersOut->load(), 0);
        flush();
        RecordingAnalytics::uninstall();
        m_console.reset();
        m_defaults.reset();
    }

    void aFreshScreenShowsOnlyThePhoto()
    {
        auto view = makeView();
        QVERIFY(!view->selectedFilter());
        QVERIFY(!view->generatedImage());
        QVERIFY(!view->jobId());
        QVERIFY(!view->showAlert() && !view->isPolling() && !view->isLoading());
        QVERIFY(!view->showingRatingView() && !view->shouldShowCreationIssueView());
        QVERIFY(!view->shouldShowEnableNotificationPopup() && !view->showThumbsUpToast());
        QVERIFY(view->showFeedbackView());
        QVERIFY(view->showOriginalImage());
        QCOMPARE(view->alertTitle(), QString());
        QCOMPARE(view->alertMessage(), QString());
    }

    void theOutageSwitchOnlyShowsTheNotice()
    {
        m_flags.insert("show_creation_issue_view", true);
        auto view = makeView();
        view->setSelectedFilter(kAnime);
        QVERIFY(view->shouldShowCreationIssueView());
        QVERIFY(!view->isLoading());
        flush();
        QVERIFY(m_service.uploads.isEmpty());
        QVERIFY(m_analytics->events().isEmpty());
        QTest::qWait(20);
        QCOMPARE(m_settingsRequests, 0);

        // After the notice, the same style again changes nothing; another one starts a run.
        view->dismissCreationIssueAlert();
        QVERIFY(!view->shouldShowCreationIssueView());
        m_flags.insert("show_creation_issue_view", false);
        view->setSelectedFilter(kAnime);
        flush();
        QVERIFY(m_service.uploads.isEmpty());
        view->setSelectedFilter(kCyberpunk);
        QTRY_COMPARE(m_service.uploads.size(), 1);
    }

    void aRunEndsWithTheResultShown()
    {
        auto view = makeView(filled(900, 2560, Qt::darkCyan), /*isJpeg=*/false);
        int eventsWhenLoading = -1;
        connect(view.get(), &ImageEditView::isLoadingChanged, this, [&] {
            if (view->isLoading())
                eventsWhenLoading = int(m_analytics->events().size());
        });

        view->setSelectedFilter(kAnime);
        QCOMPARE(m_analytics->names(), QStringList{"anime_1_apply"});
        QCOMPARE(eventsWhenLoading, 1);
        QVERIFY(view->isLoading());
        // The upload comes before the notification check.
        QTRY_COMPARE(m_requests, (QStringList{"upload", "settings"}));

        // A PNG photo goes up as JPEG, redrawn 1280 high, with the JPEG flag set.
        const FakeService::Upload& upload = m_service.uploads.first();
        QVERIFY(upload.isJpeg);
        QCOMPARE(upload.mode, 1);
        QVERIFY(upload.data.startsWith("\xFF\xD8"));
        QCOMPARE(QImage::fromData(upload.data).height(), 1280);
        QCOMPARE(m_settingsRequests, 1);

        m_service.answerUpload(job(QStringLiteral("queued")));
        QTRY_COMPARE(m_service.statusRequests, QStringList{"job-1"}); // at once, no wait
        QVERIFY(view->isPolling());
        QCOMPARE(view->jobId(), std::optional<QString>("job-1"));
        // As QML reads it: a text, empty while no job is polled.
        QCOMPARE(view->property("jobId"), QVariant(QStringLiteral("job-1")));

        // Anything but the two final words keeps the chain going.
        for (const QString& status : {QStringLiteral("pending"), QStringLiteral("Completed"), QString()}) {
            m_service.answerStatus(job(status));
            QTRY_COMPARE(m_service.statusCompletions.size(), 1);
            QVERIFY(view->isLoading());
        }
        QCOMPARE(m_service.statusRequests.size(), 4);

        const QImage result = filled(40, 30, Qt::magenta);
        m_service.answerStatus(job(QStringLiteral("completed"), base64Jpeg(result)));
        QTRY_VERIFY(view->generatedImage().has_value());
        QCOMPARE(view->generatedImage()->pixelSize(), QSize(40, 30));
        QVERIFY(!view->isLoading() && !view->isPolling() && !view->jobId());
        QCOMPARE(view->property("jobId"), QVariant(QString()));
        QVERIFY(view->showFeedbackView());
        QVERIFY(!view->showOriginalImage());
        QVERIFY(!view->showAlert());
        QCOMPARE(m_analytics->names().last(), QStringLiteral("polling_completed"));
        QTest::qWait(100);
        QCOMPARE(m_service.statusRequests.size(), 4); // the chain has ended
    }

    // The photo is redrawn and encoded by a worker, never on the main thread: while every
    // worker is busy, the overlay is up and nothing is sent; the start goes on, in its order,
    // once one is free.
    void thePhotoIsPreparedOnAWorker()
    {
        BusyWorkers workers;

        auto view = makeView(filled(900, 2560, Qt::darkCyan), /*isJpeg=*/false);
        view->setSelectedFilter(kAnime);
        QCoreApplication::processEvents(); // the main queue, flushed
        QVERIFY(view->isLoading());
        QVERIFY(m_requests.isEmpty());

        workers.release();
        QTRY_COMPARE(m_requests, (QStringList{"upload", "settings"}));
        QCOMPARE(QImage::fromData(m_service.uploads.first().data).height(), 1280);
        QVERIFY(view->isLoading());
    }

    // What goes up: the photo redrawn 1280 points high at scale 1 when it is at least that
    // high, else the photo as it is; always JPEG at quality 0.92, whatever the file was.
    void theUploadIsThePhotoAtUploadSizeAndQuality_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<bool>("isJpeg");
        QTest::addColumn<QSize>("uploaded");
        QTest::newRow("JPEG higher than 1280") << QSize(1200, 2560) << 1.0 << true << QSize(600, 1280);
        QTest::newRow("PNG higher than 1280") << QSize(1200, 2560) << 1.0 << false << QSize(600, 1280);
        QTest::newRow("lower than 1280 goes as it is") << QSize(500, 1000) << 1.0 << true << QSize(500, 1000);
        QTest::newRow("2000 pixels at scale 2 are 1000 points: as it is")
            << QSize(1000, 2000) << 2.0 << false << QSize(1000, 2000);
        QTest::newRow("3000 pixels at scale 2 are drawn 1280 pixels high")
            << QSize(1500, 3000) << 2.0 << true << QSize(640, 1280);
    }
    void theUploadIsThePhotoAtUploadSizeAndQuality()
    {
        QFETCH(QSize, pixels);
        QFETCH(qreal, scale);
        QFETCH(bool, isJpeg);
        QFETCH(QSize, uploaded);
        QImage photo = filled(pixels.width(), pixels.height(), Qt::darkCyan);
        photo.setDevicePixelRatio(scale);
        auto view = makeView(photo, isJpeg);
        view->setSelectedFilter(kAnime);
        QTRY_COMPARE(m_service.uploads.size(), 1);
        const FakeService::Upload& upload = m_service.uploads.first();
        QVERIFY(upload.isJpeg);
        QCOMPARE(QImage::fromData(upload.data, "JPEG").size(), uploaded);
        // The encoder's quality shows in the quantisation tables it writes.
        const auto atUploadQuality = JpegEncoder::encode(filled(8, 8, Qt::gray), 0.92);
        QVERIFY(atUploadQuality);
        QCOMPARE(PictureFiles::jpegQuantizationTables(upload.data),
                 PictureFiles::jpegQuantizationTables(*atUploadQuality));
    }

    // The first status request goes out as soon as the upload is answered; after an answer
    // that is not final, the next one goes out 5 seconds later.
    void theJobIsPolledAtOnceThenFiveSecondsAfterEachAnswer()
    {
        ImageEditServices s = services();
        s.repollDelaySeconds = ImageEditServices().repollDelaySeconds;
        ImageEditView view(Image(filled(600, 800, Qt::darkCyan)), true, s);
        view.setSelectedFilter(kAnime);
        QTRY_COMPARE(m_service.uploads.size(), 1);
        m_service.answerUpload(job(QStringLiteral("queued")));
        QTRY_COMPARE_WITH_TIMEOUT(m_service.statusRequests.size(), 1, 3000); // well before 5 s

        QElapsedTimer clock;
        clock.start();
        m_service.answerStatus(job(QStringLiteral("processing")));
        QTRY_COMPARE_WITH_TIMEOUT(m_service.statusRequests.size(), 2, 10000);
        QVERIFY2(clock.elapsed() >= 4990, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(view.isLoading() && view.isPolling());
    }

    // Closing the screen does not stop a chain under way: every answer still goes through
    // the chain's own handling, which logs its event or asks again, and nothing is written
    // into the screen that is gone.
    void aChainGoesOnAfterItsScreenClosed_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("event");
        QTest::newRow("completed") << QVariant::fromValue(job("completed", base64Jpeg(filled(8, 8, Qt::red))))
                                   << "polling_completed";
        QTest::newRow("failed") << QVariant::fromValue(job("failed", {}, QStringLiteral("face_not_detected")))
                                << "polling_failed";
        QTest::newRow("422") << QVariant::fromValue(rejected(422)) << "polling_failed_422";
        QTest::newRow("500") << QVariant::fromValue(rejected(500)) << "polling_failed";
    }
    void aChainGoesOnAfterItsScreenClosed()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, event);
        auto view = makeView();
        startPolling(*view);
        view.reset();

        // A pending answer after the close: the chain asks again after its delay.
        m_service.answerStatus(job(QStringLiteral("processing")));
        QTRY_COMPARE(m_service.statusRequests, (QStringList{"job-1", "job-1"}));
        m_analytics->clear();
        if (answer.canConvert<NetworkError>())
            m_service.answerStatus(answer.value<NetworkError>());
        else
            m_service.answerStatus(answer.value<JobResponse>());
        QTRY_COMPARE(m_analytics->names(), QStringList{event});
        QTest::qWait(150);
        QCOMPARE(m_service.statusRequests.size(), 2); // the chain has ended
    }

    // The upload's answer reaches the chain when the screen has closed meanwhile: it
    // starts polling the job.
    void anUploadAnsweredAfterTheCloseStartsTheChain()
    {
        auto view = makeView();
        view->setSelectedFilter(kAnime);
        view.reset();
        m_service.answerUpload(job(QStringLiteral("queued")));
        QTRY_COMPARE(m_service.statusRequests, QStringList{"job-1"});
        m_service.answerStatus(job(QStringLiteral("completed")));
        QTRY_COMPARE(m_analytics->names().last(), QStringLiteral("polling_completed"));
    }

    // The denial counter belongs to the stored values, not to the screen: an answer that
    // comes after the screen closed still counts, on the thread it came on.
    void theDenialCounterCountsAnAnswerAfterTheClose_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("after");
        QTest::newRow("first denial") << qint64(0) << qint64(1);
        QTest::newRow("third") << qint64(3) << qint64(4);
        QTest::newRow("seventh stored") << qint64(7) << qint64(1);
    }
    void theDenialCounterCountsAnAnswerAfterTheClose()
    {
        QFETCH(qint64, stored);
        QFETCH(qint64, after);
        m_defaults->defaults().setInteger(stored, "notificationDeniedAlertShowCount");
        m_holdSettings = true;
        auto view = makeView();
        view->setSelectedFilter(kAnime);
        QTRY_VERIFY(m_heldSettings);
        view.reset();

        NotificationSettings denied;
        denied.authorizationStatus = NotificationAuthorizationStatus::Denied;
        std::thread([handler = m_heldSettings, denied] { handler(denied); }).join();
        QTRY_COMPARE(m_defaults->defaults().integer("notificationDeniedAlertShowCount"), after);
    }

    // A save asked for before the close still saves the picture it kept; only the alert
    // that would tell of it has no screen left.
    void aSaveAnsweredAfterTheCloseStillSaves()
    {
        auto view = makeView();
        showResultAndHoldItsSave(*view);
        view.reset();

        m_library->release();
        QTRY_COMPARE(m_library->savedCount(), 1);
        QTest::qWait(50); // the save's own answer comes and finds no screen
    }

    void statusOutcomes_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("eventError");

        const QString description422 = QStringLiteral("Response status code was unacceptable: 422.");
        QTest::newRow("422") << QVariant::fromValue(rejected(422)) << true << "body_not_found"
                             << "polling_failed_422" << description422;
        QTest::newRow("500") << QVariant::fromValue(rejected(500)) << true << "generic_error_message"
                             << "polling_failed"
                             << "Response status code was unacceptable: 500.";
        QTest::newRow("time-out") << QVariant::fromValue(NetworkError{
                                         NetworkError::Kind::Transport, 0,
                                         "URLSessionTask failed with error: The request timed out."})
                                  << true << "generic_error_message"
                                  << "polling_failed"
                                  << "URLSessionTask failed with error: The request timed out.";
        QTest::newRow("failed with text")
            << QVariant::fromValue(job("failed", {}, QString("face_not_detected"))) << true
            << "face_not_detected"
            << "polling_failed"
            << "face_not_detected";
        QTest::newRow("failed without text") << QVariant::fromValue(job("failed")) << true << ""
                                             << "polling_failed"
                                             << "";
        QTest::newRow("completed, line break in the picture")
            << QVariant::fromValue(job("completed", base64Jpeg(filled(8, 8, Qt::red)).insert(8, '\n')))
            << false << ""
            << "polling_completed"
            << "";
        QTest::newRow("completed, bytes that are no picture")
            << QVariant::fromValue(job("completed", QString("aGVsbG8="))) << false << ""
            << "polling_completed"
            << "";
        QTest::newRow("completed without a picture") << QVariant::fromValue(job("completed")) << false << ""
                                                     << "polling_completed"
                                                     << "";
    }
    void statusOutcomes()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, alert);
        QFETCH(QString, message);
        QFETCH(QString, event);
        QFETCH(QString, eventError);

        auto view = makeView();
        startPolling(*view);
        m_analytics->clear();
        if (answer.canConvert<NetworkError>())
            m_service.answerStatus(answer.value<NetworkError>());
        else
            m_service.answerStatus(answer.value<JobResponse>());
        QTRY_VERIFY(!view->isLoading());
        QVERIFY(!view->isPolling());
        QVERIFY(!view->jobId());
        QCOMPARE(view->showAlert(), alert);
        if (alert) {
            QCOMPARE(view->alertTitle(), QStringLiteral("error"));
            QCOMPARE(view->alertMessage(), message);
        }
        QVERIFY(!view->generatedImage()); // nothing replaces the photo
        QCOMPARE(m_analytics->names(), QStringList{event});
        if (event != QLatin1String("polling_completed"))
            QCOMPARE(m_analytics->events().first().parameters.value("error"), eventError);
        QTest::qWait(100);
        QCOMPARE(m_service.statusRequests.size(), 1);
    }

    // A picture with more pixels than the app opens is a failed generation: the generic
    // alert, and nothing of it kept.
    void aPictureOverThePixelLimitShowsTheGenericAlert()
    {
        auto view = makeView();
        startPolling(*view);
        m_analytics->clear();
        const QString huge = QString::fromLatin1(PictureFiles::pngHeader(20000, 20000).toBase64());
        m_service.answerStatus(job(QStringLiteral("completed"), huge));
        QTRY_VERIFY(view->showAlert());
        QCOMPARE(view->alertTitle(), QStringLiteral("error"));
        QCOMPARE(view->alertMessage(), QStringLiteral("generic_error_message"));
        QVERIFY(!view->generatedImage());
        QVERIFY(!view->isLoading() && !view->isPolling() && !view->jobId());
        QCOMPARE(m_analytics->names(), QStringList{"polling_completed"});
    }

    // A picture that can take long to decode does not hold up the screen: it is decoded on
    // a worker while the screen stays as it was, loading overlay up and the job polled;
    // then the completion is made in one step, the overlay gone and the picture shown
    // together.
    void aLargePictureIsDecodedOffTheMainThread()
    {
        auto view = makeView();
        startPolling(*view);
        m_analytics->clear();
        std::optional<bool> shownWhenTheOverlayWent;
        connect(view.get(), &ImageEditView::isLoadingChanged, this, [&] {
            if (view->isLoading())
                return;
            // Looked at on the next turn: a picture still on its way is not there yet.
            QMetaObject::invokeMethod(
                this, [&] { shownWhenTheOverlayWent = view->generatedImage().has_value(); },
                Qt::QueuedConnection);
        });

        const QString large =
            QString::fromLatin1(PictureFiles::encoded(filled(3000, 2000, Qt::blue), "JPEG").toBase64());
        view->handleJobStatusResult(job(QStringLiteral("completed"), large));
        QVERIFY(view->isLoading() && view->isPolling() && view->jobId());
        QVERIFY(!view->generatedImage());
        QVERIFY(m_analytics->events().isEmpty());

        QTRY_VERIFY(view->generatedImage().has_value());
        QCOMPARE(view->generatedImage()->pixelSize(), QSize(3000, 2000));
        QVERIFY(!view->isLoading() && !view->isPolling() && !view->jobId());
        QVERIFY(!view->showOriginalImage());
        QVERIFY(view->showFeedbackView());
        QCOMPARE(m_analytics->names(), QStringList{"polling_completed"});
        QTRY_VERIFY(shownWhenTheOverlayWent.has_value());
        QVERIFY(*shownWhenTheOverlayWent);
    }

    void aFailedUploadShowsTheGenericMessageAndNoEvent()
    {
        auto view = makeView();
        view->setSelectedFilter(kAnime);
        m_analytics->clear();
        m_service.answerUpload(rejected(422));
        QTRY_VERIFY(view->showAlert());
        QCOMPARE(view->alertTitle(), QStringLiteral("error"));
        QCOMPARE(view->alertMessage(), QStringLiteral("generic_error_message"));
        QVERIFY(!view->isLoading());
        QVERIFY(m_analytics->events().isEmpty());
        QVERIFY(m_console->lines().contains("Error occurred: Response status code was unacceptable: 422."));
        QVERIFY(m_service.statusRequests.isEmpty());
    }

    void aPhotoThatCannotBeEncodedSendsNothing()
    {
        auto view = std::make_unique<ImageEditView>(Image(), true, services());
        view->setSelectedFilter(kAnime);
        QVERIFY(view->isLoading());
        QTRY_VERIFY(!view->isLoading());
        QCOMPARE(m_console->lines().value(0), QStringLiteral("Failed to compress the image"));
        QCOMPARE(m_analytics->names(), QStringList{"anime_1_apply"});
        flush();
        QCOMPARE(m_requests, QStringList{"settings"});
    }

    // A job that never reaches a final status is polled as always until ten minutes after
    // the upload's answer; then the run ends as a failed status request does.
    void aJobThatNeverEndsEndsTheRunAfterTenMinutes()
    {
        QCOMPARE(ImageEditServices().jobTimeLimitSeconds, 600.0);
        using namespace std::chrono_literals;
        auto view = makeView();
        startPolling(*view);
        m_analytics->clear();

        m_now += 599s;
        m_service.answerStatus(job(QStringLiteral("unknown to the app")));
        QTRY_COMPARE(m_service.statusRequests.size(), 2);
        QVERIFY(view->isLoading() && view->isPolling());

        m_now += 1s;
        m_service.answerStatus(job(QStringLiteral("unknown to the app")));
        QTRY_VERIFY(view->showAlert());
        QCOMPARE(view->alertTitle(), QStringLiteral("error"));
        QCOMPARE(view->alertMessage(), QStringLiteral("generic_error_message"));
        QVERIFY(!view->isLoading() && !view->isPolling() && !view->jobId());
        QCOMPARE(m_analytics->names(), QStringList{"polling_failed"});
        QVERIFY(m_analytics->events().first().parameters.value("error").contains("10 minutes"));
        // No request follows: the next would have gone out after the delay.
        QTest::qWait(200);
        QCOMPARE(m_service.statusRequests.size(), 2);
    }

    void aJobIdThatFormsNoRequestEndsTheRun()
    {
        m_service.refuseJobIds = true;
        auto view = makeView();
        view->setSelectedFilter(kAnime);
        m_service.answerUpload(job(QStringLiteral("queued")));
        QTRY_VERIFY(view->showAlert());
        QCOMPARE(view->alertMessage(), QStringLiteral("generic_error_message"));
        QVERIFY(!view->isLoading() && !view->isPolling());
        QCOMPARE(m_analytics->names().last(), QStringLiteral("polling_failed"));
    }

    void theUploadCarriesTheStylesWholeMode()
    {
        // Remote style lists may number their styles beyond 32 bits.
        const FilterOption wide{QStringLiteral("Wide"), 5'000'000'001, QStringLiteral("wide")};
        auto view = makeView();
        view->setSelectedFilter(wide);
        QTRY_COMPARE(m_service.uploads.size(), 1);
        QCOMPARE(m_service.uploads.first().mode, qint64(5'000'000'001));
        QCOMPARE(m_analytics->names(), QStringList{"wide_5000000001_apply"});
    }

    void theStripTakesAStyleListThatArrivesWhileTheScreenIsOpen()
    {
        QList<FilterOption> remoteList{kAnime};
        int reads = 0;
        std::function<void()> valuesActivated;
        QObject* watcher = nullptr;
        ImageEditServices s = services();
        s.filterOptions = [&] {
            ++reads;
            return remoteList;
        };
        s.watchRemoteValues = [&](QObject* context, std::function<void()> changed) {
            watcher = context;
            valuesActivated = std::move(changed);
        };
        ImageEditView view(Image(filled(600, 800, Qt::darkCyan)), true, s);
        QCOMPARE(watcher, &view);
        QSignalSpy listChanged(&view, &ImageEditView::shownFilterOptionsChanged);
        QCOMPARE(view.shownFilterOptions(), QList<FilterOption>{kAnime});
        QCOMPARE(reads, 1);

        // Changes of the screen's state do not read the list again.
        remoteList = {kAnime, kCyberpunk};
        view.setShowAlert(true);
        view.setShowAlert(false);
        view.setShowThumbsUpToast(true);
        QCoreApplication::processEvents();
        QCOMPARE(reads, 1);
        QCOMPARE(view.shownFilterOptions().size(), 1);

        // New remote values becoming active show the new list.
        QVERIFY(valuesActivated);
        valuesActivated();
        QCOMPARE(reads, 2);
        QCOMPARE(view.shownFilterOptions().size(), 2);
        QCOMPARE(view.shownFilterOptions().at(1), kCyberpunk);
        QCOMPARE(listChanged.count(), 1);

        // An activation that finds the same list publishes nothing.
        valuesActivated();
        QCOMPARE(listChanged.count(), 1);
    }

    void feedbackUsesTheStyleSelectedAtTheTap()
    {
        auto view = makeView();
        view->toggleOriginalImage();
        QVERIFY(view->showOriginalImage()); // nothing to compare yet

        startPolling(*view, kCyberpunk);
        m_service.answerStatus(job("completed", base64Jpeg(filled(16, 16, Qt::blue))));
        QTRY_VERIFY(view->generatedImage().has_value());
        view->toggleOriginalImage();
        QVERIFY(view->showOriginalImage());
        view->toggleOriginalImage();
        QVERIFY(!view->showOriginalImage());

        m_analytics->clear();
        view->dislikeResult();
        QCOMPARE(m_analytics->names(), QStringList{"cyberpunk_5_dislike"});
        QCOMPARE(view->alertTitle(), QStringLiteral("info"));
        QCOMPARE(view->alertMessage(), QStringLiteral("thumbs_down_message"));
        QVERIFY(view->showAlert());
        QVERIFY(!view->showFeedbackView());

        // A second style whose job fails leaves the first result; the tap logs the second style.
        view->dismissAlert();
        view->setSelectedFilter(kAnime);
        m_service.answerUpload(rejected(500));
        QTRY_VERIFY(view->showAlert());
        QVERIFY(view->generatedImage().has_value());
        m_analytics->clear();
        view->likeResult();
        QCOMPARE(m_analytics->names(), QStringList{"anime_1_like"});
        QVERIFY(view->showThumbsUpToast());
        QCOMPARE(QString(view->alertTitle()), QStringLiteral("error")); // dismissal keeps the texts
    }

    // A later job's picture brings the feedback row back and shows the result, whatever
    // the row and the switch were set to.
    void aNewResultBringsTheFeedbackRowBack()
    {
        auto view = makeView();
        startPolling(*view);
        m_service.answerStatus(job("completed", base64Jpeg(filled(16, 16, Qt::blue))));
        QTRY_VERIFY(view->generatedImage().has_value());
        view->likeResult();
        view->toggleOriginalImage();
        QVERIFY(!view->showFeedbackView() && view->showOriginalImage());

        view->setSelectedFilter(kCyberpunk);
        QTRY_COMPARE(m_service.uploads.size(), 2);
        QVERIFY(view->showOriginalImage()); // a new run clears nothing
        m_service.answerUpload(job(QStringLiteral("queued")));
        QTRY_COMPARE(m_service.statusCompletions.size(), 1);
        m_service.answerStatus(job("completed", base64Jpeg(filled(20, 10, Qt::red))));
        QTRY_COMPARE(view->generatedImage()->pixelSize(), QSize(20, 10));
        QVERIFY(view->showFeedbackView());
        QVERIFY(!view->showOriginalImage());
        QVERIFY(view->showsFeedbackRow());
    }

    // Which picture the picture area shows, and whether the save button and the feedback
    // row are there, along the steps that change them.
    void whatTheLayoutShows()
    {
        auto view = makeView();
        const Image photo = view->selectedImage();
        QSignalSpy pictureChanged(view.get(), &ImageEditView::shownPictureChanged);
        QSignalSpy rowChanged(view.get(), &ImageEditView::showsFeedbackRowChanged);
        // No result yet, although both switches start as true.
        QCOMPARE(view->shownPicture(), photo);
        QVERIFY(!view->hasGeneratedImage());
        QVERIFY(!view->showsFeedbackRow());

        startPolling(*view);
        m_service.answerStatus(job("completed", base64Jpeg(filled(16, 16, Qt::blue))));
        QTRY_VERIFY(view->hasGeneratedImage());
        const Image result = *view->generatedImage();
        QCOMPARE(view->shownPicture(), result);
        QVERIFY(view->showsFeedbackRow());
        QVERIFY(pictureChanged.count() > 0);
        QVERIFY(rowChanged.count() > 0);

        view->toggleOriginalImage();
        QCOMPARE(view->shownPicture(), photo);
        QVERIFY(view->hasGeneratedImage());
        view->toggleOriginalImage();
        QCOMPARE(view->shownPicture(), result);

        rowChanged.clear();
        view->likeResult();
        QVERIFY(!view->showsFeedbackRow());
        QCOMPARE(rowChanged.count(), 1);
        QVERIFY(view->hasGeneratedImage());
    }

    // The rating card and the prompt: a new state each time they are shown, closed by
    // their own buttons through `closed`.
    void overlaysCloseThroughTheirState()
    {
        auto view = makeView();
        QCOMPARE(view->ratingView(), nullptr);
        view->setShowingRatingView(true);
        QPointer<CustomRatingView> card = view->ratingView();
        QVERIFY(card);
        QCOMPARE(card->rating(), 5.0);
        QVERIFY(!card->submitTappedBefore());
        card->setRating(1);
        card->submitTapped(); // below two stars the card stays
        QVERIFY(view->showingRatingView());
        card->notNowTapped();
        QVERIFY(!view->showingRatingView());
        QCOMPARE(view->ratingView(), nullptr);
        QTRY_VERIFY(!card);

        // Shown again: five stars again, and the submit of before is read now.
        view->setShowingRatingView(true);
        QVERIFY(view->ratingView());
        QCOMPARE(view->ratingView()->rating(), 5.0);
        QVERIFY(view->ratingView()->submitTappedBefore());
        view->ratingView()->submitTapped();
        QVERIFY(!view->showingRatingView());

        view->setShouldShowEnableNotificationPopup(true);
        QPointer<PushNotificationPopup> prompt = view->notificationPopup();
        QVERIFY(prompt);
        prompt->cancel();
        QVERIFY(!view->shouldShowEnableNotificationPopup());
        QCOMPARE(view->notificationPopup(), nullptr);
        QTRY_VERIFY(!prompt);
    }

    void saveOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("succeed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("savedCount");
        using S = PhotoLibrary::AuthorizationStatus;
        QTest::newRow("saved") << int(S::Authorized) << true << ""
                               << "success"
                               << "saved_to_gallery" << 1;
        QTest::newRow("denied") << int(S::Denied) << true << ""
                                << "error"
                                << "photo_library_access_denied" << 0;
        QTest::newRow("limited") << int(S::Limited) << true << ""
                                 << "error"
                                 << "photo_library_access_denied" << 0;
        QTest::newRow("not determined") << int(S::NotDetermined) << true << ""
                                        << "error"
                                        << "photo_library_access_denied" << 0;
        QTest::newRow("disk full") << int(S::Authorized) << false << "No space left on device"
                                   << "error"
                                   << "Error saving image: %@" << 0;
    }
    void saveOutcomes()
    {
        QFETCH(int, status);
        QFETCH(bool, succeed);
        QFETCH(QString, error);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, savedCount);
        m_library->status = static_cast<PhotoLibrary::AuthorizationStatus>(status);
        m_library->succeed = succeed;
        if (!error.isEmpty())
            m_library->error = error;

        auto view = makeView();
        startPolling(*view);
        m_service.answerStatus(job("completed", base64Jpeg(filled(24, 12, Qt::green))));
        QTRY_VERIFY(view->generatedImage().has_value());
        m_analytics->clear();

        view->saveGeneratedImage();
        QTRY_VERIFY(view->showAlert());
        QCOMPARE(view->alertTitle(), title);
        QCOMPARE(view->alertMessage(), message);
        if (!error.isEmpty())
            QCOMPARE(view->alertMessageArguments(), QStringList{error});
        QCOMPARE(m_library->saved.size(), savedCount);
        if (savedCount)
            QCOMPARE(m_library->saved.first().size(), QSize(24, 12));
        QVERIFY(m_analytics->events().isEmpty());
    }

    // The save keeps the picture shown at the tap, even when a later job replaces it before
    // the library answers; two taps save two assets.
    void aSaveKeepsThePictureOfItsTap()
    {
        auto view = makeView();
        showResultAndHoldItsSave(*view);

        view->setSelectedFilter(kCyberpunk);
        QTRY_COMPARE(m_service.uploads.size(), 2);
        m_service.answerUpload(job(QStringLiteral("queued")));
        QTRY_COMPARE(m_service.statusCompletions.size(), 1);
        m_service.answerStatus(job("completed", base64Jpeg(filled(10, 30, Qt::red))));
        QTRY_COMPARE(view->generatedImage()->pixelSize(), QSize(10, 30));

        m_library->release();
        QTRY_COMPARE(m_library->savedCount(), 1);
        m_library->holdAnswer = false;
        view->saveGeneratedImage();
        QTRY_COMPARE(m_library->savedCount(), 2);
        std::lock_guard lock(m_library->mutex);
        QCOMPARE(m_library->saved.at(0).size(), QSize(24, 12));
        QCOMPARE(m_library->saved.at(1).size(), QSize(10, 30));
    }

    void aFailureWithoutAnErrorIsSilent()
    {
        m_library->succeed = false;
        auto view = makeView();
        startPolling(*view);
        m_service.answerStatus(job("completed", base64Jpeg(filled(8, 8, Qt::green))));
        QTRY_VERIFY(view->generatedImage().has_value());
        view->saveGeneratedImage();
        QTest::qWait(100);
        QVERIFY(!view->showAlert());
    }

    void ratingThresholds_data()
    {
        QTest::addColumn<qint64>("f");
        QTest::addColumn<QList<qint64>>("thresholds"); // for n = 0, 1, 2, ...; the last one resets
        QTest::newRow("1") << qint64(1) << QList<qint64>{1, 2, 4, 8, 5, 7, 11, 17, 25, 38, 1};
        QTest::newRow("2") << qint64(2) << QList<qint64>{2, 4, 8, 6, 10, 14, 22, 34, 50, 2};
        QTest::newRow("5") << qint64(5) << QList<qint64>{5, 5, 10, 15, 25, 35, 5};
        QTest::newRow("10") << qint64(10) << QList<qint64>{10, 10, 20, 30, 50, 10};
        QTest::newRow("20") << qint64(20) << QList<qint64>{20, 20, 40, 20};
        QTest::newRow("18 reaches 54 without starting again")
            << qint64(18) << QList<qint64>{18, 18, 36, 54, 18};
        QTest::newRow("30") << qint64(30) << QList<qint64>{30, 30, 30};
        QTest::newRow("60") << qint64(60) << QList<qint64>{60};
    }
    void ratingThresholds()
    {
        QFETCH(qint64, f);
        QFETCH(QList<qint64>, thresholds);
        for (qsizetype n = 0; n < thresholds.size(); ++n) {
            bool reset = false;
            QCOMPARE(ImageEditView::ratingThreshold(f, n, &reset), thresholds[n]);
            QCOMPARE(reset, n == thresholds.size() - 1);
        }
    }

    void extremeThresholdsSaturate()
    {
        bool reset = false;
        QCOMPARE(ImageEditView::ratingThreshold(0, 100, &reset), 0);
        QVERIFY(!reset);
        QCOMPARE(ImageEditView::ratingThreshold(-3, 70, &reset), std::numeric_limits<qint64>::min());
        QCOMPARE(ImageEditView::ratingThreshold(std::numeric_limits<qint64>::max(), 0, &reset),
                 std::numeric_limits<qint64>::max());
        QVERIFY(reset);
    }

    // With the flag on and no submit, the card comes up at the opening that brings the open
    // count to the threshold of the remote frequency and the not-now count, not one before.
    void theCardComesUpWhenTheOpenCountReachesTheThreshold_data()
    {
        QTest::addColumn<qint64>("frequency");
        QTest::addColumn<qint64>("notNow");
        QTest::addColumn<qint64>("threshold");
        QTest::addColumn<qint64>("notNowAfter");
        QTest::newRow("default 20") << qint64(20) << qint64(0) << qint64(20) << qint64(0);
        QTest::newRow("20, one not now") << qint64(20) << qint64(1) << qint64(20) << qint64(1);
        QTest::newRow("20, two not now") << qint64(20) << qint64(2) << qint64(40) << qint64(2);
        QTest::newRow("20, three not now start again") << qint64(20) << qint64(3) << qint64(20) << qint64(0);
        QTest::newRow("remote 5") << qint64(5) << qint64(0) << qint64(5) << qint64(0);
        QTest::newRow("remote 5, three not now") << qint64(5) << qint64(3) << qint64(15) << qint64(3);
        QTest::newRow("remote 0: the first opening") << qint64(0) << qint64(0) << qint64(1) << qint64(0);
    }
    void theCardComesUpWhenTheOpenCountReachesTheThreshold()
    {
        QFETCH(qint64, frequency);
        QFETCH(qint64, notNow);
        QFETCH(qint64, threshold);
        QFETCH(qint64, notNowAfter);
        m_flags.insert("should_show_app_rating_popup", true);
        m_frequency = frequency;
        UserDefaults& defaults = m_defaults->defaults();
        defaults.setInteger(notNow, "notNowTapCount");
        defaults.setInteger(threshold - 1, "appOpenCount");
        auto view = makeView();
        view->scheduleRatingPrompt(); // one opening short
        QVERIFY(!view->showingRatingView());
        QCOMPARE(defaults.integer("appOpenCount"), threshold - 1);
        QVERIFY(m_analytics->events().isEmpty());

        view->recordAppOpen();
        QVERIFY(view->showingRatingView());
        QVERIFY(view->ratingView());
        QCOMPARE(defaults.integer("appOpenCount"), 0);
        QCOMPARE(defaults.integer("notNowTapCount"), notNowAfter);
        const QList<RecordingAnalytics::Event> shown{{QStringLiteral("app_rating_dialog_shown"), {}}};
        QCOMPARE(m_analytics->events(), shown);
        QCOMPARE(m_reviewRequests, 0);
    }

    // Once the card was submitted, the schedule asks the store-review pacing instead: the
    // system's request comes 2 seconds later, and only when the pacing allows one.
    void afterASubmitTheScheduleAsksForTheStoreReview()
    {
        TestConfig::install();
        auto storeReview = std::make_shared<FakeStoreReview>();
        StoreReview::setSharedForTesting(storeReview);
        ImageEditServices s = services();
        s.requestStoreReviewIfDue = ImageEditServices::live().requestStoreReviewIfDue;
        ImageEditView view(Image(filled(600, 800, Qt::darkCyan)), true, s);
        UserDefaults& defaults = m_defaults->defaults();
        defaults.setBool(true, "submitTappedBefore");

        // Asked for this version already: not due.
        defaults.setString(StoreReviewManager().currentAppVersion(), "lastVersionPromptedForReviewKey");
        view.scheduleRatingPrompt();
        defaults.removeObject("lastVersionPromptedForReviewKey");
        QElapsedTimer clock;
        clock.start();
        view.scheduleRatingPrompt();
        QTRY_COMPARE_WITH_TIMEOUT(storeReview->requestCount, 1, 5000);
        QVERIFY2(clock.elapsed() >= 1990, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(300); // a request from the first evaluation would have come by now
        QCOMPARE(storeReview->requestCount, 1);
        QVERIFY(!view.showingRatingView());
        QVERIFY(m_analytics->events().isEmpty());
        StoreReview::setSharedForTesting(nullptr);
    }

    void theScheduleWithoutTheCard()
    {
        UserDefaults& defaults = m_defaults->defaults();
        auto view = makeView();

        // Flag off: no card, but a large not-now count is still reset.
        defaults.setInteger(3, "notNowTapCount");
        defaults.setInteger(500, "appOpenCount");
        view->scheduleRatingPrompt();
        QVERIFY(!view->showingRatingView());
        QCOMPARE(defaults.integer("notNowTapCount"), 0);

        // An open count of 0 never raises the card, even with a frequency of 0.
        m_flags.insert("should_show_app_rating_popup", true);
        m_frequency = 0;
        defaults.setInteger(0, "appOpenCount");
        view->scheduleRatingPrompt();
        QVERIFY(!view->showingRatingView());
        QCOMPARE(m_reviewRequests, 0);

        // After a submit, the store review is asked for instead, flag on or off.
        defaults.setBool(true, "submitTappedBefore");
        defaults.setInteger(100, "appOpenCount");
        view->scheduleRatingPrompt();
        m_flags.insert("should_show_app_rating_popup", false);
        view->scheduleRatingPrompt();
        QVERIFY(!view->showingRatingView());
        QCOMPARE(m_reviewRequests, 2);
    }

    void deniedNotificationsPromptEverySeventhStart_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<qint64>("after");
        QTest::newRow("first denial") << qint64(0) << true << qint64(1);
        QTest::newRow("second") << qint64(1) << false << qint64(2);
        QTest::newRow("third") << qint64(3) << false << qint64(4);
        QTest::newRow("seventh") << qint64(6) << false << qint64(7);
        QTest::newRow("eighth: seven stored") << qint64(7) << true << qint64(1);
        QTest::newRow("beyond") << qint64(12) << true << qint64(1);
    }
    void deniedNotificationsPromptEverySeventhStart()
    {
        QFETCH(qint64, stored);
        QFETCH(bool, prompt);
        QFETCH(qint64, after);
        m_defaults->defaults().setInteger(stored, "notificationDeniedAlertShowCount");
        m_notificationStatus = NotificationAuthorizationStatus::Denied;
        auto view = makeView();
        // The prompt comes up on the main thread, before its counter is stored.
        std::optional<std::pair<bool, qint64>> whenRaised;
        connect(view.get(), &ImageEditView::shouldShowEnableNotificationPopupChanged, this, [&] {
            whenRaised.emplace(MainQueue::isMainThread(),
                               m_defaults->defaults().integer("notificationDeniedAlertShowCount"));
        });
        view->setSelectedFilter(kAnime);
        QTRY_COMPARE(m_defaults->defaults().integer("notificationDeniedAlertShowCount"), after);
        QTest::qWait(30);
        QCOMPARE(view->shouldShowEnableNotificationPopup(), prompt);
        QCOMPARE(whenRaised.has_value(), prompt);
        if (prompt)
            QCOMPARE(*whenRaised, std::make_pair(true, stored));
    }

    void otherNotificationStatusesOnlyPrint_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        using N = NotificationAuthorizationStatus;
        QTest::newRow("not determined") << int(N::NotDetermined) << "Notification permission not determined";
        QTest::newRow("authorised") << int(N::Authorized) << "Notification permission granted";
        QTest::newRow("provisional") << int(N::Provisional)
                                     << "Notification permission granted provisionally";
        QTest::newRow("ephemeral") << int(N::Ephemeral) << "Notification permission granted temporarily";
        QTest::newRow("unknown") << 99 << "Unknown notification permission status";
    }
    void otherNotificationStatusesOnlyPrint()
    {
        QFETCH(int, status);
        QFETCH(QString, line);
        m_defaults->defaults().setInteger(3, "notificationDeniedAlertShowCount");
        auto view = makeView();
        NotificationSettings settings;
        settings.authorizationStatus = static_cast<NotificationAuthorizationStatus>(status);
        view->handleNotificationSettings(settings);
        QCOMPARE(m_console->lines(), QStringList{line});
        QTest::qWait(20);
        QVERIFY(!view->shouldShowEnableNotificationPopup());
        QCOMPARE(m_defaults->defaults().integer("notificationDeniedAlertShowCount"), 3);
    }
};

LUMIVEX_TEST_MAIN(TestImageEditView)
#include "tst_imageeditview.moc"
