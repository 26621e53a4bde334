#include "app/startup.h"
#include "platform/appinfo.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QUrl>

Q_IMPORT_QML_PLUGIN(LumivexPlugin)

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(AppInfo::executableName());
    QGuiApplication::setApplicationDisplayName(AppInfo::displayName());
    QGuiApplication::setApplicationVersion(AppInfo::shortVersion());

    if (!Startup::loadConfiguration(QGuiApplication::arguments()))
        return 2;

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Lumivex/Main.qml")));
    return QGuiApplication::exec();
}
