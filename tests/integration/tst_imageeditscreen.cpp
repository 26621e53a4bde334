// The editing screen as a user meets it: a style tapped on the drawn screen runs a
// generation against the local stand-in service, and the result is drawn.
#include "creation/imageeditview.h"
#include "support/devservice.h"
#include "support/imageeditharness.h"
#include "support/screenview.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QDeadlineTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

// Items made by a repeater are found through the item tree, not the object tree.
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    // Depth-first, in pre-order, so the first matching item wins; returns null when no item in the
    // tree has the name.
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

// Each test gets a fresh memory keychain, defaults, analytics and NetworkManager, while the
// service and screen preparation are set up once.
class TestImageEditScreen : public QObject {
    Q_OBJECT

private:
    DevService m_service;
    std::unique_ptr<ScopedKeychain> m_keychain;
    std::unique_ptr<ScopedUserDefaults> m_defaults;
    std::shared_ptr<RecordingAnalytics> m_analytics;
    std::unique_ptr<NetworkManager> m_manager;

    // Live services with generation through this test's manager, every remote flag off and a 50 ms
    // repoll delay.
    ImageEditServices services()
    {
        ImageEditServices s;
        s.records = ScreenRecords::live();
        s.ratingCard = CustomRatingServices::live();
        s.notificationPopup = PushNotificationPopupServices::live();
        s.useGenerationClient(*m_manager);
        s.remoteFlag = [](const QString&) { return false; };
        s.repollDelaySeconds = 0.05;
        return s;
    }

private slots:
    void initTestCase()
    {
        // Screen preparation happens once, before any ScreenView is built.
        ScreenView::prepare();
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    }

    void init()
    {
        // The keychain is memory-backed, so nothing outside the test is read or written.
        m_keychain = std::make_unique<ScopedKeychain>(std::make_shared<MemoryKeychainBackend>());
        m_defaults = std::make_unique<ScopedUserDefaults>();
        m_analytics = RecordingAnalytics::install();
        // The config is installed before the manager is built from the same service config.
        TestConfig::install(m_service.config());
        m_manager = std::make_unique<NetworkManager>(m_service.config());
    }

    void cleanup()
    {
        m_manager.reset();
        RecordingAnalytics::uninstall();
        m_defaults.reset();
        m_keychain.reset();
    }

    void tappedStyleRunsAGenerationAndShowsTheResult()
    {
        ImageEditView view(Image(ImageEditHarness::fixturePhoto()), true, services());
        ScreenView screen("ImageEditView", {{QStringLiteral("view"), QVariant::fromValue<QObject*>(&view)}});
        // If the screen failed to load, its errors are printed with the failure.
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));
        QQuickView& window = screen.window();

        // The second built-in style; its tile is found by the object name "tile_" followed by the
        // style's name.
        const FilterOption style = FilterOption::builtInList().at(1);
        QQuickItem* tile = findItem(window.rootObject(), QStringLiteral("tile_") + style.name);
        QVERIFY(tile);
        // The tile has no width until layout has run, and a click point computed before that would
        // be wrong.
        QTRY_VERIFY(tile->width() > 0);
        // Horizontally centred and 40 px below the tile's top, mapped to scene coordinates because
        // the click is sent to the window.
        const QPointF centre = tile->mapToScene(QPointF(tile->width() / 2, 40));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());

        // The click sets loading synchronously, before any answer from the service.
        QVERIFY(view.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(view.generatedImage().has_value(), 60'000);
        QVERIFY(!view.isLoading());
        QVERIFY(!view.showAlert());

        const QList<QJsonObject> requests = m_service.requests();
        QVERIFY(!requests.isEmpty());
        QCOMPARE(view.selectedFilter(), style);
        QQuickItem* picture = findItem(window.rootObject(), QStringLiteral("picture"));
        QVERIFY(picture);
        // The drawn picture item holds the same image the view generated.
        QCOMPARE(picture->property("picture").value<Image>(), *view.generatedImage());
        QQuickItem* feedback = findItem(window.rootObject(), QStringLiteral("feedbackRow"));
        QVERIFY(feedback && feedback->isVisible());
    }
};

LUMIVEX_TEST_MAIN(TestImageEditScreen)
#include "tst_imageeditscreen.moc"
