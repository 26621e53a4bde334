// The alert card drawn from a C++ AlertItem, as screen classes hand it over.
#include "app/qmlsetup.h"
#include "components/alertitem.h"
#include "support/testprogram.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

// Each row builds a CustomAlertView from an AlertItem and checks the title and message it shows.
class TestAlertItem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cardShowsTheItemsTexts_data();
    void cardShowsTheItemsTexts();
};

void TestAlertItem::initTestCase()
{
    prepareLumivexLook();
}

// The rows cover a plain key, a %@ placeholder filled from the arguments, and service text with no
// entry, which is shown as it is.
void TestAlertItem::cardShowsTheItemsTexts_data()
{
    QTest::addColumn<AlertItem>("item");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("keys") << AlertItem{"success", "saved_to_gallery", {}} << "Saved"
                          << "Your picture was saved to your photos.";
    QTest::newRow("argument") << AlertItem{"error", "Error saving image: %@", {"No space left"}} << "Error"
                              << "The picture could not be saved: No space left";
    QTest::newRow("service text without entry") << AlertItem{"error", "Face not found", {}} << "Error"
                                                << "Face not found";
}

void TestAlertItem::cardShowsTheItemsTexts()
{
    QFETCH(AlertItem, item);
    QFETCH(QString, title);
    QFETCH(QString, message);
    // Each row gets a fresh engine. The import path lets "import Lumivex" find the module in the
    // resources.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // A phone-sized root item stands in for a screen, so the card has a parent to lay out in.
    component.setData("import QtQuick\nimport Lumivex\nItem { width: 390; height: 844 }", QUrl());
    std::unique_ptr<QObject> screen(component.create());
    QVERIFY2(screen, qPrintable(component.errorString()));
    QQmlComponent alert(&engine);
    alert.setData("import Lumivex\nCustomAlertView {}", QUrl());
    QVERIFY2(alert.isReady(), qPrintable(alert.errorString()));
    // alertItem is set at creation, so the texts are bound from the start rather than changed
    // afterwards.
    std::unique_ptr<QObject> card(
        alert.createWithInitialProperties({{"alertItem", QVariant::fromValue(item)}}));
    QVERIFY2(card, qPrintable(alert.errorString()));
    qobject_cast<QQuickItem*>(card.get())->setParentItem(qobject_cast<QQuickItem*>(screen.get()));
    // The card's child items are looked up by objectName.
    QCOMPARE(card->findChild<QObject*>("title")->property("text").toString(), title);
    QCOMPARE(card->findChild<QObject*>("message")->property("text").toString(), message);
}

LUMIVEX_TEST_MAIN(TestAlertItem)
#include "tst_alertitem.moc"
