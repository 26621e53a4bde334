// Runs the Qt Quick tests of tests/qml against the app's own QML module, with the same
// fonts, string table and registered types as the app.
#include "app/qmlsetup.h"
#include "support/imageeditharness.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest>

class LumivexTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        prepareLumivexLook();
        ImageEditHarness::registerType();
    }

    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
};

QUICK_TEST_MAIN_WITH_SETUP(lumivex, LumivexTestSetup)

#include "qmltestmain.moc"
