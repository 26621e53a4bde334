#include "app/applaunch.h"
#include "app/startup.h"
#include "platform/appinfo.h"
#include "platform/applifecycle.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QUrl>
#include <QWindow>

#if __has_include("services/networkmanager.h")
#include "services/networkmanager.h"
#define LUMIVEX_HAS_NETWORK_MANAGER 1
#endif

Q_IMPORT_QML_PLUGIN(LumivexPlugin)

namespace {

// The delegate's launch over the shared service client. The client comes with the
// services library; a build without it starts the screens without launch services.
std::unique_ptr<AppDelegate> launchWithSharedNetworkManager(DesktopLaunchServices& platform) {
#ifdef LUMIVEX_HAS_NETWORK_MANAGER
    return launchAppDelegate(NetworkManager::shared(), platform);
#else
    (void)platform;
    qWarning("This build has no generation-service client; the launch services are not started");
    return nullptr;
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(AppInfo::executableName());
    QGuiApplication::setApplicationDisplayName(AppInfo::displayName());
    QGuiApplication::setApplicationVersion(AppInfo::shortVersion());

    if (!Startup::loadConfiguration(QGuiApplication::arguments()))
        return 2;

    // Activation events are followed before the launch, so the update prompt's first
    // check sees the first activation.
    AppLifecycle& lifecycle = AppLifecycle::shared();
    DesktopLaunchServices platform(lifecycle, DesktopLaunchServices::optionsFromEnvironment());
    const std::unique_ptr<AppDelegate> delegate = launchWithSharedNetworkManager(platform);
    lifecycle.followApplication();

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app,
                     [&lifecycle](QObject* object, const QUrl&) {
                         lifecycle.followWindow(qobject_cast<QWindow*>(object));
                     });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Lumivex/Main.qml")));
    return QGuiApplication::exec();
}
