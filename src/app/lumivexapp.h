#pragma once

#include "app/appdelegate.h"
#include "app/applaunch.h"
#include "app/systemalerts.h"
#include "screens/splashview.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <memory>

class AppLifecycle;
class NetworkManager;

// The application: installs the delegate and runs its launch before any screen, then
// opens the one window, whose content is a fresh splash screen that stays its root for
// the whole run. The light appearance and the configuration are set up before (main()).
// The app's activation events reach the splash screen from here. It owns the generation
// service's client (the shared NetworkManager) for the run: at the end its transfers are
// cancelled and its worker joined, after the window and before the application object.
class LumivexApp {
public:
    explicit LumivexApp(AppLifecycle& lifecycle, DesktopLaunchServices::Options options =
                                                     DesktopLaunchServices::optionsFromEnvironment());
    ~LumivexApp();
    LumivexApp(const LumivexApp&) = delete;
    LumivexApp& operator=(const LumivexApp&) = delete;

    // Builds the splash screen, follows the app's activation and loads the window; false
    // when the window could not be made.
    bool show();
    // Shows the window in front of the others, restored if it was minimised (a second
    // launch of the app asked for it).
    void bringToFront();
    // Runs the event loop until the app quits, by its window closing or by SIGTERM, SIGINT
    // or SIGHUP, which close the window the same way. Returns the exit status.
    int exec();
    // Ends the run as closing the window does.
    void quit();

    [[nodiscard]] QQuickWindow* window() const { return m_window; }
    [[nodiscard]] SplashView* splash() const { return m_splash; }
    [[nodiscard]] SystemAlerts& alerts() { return m_alerts; }
    [[nodiscard]] AppDelegate& delegate() const { return *m_delegate; }
    [[nodiscard]] QQmlApplicationEngine& engine() { return m_engine; }

private:
    AppLifecycle& m_lifecycle;
    std::unique_ptr<NetworkManager> m_network; // everything below may use it
    DesktopLaunchServices m_platform;
    SystemAlerts m_alerts;
    std::unique_ptr<AppDelegate> m_delegate;
    QPointer<SplashView> m_splash;
    QQmlApplicationEngine m_engine;
    QPointer<QQuickWindow> m_window;
};
