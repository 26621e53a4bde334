#include "lumivexapp.h"

#include "core/appconfig.h"
#include "platform/applifecycle.h"
#include "platform/device.h"
#include "platform/quitsignals.h"
#include "platform/storereview.h"
#include "screens/splashview.h"
#include "services/networkmanager.h"

#include <QGuiApplication>
#include <QQuickWindow>

LumivexApp::LumivexApp(AppLifecycle& lifecycle, DesktopLaunchServices::Options options)
    : m_lifecycle(lifecycle)
    , m_network(std::make_unique<NetworkManager>(AppConfig::current()))
    , m_platform(lifecycle, options)
{
    NetworkManager::setShared(m_network.get());
    // The dialogs exist before the launch asks its first question.
    m_alerts.install(m_platform, dynamic_cast<DesktopStoreReview*>(&StoreReview::shared()));
    m_delegate = launchAppDelegate(*m_network, m_platform);
}

LumivexApp::~LumivexApp()
{
    // The window goes first: its screens may still call into the services below.
    for (QObject* root : m_engine.rootObjects())
        delete root;
    delete m_splash;
}

bool LumivexApp::show()
{
    // Both of the splash screen's flags start false: every launch begins at the logo.
    m_splash = new SplashView(SplashServices::live());
    QObject::connect(&m_lifecycle, &AppLifecycle::didBecomeActive, m_splash, &SplashView::onDidBecomeActive);
    QObject::connect(&m_lifecycle, &AppLifecycle::willEnterForeground, m_splash,
                     &SplashView::onWillEnterForeground);
    // Activation events are followed only from here on, so the update prompt and the
    // splash screen both see the first activation.
    m_lifecycle.followApplication();

    // Where the app's QML modules are compiled in (Qt 6.4 does not look there by itself).
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine.setInitialProperties({{QStringLiteral("splash"), QVariant::fromValue<QObject*>(m_splash)},
                                   {QStringLiteral("alerts"), QVariant::fromValue<QObject*>(&m_alerts)}});
    m_engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Lumivex/Main.qml")));
    m_window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().value(0));
    if (!m_window)
        return false;
    m_lifecycle.followWindow(m_window);
    Device::current().trackWindow(m_window);
    return true;
}

void LumivexApp::bringToFront()
{
    if (!m_window)
        return;
    m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

int LumivexApp::exec()
{
    const QuitSignals quitSignals([this] { quit(); });
    return QGuiApplication::exec();
}

void LumivexApp::quit()
{
    if (m_window)
        m_window->close(); // the last window: the application quits after it
    else
        QCoreApplication::quit();
}
