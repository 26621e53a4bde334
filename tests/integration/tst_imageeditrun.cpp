// Generation runs of the editing screen against the local stand-in of the service, over
// real TLS: the screen's own handling of every answer the service can give.

#include "components/imagepreparation.h"
#include "creation/imageeditview.h"
#include "services/networkmanager.h"
#include "support/devservice.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// kAnime is the style startRun uses by default.
const FilterOption kAnime{QStringLiteral("Anime"), 1, QStringLiteral("anime")};
// Running with this style makes the run's first analytics event ghibli_4_apply, as
// aRunPollsUntilThePictureIsShown checks.
const FilterOption kGhibli{QStringLiteral("Ghibli"), 4, QStringLiteral("Ghibli")};

// Hue is (3x + y) mod 360, so pixel (100, 20) gets hue 320. The picture has no flat regions, and
// its encoded size depends on its dimensions.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor::fromHsv((x * 3 + y) % 360, 160, 220));
    return image;
}

// Wraps a raw JSON text as the body of the service's status answers. This lets rows send
// hand-written or broken status records that a QJsonObject could not hold.
QJsonObject statusBody(const QString& json)
{
    return {{"job_status", QJsonObject{{"body", json}}}};
}

} // namespace

// Each test function gets a fresh NetworkManager, keychain, defaults, analytics and console
// capture. The service started once in initTestCase runs on across all of them, with its switches
// cleared in init.
class TestImageEditRun : public QObject {
    Q_OBJECT

private:
    DevService m_service;
    std::unique_ptr<NetworkManager> m_network;
    std::unique_ptr<ScopedUserDefaults> m_defaults;
    std::unique_ptr<ScopedKeychain> m_keychain;
    std::shared_ptr<RecordingAnalytics> m_analytics;
    std::unique_ptr<ConsoleCapture> m_console;

    // Live screen services, with generation going through this test's NetworkManager, every remote
    // flag off and a 50 ms repoll delay so polling chains finish quickly.
    ImageEditServices services()
    {
        ImageEditServices s;
        s.records = ScreenRecords::live();
        s.ratingCard = CustomRatingServices::live();
        s.notificationPopup = PushNotificationPopupServices::live();
        s.useGenerationClient(*m_network);
        s.remoteFlag = [](const QString&) { return false; };
        s.appRatingShowFrequency = [] { return qint64(20); };
        s.repollDelaySeconds = 0.05;
        return s;
    }

    // Choosing the filter starts the run. The view is returned at once while the upload and polls
    // go on, so callers wait with waitForEnd or their own QTRY checks.
    std::unique_ptr<ImageEditView> startRun(const FilterOption& style = kAnime,
                                            QImage picture = photo(640, 480), bool isJpeg = true)
    {
        auto view = std::make_unique<ImageEditView>(Image(picture), isJpeg, services());
        view->setSelectedFilter(style);
        return view;
    }

    // Ends when loading drops, which happens both when a result arrives and when an alert ends the
    // run; after 20 s the test fails.
    static void waitForEnd(ImageEditView& view) { QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        // The config is read from the started service, so it is installed only after start
        // succeeded.
        TestConfig::install(m_service.config());
    }

    void init()
    {
        // Clears the switches of the previous test, so its rules cannot reach this one.
        m_service.setSwitches({});
        // A new manager per test; cleanup destroys it last, after the fakes it may use are
        // removed.
        m_network = std::make_unique<NetworkManager>(m_service.config());
        m_defaults = std::make_unique<ScopedUserDefaults>();
        m_keychain = std::make_unique<ScopedKeychain>();
        m_analytics = RecordingAnalytics::install();
        m_console = std::make_unique<ConsoleCapture>();
    }

    void cleanup()
    {
        m_console.reset();
        RecordingAnalytics::uninstall();
        m_keychain.reset();
        m_defaults.reset();
        m_network.reset();
    }

    void aRunPollsUntilThePictureIsShown()
    {
        // Two pending polls give three status GETs: two answers still processing and a third that
        // completes, as counted at the end.
        m_service.setSwitches({{"pending_polls", 2}});
        auto view = startRun(kGhibli);
        waitForEnd(*view);
        QVERIFY(!view->showAlert());
        QVERIFY(view->generatedImage().has_value());
        QVERIFY(!view->showOriginalImage());
        QVERIFY(view->showFeedbackView());

        const QStringList names = m_analytics->names();
        QCOMPARE(names.first(), QStringLiteral("ghibli_4_apply"));
        QCOMPARE(names.last(), QStringLiteral("polling_completed"));
        // Four successes: one for the upload and one for each of the three status answers.
        QCOMPARE(names.count("generate_success"), 4); // the upload and three status answers

        int statusRequests = 0;
        for (const QJsonObject& request : m_service.requests()) {
            if (request.value("method").toString() == "GET" &&
                request.value("target").toString().contains("/generate/"))
                ++statusRequests;
        }
        QCOMPARE(statusRequests, 3);
    }

    // Closing the editing screen while its job is polled does not stop the chain: the
    // service still sees every status request and the run's events are still logged.
    void theChainOutlivesItsScreen()
    {
        // The service's log runs on across the tests: count from here.
        auto statusRequests = [this] {
            // The count covers only GETs to a /generate/ path, so the upload POST and any other
            // requests are left out.
            int count = 0;
            for (const QJsonObject& request : m_service.requests()) {
                if (request.value("method").toString() == "GET" &&
                    request.value("target").toString().contains("/generate/"))
                    ++count;
            }
            return count;
        };
        const int before = statusRequests();
        m_service.setSwitches({{"pending_polls", 2}});
        auto view = startRun(kGhibli);
        // Waits until exactly the first status request has gone out, so the screen is destroyed in
        // the middle of the chain.
        QTRY_COMPARE_WITH_TIMEOUT(statusRequests() - before, 1, 20000);
        view.reset();

        QTRY_COMPARE_WITH_TIMEOUT(m_analytics->names().last(), QStringLiteral("polling_completed"), 20000);
        // Three status requests in all, the same number as when the screen stays open.
        QCOMPARE(statusRequests() - before, 3);
        QCOMPARE(m_analytics->names().count("generate_success"), 4); // the upload and three status answers
    }

    // Whatever the file was, the service receives the photo redrawn 1280 high and encoded
    // as JPEG at quality 0.92.
    void thePhotoGoesUpAsJpeg_data()
    {
        QTest::addColumn<bool>("isJpeg");
        QTest::newRow("PNG photo") << false;
        QTest::newRow("JPEG photo") << true;
    }
    void thePhotoGoesUpAsJpeg()
    {
        QFETCH(bool, isJpeg);
        // No pending polls keeps the run short; only the upload form matters here.
        m_service.setSwitches({{"pending_polls", 0}});
        // A 900x1600 photo is taller than 1280, so redrawing it 1280 high really changes its
        // pixels.
        const Image picked(photo(900, 1600));
        // The expected bytes come from the same preparation helpers with the same arguments; the
        // service reports only their size and SHA-256, which are compared below.
        const std::optional<QByteArray> expected =
            ImagePreparation::jpegUploadData(ImagePreparation::resized(picked, 1280, 1), isJpeg, 0.92);
        QVERIFY(expected);
        auto view = startRun(kAnime, picked.toQImage(), isJpeg);
        waitForEnd(*view);
        QJsonObject form;
        // The last POST in the shared log is this run's upload.
        for (const QJsonObject& request : m_service.requests()) {
            if (request.value("method").toString() == "POST")
                form = request.value("form").toObject();
        }
        QCOMPARE(form.value("image_filename").toString(), QStringLiteral("image.jpg"));
        QCOMPARE(form.value("image_content_type").toString(), QStringLiteral("image/jpeg"));
        QCOMPARE(form.value("output_format").toString(), QStringLiteral("jpeg"));
        QCOMPARE(form.value("mode").toString(), QStringLiteral("1"));
        // Size and hash together show the uploaded bytes equal the prepared JPEG, for both PNG and
        // JPEG input.
        QCOMPARE(form.value("image_size").toInteger(), expected->size());
        QCOMPARE(
            form.value("image_sha256").toString(),
            QString::fromLatin1(QCryptographicHash::hash(*expected, QCryptographicHash::Sha256).toHex()));
    }

    // Each row gives the service switches, the alert message expected and the last analytics event
    // the run must log.
    void endingsWithAnAlert_data()
    {
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("event");

        QTest::newRow("job failed with a text")
            << QJsonObject{{"fail_jobs", true}, {"job_error", "face_not_detected"}, {"pending_polls", 0}}
            << "face_not_detected"
            << "polling_failed";
        // A failed status with no error text leaves the alert message empty.
        QTest::newRow("job failed without a text") << statusBody(R"({"job_id":"j","status":"failed"})") << ""
                                                   << "polling_failed";
        // A 422 status answer gets its own message and event, unlike the 500 row below.
        QTest::newRow("status 422") << QJsonObject{{"job_status", QJsonObject{{"status", 422}}}}
                                    << "body_not_found"
                                    << "polling_failed_422";
        QTest::newRow("status 500") << QJsonObject{{"job_status", QJsonObject{{"status", 500}}}}
                                    << "generic_error_message"
                                    << "polling_failed";
        QTest::newRow("undecodable status") << statusBody(R"({"job_id":)") << "generic_error_message"
                                            << "polling_failed";
        // The upload itself is refused, so no job exists and the run ends with generate_fail
        // instead of a polling event.
        QTest::newRow("upload 422") << QJsonObject{{"generate", QJsonObject{{"status", 422}}}}
                                    << "generic_error_message"
                                    << "generate_fail";
    }
    void endingsWithAnAlert()
    {
        QFETCH(QJsonObject, switches);
        QFETCH(QString, message);
        QFETCH(QString, event);
        m_service.setSwitches(switches);
        auto view = startRun();
        waitForEnd(*view);
        QVERIFY(view->showAlert());
        QCOMPARE(view->alertTitle(), QStringLiteral("error"));
        QCOMPARE(view->alertMessage(), message);
        // After an alert the polling state is fully cleared: not polling, no job id and no image.
        QVERIFY(!view->isPolling());
        QVERIFY(!view->jobId().has_value());
        QVERIFY(!view->generatedImage().has_value());
        QCOMPARE(m_analytics->names().last(), event);
    }

    void aStatusRequestThatTimesOut()
    {
        // A 400 ms status timeout against a 3000 ms service delay makes every status request time
        // out.
        m_network->setStatusTimeout(std::chrono::milliseconds(400));
        m_service.setSwitches({{"job_status", QJsonObject{{"delay_ms", 3000}}}});
        auto view = startRun();
        waitForEnd(*view);
        QCOMPARE(view->alertMessage(), QStringLiteral("generic_error_message"));
        QCOMPARE(m_analytics->names().last(), QStringLiteral("polling_failed"));
        // The failure event carries a non-empty error text in its parameters.
        QVERIFY(!m_analytics->events().last().parameters.value("error").isEmpty());
    }

    void aPictureWithALineBreakEndsWithoutResult()
    {
        // A completed status whose image text holds a line break.
        const QString broken = QStringLiteral("/9j/4AAQSkZJRgABAQ\nAAAQABAAD");
        const QJsonObject body{{"job_id", "j"}, {"status", "completed"}, {"base64Image", broken}};
        m_service.setSwitches(
            statusBody(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))));
        auto view = startRun();
        waitForEnd(*view);
        QVERIFY(!view->showAlert());
        QVERIFY(!view->generatedImage().has_value());
        // The run still counts as completed, but it shows neither a picture nor an alert.
        QCOMPARE(m_analytics->names().last(), QStringLiteral("polling_completed"));
    }
};

LUMIVEX_TEST_MAIN(TestImageEditRun)
#include "tst_imageeditrun.moc"
