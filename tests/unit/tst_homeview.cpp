#include "creation/homeview.h"
#include "support/fakeitemprovider.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class TestHomeView : public QObject {
    Q_OBJECT

private:
    static constexpr double delay = 0.05;
    std::unique_ptr<ConsoleCapture> m_console;
    std::shared_ptr<RecordingAnalytics> m_analytics;

    static std::unique_ptr<HomeView> makeHome()
    {
        HomeViewServices services; // the editing screen is only opened here, never run
        services.records = ScreenRecords::live();
        services.editServices.records = ScreenRecords::live();
        services.editPresentationDelaySeconds = delay;
        return std::make_unique<HomeView>(services);
    }

    // Presents the picker and picks `provider`'s item.
    static void pick(HomeView& home, const std::shared_ptr<ItemProvider>& provider)
    {
        QVERIFY(!home.isPickerPresented());
        home.togglePicker();
        QVERIFY(home.isPickerPresented());
        QVERIFY(home.picker());
        home.picker()->finish({{provider}});
        QVERIFY(!home.isPickerPresented());
        QVERIFY(!home.picker());
    }

    // Waits long enough for a scheduled presentation to have happened.
    static void waitPastTheDelay() { QTest::qWait(int(delay * 1000 * 6)); }

private slots:
    // The screen's editing services reach the shared generation client, which reads the
    // configuration when it is made.
    void initTestCase() { TestConfig::install(); }

    void init()
    {
        m_console = std::make_unique<ConsoleCapture>();
        m_analytics = RecordingAnalytics::install();
    }
    void cleanup()
    {
        RecordingAnalytics::uninstall();
        m_console.reset();
    }

    void aFreshScreenHasNoPhotoAndNoFlags()
    {
        HomeView home;
        QVERIFY(!home.isPickerPresented() && !home.isJpeg() && !home.showUnsupportedFormatAlert());
        QVERIFY(!home.isEditViewPresented() && !home.showLowResolutionAlert() && !home.showBottomSheet());
        QVERIFY(!home.selectedImage() && !home.picker() && !home.editView());
    }

    void anAcceptedPhotoOpensTheEditorAfterTheDelay()
    {
        auto home = makeHome();
        const QImage pixels = pictureOf(400, 500);
        auto provider = FakeItemProvider::jpeg(pixels);
        pick(*home, provider);
        QTRY_VERIFY(home->selectedImage());
        QVERIFY(home->isJpeg());
        QVERIFY(!home->isEditViewPresented()); // not before the delay

        QTRY_VERIFY(home->isEditViewPresented());
        ImageEditView* editor = home->editView();
        QVERIFY(editor);
        QVERIFY(editor->selectedImage() == *home->selectedImage());
        QVERIFY(editor->isJpeg());

        // The editor closes itself; the photo stays selected.
        editor->dismiss();
        QVERIFY(!home->isEditViewPresented());
        QVERIFY(!home->editView());
        QVERIFY(home->selectedImage());
    }

    // With the delay the app uses: the editing screen covers the home screen 0.6 seconds
    // after the photo was accepted.
    void theEditorOpensSixTenthsOfASecondAfterThePick()
    {
        HomeViewServices services;
        services.records = ScreenRecords::live();
        services.editServices.records = ScreenRecords::live();
        HomeView home(services);
        home.togglePicker();
        QElapsedTimer clock;
        clock.start();
        home.pickerCoordinator()->acceptPickedImage(Image(pictureOf(400, 400)), true);
        QTRY_VERIFY_WITH_TIMEOUT(home.isEditViewPresented(), 5000);
        QVERIFY2(clock.elapsed() >= 595, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(home.editView());
    }

    void theEditorShowsTheNewestPhoto()
    {
        auto home = makeHome();
        home->togglePicker();
        auto coordinator = home->pickerCoordinator();
        const Image first(pictureOf(400, 400));
        const Image second(pictureOf(800, 600));
        // Two photos accepted within the delay: both schedule the editor, which opens once,
        // with the photo and flag selected when it opens.
        coordinator->acceptPickedImage(first, true);
        coordinator->acceptPickedImage(second, false);
        QSignalSpy opened(home.get(), &HomeView::isEditViewPresentedChanged);
        QTRY_VERIFY(home->editView());
        waitPastTheDelay();
        QCOMPARE(opened.count(), 1);
        QVERIFY(home->editView()->selectedImage() == second);
        QVERIFY(!home->editView()->isJpeg());

        // Back home with the photo of an earlier visit still selected, a new pick opens
        // the editor again, with the new photo.
        home->editView()->dismiss();
        const Image third(pictureOf(300, 300));
        coordinator->acceptPickedImage(third, true);
        QTRY_VERIFY(home->editView());
        QVERIFY(home->editView()->selectedImage() == third);
        QVERIFY(home->editView()->isJpeg());
    }

    void thePhotoItselfAgainSchedulesNothing()
    {
        auto home = makeHome();
        home->togglePicker();
        auto coordinator = home->pickerCoordinator();
        const Image photo(pictureOf(400, 400));
        coordinator->acceptPickedImage(photo, false);
        QTRY_VERIFY(home->editView());
        home->editView()->dismiss();

        coordinator->acceptPickedImage(photo, false);
        waitPastTheDelay();
        QVERIFY(!home->isEditViewPresented());

        // The same pixels loaded anew are a new photo.
        coordinator->acceptPickedImage(Image(photo.toQImage()), false);
        QTRY_VERIFY(home->isEditViewPresented());
    }

    void refusedPhotosKeepTheSelection_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QImage>("loaded");
        QTest::addColumn<bool>("unsupported");
        QTest::addColumn<bool>("lowResolution");

        QTest::newRow("too small") << QStringList{UniformType::jpeg} << pictureOf(299, 299) << false << true;
        QTest::newRow("failed load") << QStringList{UniformType::png} << QImage() << false << true;
        QTest::newRow("neither PNG nor JPEG")
            << QStringList{"public.heic"} << pictureOf(400, 400) << true << false;
    }

    void refusedPhotosKeepTheSelection()
    {
        QFETCH(QStringList, types);
        QFETCH(QImage, loaded);
        QFETCH(bool, unsupported);
        QFETCH(bool, lowResolution);

        auto home = makeHome();
        pick(*home, FakeItemProvider::png(pictureOf(500, 500)));
        QTRY_VERIFY(home->editView());
        home->editView()->dismiss();
        const Image kept = *home->selectedImage();

        const std::optional<Image> image =
            loaded.isNull() ? std::nullopt : std::optional<Image>(Image(loaded));
        pick(*home, std::make_shared<FakeItemProvider>(types, image));
        QTRY_VERIFY(home->showUnsupportedFormatAlert() || home->showLowResolutionAlert());
        waitPastTheDelay();
        QCOMPARE(home->showUnsupportedFormatAlert(), unsupported);
        QCOMPARE(home->showLowResolutionAlert(), lowResolution);
        QVERIFY(*home->selectedImage() == kept);
        QVERIFY(!home->isJpeg());
        QVERIFY(!home->isEditViewPresented());

        // Dismissing the cards clears only their flags.
        home->setShowUnsupportedFormatAlert(false);
        home->setShowLowResolutionAlert(false);
        QVERIFY(*home->selectedImage() == kept);
    }

    void cancellingChangesNothing()
    {
        auto home = makeHome();
        home->togglePicker();
        QPointer<PhotoPicker> first = home->picker();
        QSignalSpy closed(home.get(), &HomeView::isPickerPresentedChanged);
        first->cancel();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!home->isPickerPresented());
        waitPastTheDelay();
        QVERIFY(!home->selectedImage() && !home->showLowResolutionAlert() &&
                !home->showUnsupportedFormatAlert());
        QVERIFY(!home->isEditViewPresented());

        // The upload button presents a new picker each time.
        QTRY_VERIFY(!first);
        home->togglePicker();
        QVERIFY(home->picker());
    }

    void everyDataSafetyTapIsLogged()
    {
        HomeView home;
        // The sheet's flag changes first, then the tap is logged.
        QList<qsizetype> eventsWhenToggled;
        connect(&home, &HomeView::showBottomSheetChanged, this,
                [&] { eventsWhenToggled.append(m_analytics->events().size()); });
        home.toggleDataSafetySheet();
        QVERIFY(home.showBottomSheet());
        home.toggleDataSafetySheet();
        QVERIFY(!home.showBottomSheet());
        home.toggleDataSafetySheet();
        QCOMPARE(m_analytics->events(),
                 QList<RecordingAnalytics::Event>(3, RecordingAnalytics::Event{"data_safety_click", {}}));
        QCOMPARE(eventsWhenToggled, (QList<qsizetype>{0, 1, 2}));

        // The dimming layer's tap closes the sheet and logs nothing.
        home.dismissBottomSheet();
        QVERIFY(!home.showBottomSheet());
        QCOMPARE(m_analytics->events().size(), 3);
    }

    void aHomeScreenThatHasGoneIsNotWrittenTo()
    {
        auto home = makeHome();
        auto loading = FakeItemProvider::png(pictureOf(400, 400));
        loading->holdLoads();
        pick(*home, loading);
        home->togglePicker();
        home->picker()->finish({{std::make_shared<FakeItemProvider>(QStringList{"com.compuserve.gif"},
                                                                    Image(pictureOf(400, 400)))}});
        // Both the queued alert and the load in progress outlive the screen.
        home.reset();
        loading->release();
        QTest::qWait(100);
        QCOMPARE(m_console->lines(), (QStringList{"Selected image is a PNG"}));
    }
};

LUMIVEX_TEST_MAIN(TestHomeView)
#include "tst_homeview.moc"
