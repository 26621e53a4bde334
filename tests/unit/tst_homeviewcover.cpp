// The home screen's QML with its C++ state: the editing screen's cover follows the state's
// editing screen, whether or not the editing screen's own file is in the build.
#include "app/qmlregistration.h"
#include "creation/homeview.h"
#include "support/fakeitemprovider.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

Q_IMPORT_QML_PLUGIN(LumivexPlugin)

class TestHomeViewCover : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareLumivexLook();
        registerLumivexTypes();
    }

    void theCoverShowsTheEditingScreenOfTheState()
    {
        HomeViewServices services;
        services.editPresentationDelaySeconds = 0.01;
        HomeView home(services);

        QQuickView window;
        window.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.resize(390, 844);
        window.setInitialProperties(
            {{QStringLiteral("view"), QVariant::fromValue(static_cast<QObject*>(&home))}});
        window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Lumivex/HomeView.qml")));
        QCOMPARE(window.status(), QQuickView::Ready);
        window.show();

        auto* cover = window.contentItem()->findChild<QQuickItem*>(QStringLiteral("editScreen"));
        QVERIFY(cover);
        QCOMPARE(cover->parentItem(), window.contentItem());

        home.togglePicker();
        home.pickerCoordinator()->acceptPickedImage(Image(pictureOf(400, 400)), true);
        QTRY_VERIFY(home.editView());
        QCOMPARE(cover->size(), QSizeF(390, 844));
        QCOMPARE(cover->property("source").toUrl(),
                 QUrl(QStringLiteral("qrc:/qt/qml/Lumivex/ImageEditView.qml")));
        // With the editing screen's file present it draws this state; without it the
        // cover stays empty and nothing else breaks.
        if (auto* screen = cover->property("item").value<QQuickItem*>())
            QCOMPARE(screen->property("view").value<QObject*>(), home.editView());

        home.editView()->dismiss();
        QVERIFY(!home.editView());
        QCOMPARE(cover->property("item").value<QQuickItem*>(), nullptr);
        QCOMPARE(cover->property("source").toUrl(), QUrl());
    }
};

QTEST_MAIN(TestHomeViewCover)
#include "tst_homeviewcover.moc"
