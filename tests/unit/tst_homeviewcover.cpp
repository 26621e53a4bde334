// The home screen's QML with its C++ state: the editing screen's cover draws the state's
// editing screen over the whole window while the state has one.
#include "creation/homeview.h"
#include "support/fakeitemprovider.h"
#include "support/screenview.h"
#include "support/testprogram.h"

#include <QQuickItem>
#include <QTest>

class TestHomeViewCover : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ScreenView::prepare(); }

    void theCoverShowsTheEditingScreenOfTheState()
    {
        HomeViewServices services;
        services.records = ScreenRecords::live();
        services.editServices.records = ScreenRecords::live();
        // A short delay keeps the wait for the editing screen brief; this case checks where that
        // screen is drawn, not when it opens.
        services.editPresentationDelaySeconds = 0.01;
        HomeView home(services);

        // The QML screen receives the C++ state as its `view` property, so the cover's binding
        // follows the object this case drives.
        ScreenView screen("HomeView", {{QStringLiteral("view"), QVariant::fromValue<QObject*>(&home)}});
        QVERIFY2(screen.isReady(), qPrintable(screen.errors()));
        QQuickWindow& window = screen.window();
        auto* cover = window.contentItem()->findChild<QQuickItem*>(QStringLiteral("editScreen"));
        QVERIFY(cover);
        QCOMPARE(cover->parentItem(), window.contentItem());
        // No photo has been accepted yet, so the state has no editing screen and the cover holds
        // no item.
        QCOMPARE(cover->property("item").value<QQuickItem*>(), nullptr);

        home.togglePicker();
        home.pickerCoordinator()->acceptPickedImage(Image(pictureOf(400, 400)), true);
        QTRY_VERIFY(home.editView());
        // The cover and the screen inside it both take 390 by 844, the whole window they are
        // expected to fill.
        QCOMPARE(cover->size(), QSizeF(390, 844));
        auto* editScreen = cover->property("item").value<QQuickItem*>();
        QVERIFY(editScreen);
        QCOMPARE(editScreen->property("view").value<QObject*>(), home.editView());
        QCOMPARE(editScreen->size(), QSizeF(390, 844));
        QVERIFY(QuickItems::find(editScreen, QStringLiteral("filterView")));

        home.editView()->dismiss();
        QVERIFY(!home.editView());
        // The cover empties as soon as the editing screen is dismissed, with no wait on the event
        // loop.
        QCOMPARE(cover->property("item").value<QQuickItem*>(), nullptr);
    }
};

LUMIVEX_TEST_MAIN(TestHomeViewCover)
#include "tst_homeviewcover.moc"
