#pragma once

#include "app/appdelegate.h"
#include "platform/desktopnotificationcenter.h"
#include "platform/installattribution.h"
#include "platform/pushmessaging.h"
#include "platform/remotenotifications.h"
#include "platform/storelookup.h"
#include "platform/updateprompt.h"

#include <QList>

#include <memory>

class AppLifecycle;
class NetworkManager;

// The desktop forms of the platform clients the delegate starts, made once on the main
// thread at start-up and kept for the whole run.
class DesktopLaunchServices {
public:
    struct Options {
        // Trusted besides the system's authorities for the store lookup (the local
        // stand-in's self-signed certificate during development).
        QList<TlsCertificate> extraAuthorities;
        // A PEM file of more of them, read when the store is first asked: nothing the
        // launch's first frame needs.
        QString extraAuthoritiesFile;
    };

    explicit DesktopLaunchServices(AppLifecycle& lifecycle, const Options& options);
    ~DesktopLaunchServices();
    DesktopLaunchServices(const DesktopLaunchServices&) = delete;
    DesktopLaunchServices& operator=(const DesktopLaunchServices&) = delete;

    [[nodiscard]] LaunchServices services();

    [[nodiscard]] DesktopNotificationCenter& notificationCenter() { return m_notificationCenter; }
    [[nodiscard]] DesktopPushMessaging& messaging() { return m_messaging; }
    [[nodiscard]] StoreUpdatePrompt& updatePrompt() { return m_updatePrompt; }

    // The environment variable naming a PEM file of extra authorities for the store lookup.
    static const char* extraAuthoritiesVariable() { return "LUMIVEX_EXTRA_CA_FILE"; }
    // Options from the environment.
    static Options optionsFromEnvironment();

private:
    // The store lookup's client, made when the store is first asked: its network access
    // and certificates are nothing the launch's first frame needs.
    StoreLookupClient& storeLookup();

    Options m_options;
    DesktopNotificationCenter m_notificationCenter;
    DesktopRemoteNotifications m_remoteNotifications;
    DesktopPushMessaging m_messaging;
    DesktopInstallAttribution m_installAttribution;
    std::unique_ptr<StoreLookupClient> m_storeLookup;
    StoreUpdatePrompt m_updatePrompt;
};

// Makes the app's delegate over the shared service client and runs its launch. Called
// once on the main thread, before any screen is built; the delegate lives for the run.
std::unique_ptr<AppDelegate> launchAppDelegate(NetworkManager& networkManager,
                                               DesktopLaunchServices& platform);
