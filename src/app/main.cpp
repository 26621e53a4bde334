#include "app/qmlregistration.h"
#include "app/startup.h"
#include "platform/appinfo.h"
#include "platform/device.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QUrl>
#include <QWindow>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(LumivexPlugin)

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(AppInfo::executableName());
    QGuiApplication::setApplicationDisplayName(AppInfo::displayName());
    QGuiApplication::setApplicationVersion(AppInfo::shortVersion());

    if (!Startup::loadConfiguration(QGuiApplication::arguments()))
        return 2;
    QString idiomError;
    if (!Device::current().applyArguments(QGuiApplication::arguments(), &idiomError)) {
        std::fprintf(stderr, "%s\n", qPrintable(idiomError));
        return 2;
    }

    prepareLumivexLook();
    registerLumivexTypes();

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Lumivex/Main.qml")));
    if (auto* window = qobject_cast<QWindow*>(engine.rootObjects().value(0)))
        Device::current().trackWindow(window);
    return QGuiApplication::exec();
}
