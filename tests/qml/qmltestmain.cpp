// Runs the Qt Quick tests of tests/qml against the app's own QML modules, with the same
// fonts and string table as the app, and the test module LumivexTest (the editing screen's
// harness, styles made as the app makes them).
#include "app/qmlsetup.h"
#include "components/alertitem.h"
#include "services/filteroption.h"
#include "support/imageeditharness.h"
#include "support/testsupport.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest>

// `Styles.make(name, mode, imageName)`: a FilterOption, as the style list hands them out;
// `Styles.list([Styles.make(…), …])`: a list of them, as the editing screen hands it to the
// style strip (Qt 6.4 does not turn a script array of them into a list<filterOption>).
class TestStyles : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE static FilterOption make(const QString& name, qint64 mode, const QString& imageName)
    {
        return FilterOption{name, mode, imageName};
    }
    Q_INVOKABLE static QList<FilterOption> list(const QVariantList& styles)
    {
        QList<FilterOption> list;
        for (const QVariant& style : styles)
            list.append(style.value<FilterOption>());
        return list;
    }
};

// `Alerts.make(title, message[, arguments])`: an AlertItem, as a screen's state gives the card
// (Qt 6.4 does not turn a script object into one).
class TestAlerts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE static AlertItem make(const QString& title, const QString& message,
                                      const QStringList& arguments = {})
    {
        return AlertItem{title, message, arguments};
    }
};

class LumivexTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        prepareLumivexLook();
        ImageEditHarness::registerType();
        // Screens made from QML reach the shared generation client, which reads the
        // configuration when it is made, and log analytics events: recorded, not written.
        TestConfig::install();
        RecordingAnalytics::install();
        qmlRegisterSingletonType<TestStyles>("LumivexTest", 1, 0, "Styles",
                                             [](QQmlEngine*, QJSEngine*) { return new TestStyles; });
        qmlRegisterSingletonType<TestAlerts>("LumivexTest", 1, 0, "Alerts",
                                             [](QQmlEngine*, QJSEngine*) { return new TestAlerts; });
    }

    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
};

QUICK_TEST_MAIN_WITH_SETUP(lumivex, LumivexTestSetup)

#include "qmltestmain.moc"
