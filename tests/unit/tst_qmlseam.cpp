// The types values cross into QML with: a value whose type C++ knows is handed over as that
// type, never as a QVariant or a `var`, so QML tooling checks its uses and a wrong value is
// refused where it is assigned.
#include "app/qmlsetup.h"
#include "components/alertitem.h"
#include "components/pictureview.h"
#include "core/image.h"
#include "creation/homeview.h"
#include "creation/imageeditview.h"
#include "screens/onboardingview.h"
#include "services/filteroption.h"
#include "support/testprogram.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

// Checks declared property types in two ways: on C++ types, through their static meta-objects, and
// on QML components from the app's module, through instances created by a QML engine.
class TestQmlSeam : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void screenStateProperties_data();
    void screenStateProperties();
    void componentProperties_data();
    void componentProperties();
};

void TestQmlSeam::initTestCase()
{
    prepareLumivexLook();
}

void TestQmlSeam::screenStateProperties_data()
{
    // Each row holds a static meta-object, so the property type can be read without creating an
    // instance.
    QTest::addColumn<const QMetaObject*>("type");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QMetaType>("expected");
    // The meta types used by several rows are built once and reused.
    const QMetaType picture = QMetaType::fromType<Image>();
    const QMetaType alert = QMetaType::fromType<AlertItem>();
    const QMetaObject* edit = &ImageEditView::staticMetaObject;
    const QMetaObject* home = &HomeView::staticMetaObject;
    QTest::newRow("photo being edited") << edit << QByteArray("selectedImage") << picture;
    QTest::newRow("result") << edit << QByteArray("generatedImage") << picture;
    QTest::newRow("picture shown") << edit << QByteArray("shownPicture") << picture;
    QTest::newRow("selected style") << edit << QByteArray("selectedFilter")
                                    << QMetaType::fromType<FilterOption>();
    QTest::newRow("style list") << edit << QByteArray("shownFilterOptions")
                                << QMetaType::fromType<QList<FilterOption>>();
    QTest::newRow("job id") << edit << QByteArray("jobId") << QMetaType::fromType<QString>();
    QTest::newRow("editing alert") << edit << QByteArray("alertItem") << alert;
    QTest::newRow("creation issue") << edit << QByteArray("creationIssueAlert") << alert;
    QTest::newRow("home photo") << home << QByteArray("selectedImage") << picture;
    QTest::newRow("unsupported format") << home << QByteArray("unsupportedFormatAlert") << alert;
    QTest::newRow("low resolution") << home << QByteArray("lowResolutionAlert") << alert;
    QTest::newRow("onboarding pages") << &OnboardingView::staticMetaObject << QByteArray("pages")
                                      << QMetaType::fromType<QList<OnboardingPageContent>>();
    QTest::newRow("picture item") << &PictureView::staticMetaObject << QByteArray("picture") << picture;
}

void TestQmlSeam::screenStateProperties()
{
    QFETCH(const QMetaObject*, type);
    QFETCH(QByteArray, property);
    QFETCH(QMetaType, expected);
    // indexOfProperty returns -1 for an unknown name, and QVERIFY2 then reports which property was
    // not found.
    const int index = type->indexOfProperty(property.constData());
    QVERIFY2(index >= 0, property.constData());
    // Comparing type names means a failure prints both names, for example "QVariant" against the
    // expected type.
    QCOMPARE(QByteArray(type->property(index).metaType().name()), QByteArray(expected.name()));
}

void TestQmlSeam::componentProperties_data()
{
    QTest::addColumn<QByteArray>("component");
    QTest::addColumn<QVariantMap>("required");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QMetaType>("expected");
    // Each map supplies the component's required properties with values of the declared type,
    // since the component cannot be created without them.
    const QVariantMap alertCard{{QStringLiteral("alertItem"), QVariant::fromValue(AlertItem{})}};
    const QVariantMap strip{{QStringLiteral("filters"), QVariant::fromValue(QList<FilterOption>{})}};
    QTest::newRow("alert card") << QByteArray("CustomAlertView") << alertCard << QByteArray("alertItem")
                                << QMetaType::fromType<AlertItem>();
    QTest::newRow("style strip entries") << QByteArray("FilterView") << strip << QByteArray("filters")
                                         << QMetaType::fromType<QList<FilterOption>>();
    QTest::newRow("style strip selection")
        << QByteArray("FilterView") << strip << QByteArray("selectedFilter")
        << QMetaType::fromType<FilterOption>();
}

void TestQmlSeam::componentProperties()
{
    QFETCH(QByteArray, component);
    QFETCH(QVariantMap, required);
    QFETCH(QByteArray, property);
    QFETCH(QMetaType, expected);
    QQmlEngine engine;
    // Adds the resource path as an import path, so the "import" line in the generated document can
    // resolve the app's module.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent made(&engine);
    // Builds a one-line document such as the module import followed by "FilterView {}", with an
    // empty base URL.
    made.setData("import Lumivex\n" + component + " {}", QUrl());
    QVERIFY2(made.isReady(), qPrintable(made.errorString()));
    // The unique_ptr owns the created object and deletes it at the end of the row. A null result
    // means creation failed, and the engine's error string is shown.
    std::unique_ptr<QObject> item(made.createWithInitialProperties(required));
    QVERIFY2(item, qPrintable(made.errorString()));
    // The instance's own meta-object is used, so properties declared in the QML file are found as
    // well as those from C++.
    const QMetaObject* type = item->metaObject();
    const int index = type->indexOfProperty(property.constData());
    QVERIFY2(index >= 0, property.constData());
    QCOMPARE(QByteArray(type->property(index).metaType().name()), QByteArray(expected.name()));
}

LUMIVEX_TEST_MAIN(TestQmlSeam)
#include "tst_qmlseam.moc"
