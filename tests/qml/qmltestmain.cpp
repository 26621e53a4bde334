// Runs the Qt Quick tests of tests/qml against the app's own QML module, with the same
// fonts, string table and registered types as the app.
#include "app/qmlregistration.h"
#include "support/imageeditharness.h"
#include "support/testsupport.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(LumivexPlugin)

class LumivexTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        prepareLumivexLook();
        registerLumivexTypes();
        ImageEditHarness::registerType();
        // Screens made from QML reach the shared generation client, which reads the
        // configuration when it is made, and log analytics events: recorded, not written.
        TestConfig::install();
        RecordingAnalytics::install();
    }

    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
};

QUICK_TEST_MAIN_WITH_SETUP(lumivex, LumivexTestSetup)

#include "qmltestmain.moc"
