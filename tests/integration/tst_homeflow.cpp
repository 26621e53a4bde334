// From the home screen's picker to a saved result: a photo file is picked through the
// picker (no dialog), the editing screen opens, a style is chosen, the local stand-in of
// the generation service completes the job, and the result lands in a Pictures folder.
#include "creation/homeview.h"
#include "platform/photolibrary.h"
#include "support/devservice.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// The case shares one service, one temporary folder and the scoped fakes across its single test
// function. initTestCase installs them and cleanupTestCase undoes them, clearing the asker and the
// shared library first.
class TestHomeFlow : public QObject {
    Q_OBJECT

private:
    DevService m_service;
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedKeychain> m_keychain;
    std::unique_ptr<ScopedUserDefaults> m_defaults;
    std::shared_ptr<RecordingAnalytics> m_analytics;
    std::unique_ptr<ConsoleCapture> m_console;
    std::shared_ptr<DesktopPhotoLibrary> m_library;
    // Counts the calls to the permission asker installed in initTestCase; the one save in the test
    // is expected to ask exactly once.
    int m_questions = 0;

    // Results are looked for in this subfolder of the temporary directory, the same folder handed
    // to the desktop photo library in initTestCase.
    QString picturesFolder() const { return m_dir.filePath(QStringLiteral("Pictures/Lumivex")); }

    QString writePhoto()
    {
        // A 640x480 photo whose size is checked again once it has been picked, so any resizing on
        // the way would be caught.
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(QColor(220, 160, 120));
        // A 240x280 block (x 200 to 439, y 100 to 379) is drawn over the fill, so the photo is not
        // one flat colour.
        for (int y = 100; y < 380; ++y)
            for (int x = 200; x < 440; ++x)
                photo.setPixelColor(x, y, QColor(60, 90, 160));
        const QString path = m_dir.filePath(QStringLiteral("holiday.jpg"));
        // qFatal aborts the whole run, since nothing in the flow can go on without the file.
        if (!photo.save(path, "JPEG"))
            qFatal("cannot write the photo");
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        DevService::Options options;
        // With one pending poll, the upload POST is followed by at least one GET status request,
        // which the test checks after the result arrives.
        options.pendingPolls = 1;
        QVERIFY2(m_service.start(options), qPrintable(m_service.errorString()));
        m_keychain = std::make_unique<ScopedKeychain>();
        m_defaults = std::make_unique<ScopedUserDefaults>();
        m_analytics = RecordingAnalytics::install();
        m_console = std::make_unique<ConsoleCapture>();
        TestConfig::install(m_service.config());
        m_library =
            std::make_shared<DesktopPhotoLibrary>(picturesFolder(), m_dir.filePath("permissions.ini"));
        // Swaps in the library that writes into the temporary Pictures folder; cleanupTestCase
        // sets the shared library back to null.
        PhotoLibrary::setSharedForTesting(m_library);
        // Every permission question is counted and answered yes at once, so saving goes on without
        // a person.
        PermissionPrompt::setAsker([this](const QString&, std::function<void(bool)> answer) {
            ++m_questions;
            answer(true);
        });
    }

    void cleanupTestCase()
    {
        PermissionPrompt::setAsker({});
        PhotoLibrary::setSharedForTesting(nullptr);
        RecordingAnalytics::uninstall();
        m_console.reset();
        m_defaults.reset();
        m_keychain.reset();
    }

    void aPickedPhotoIsStyledAndSaved()
    {
        HomeViewServices services = HomeViewServices::live();
        // Short delays keep the presentation and repoll waits well inside the timeouts used below.
        services.editPresentationDelaySeconds = 0.05;
        services.editServices.repollDelaySeconds = 0.05;
        HomeView home(services);

        home.togglePicker();
        QVERIFY(home.picker());
        // The picker gets a file URL directly, so no dialog is shown.
        home.picker()->finishPicking(QUrl::fromLocalFile(writePhoto()));
        QTRY_VERIFY(!home.isPickerPresented()); // once the file's type is read, on a worker
        // The editor only appears after the file's type has been read, so this waits up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(home.editView(), 10000);
        QVERIFY(home.isJpeg());
        QCOMPARE(home.selectedImage()->size(), QSizeF(640, 480));
        QVERIFY(m_console->lines().contains(QStringLiteral("Selected image is a JPEG")));

        ImageEditView* editor = home.editView();
        // The editor works on the very image the home screen holds.
        QVERIFY(editor->selectedImage() == *home.selectedImage());
        const FilterOption style = FilterOption::builtInList().first();
        editor->setSelectedFilter(style);
        // Loading is set as soon as a style is chosen, before any answer from the service.
        QVERIFY(editor->isLoading());
        // Up to 30 s covers the upload, the status polls and the decoding of the result.
        QTRY_VERIFY_WITH_TIMEOUT(editor->generatedImage().has_value(), 30000);
        // If an alert ended the run, its message is printed with the failure.
        QVERIFY2(!editor->showAlert(), qPrintable(editor->alertMessage()));
        QVERIFY(!editor->isLoading() && !editor->showOriginalImage());
        QVERIFY(!editor->generatedImage()->isNull());

        // The service saw the photo go up and its job polled to the end.
        QStringList methods;
        for (const QJsonObject& request : m_service.requests())
            methods << request.value(QStringLiteral("method")).toString();
        // The upload must be the first request; any GET after it shows the job was polled.
        QCOMPARE(methods.value(0), QStringLiteral("POST"));
        QVERIFY2(methods.mid(1).contains(QStringLiteral("GET")), qPrintable(methods.join(' ')));

        editor->saveGeneratedImage();
        QTRY_VERIFY_WITH_TIMEOUT(editor->showAlert(), 10000);
        QCOMPARE(editor->alertTitle(), QStringLiteral("success"));
        // One save asks exactly one permission question.
        QCOMPARE(m_questions, 1);
        const QStringList saved = QDir(picturesFolder()).entryList(QDir::Files);
        QCOMPARE(saved.size(), 1);
        QImage stored(QDir(picturesFolder()).filePath(saved.first()));
        // The saved file is compared by pixel size with the generated image, not byte for byte.
        QCOMPARE(stored.size(), editor->generatedImage()->pixelSize());

        // The editor closes itself; the home screen keeps the photo.
        editor->dismiss();
        // Both the presented flag and the editor pointer are cleared by the time dismiss returns,
        // so no wait is needed.
        QVERIFY(!home.isEditViewPresented() && !home.editView());
        QVERIFY(home.selectedImage());
    }
};

LUMIVEX_TEST_MAIN(TestHomeFlow)
#include "tst_homeflow.moc"
