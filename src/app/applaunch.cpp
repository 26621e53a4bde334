#include "applaunch.h"

#include "logcategories.h"

#include "core/appconfig.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"

DesktopLaunchServices::DesktopLaunchServices(AppLifecycle& lifecycle, const Options& options)
    : m_storeLookup(AppConfig::current().storeLookupUrl, options.extraAuthorities)
    , m_updatePrompt(lifecycle,
                     StoreUpdatePrompt::Dependencies{
                         .lookup = [this](auto answer) { m_storeLookup.lookup(std::move(answer)); },
                         .presenter = nullptr,
                         .openUrl = [](const QUrl& url) { UrlOpener::shared().open(url); },
                         .clock = {},
                         .defaults = nullptr,
                         .installedVersion = {},
                         .appName = {},
                         .rules = {},
                     })
{
    NotificationCenter::setCurrent(&m_notificationCenter);
}

DesktopLaunchServices::~DesktopLaunchServices()
{
    if (NotificationCenter::current() == &m_notificationCenter)
        NotificationCenter::setCurrent(nullptr);
}

LaunchServices DesktopLaunchServices::services()
{
    return LaunchServices{
        .configurePlatformServices = [] { PlatformServices::configure(); },
        .notificationCenter = m_notificationCenter,
        .remoteNotifications = m_remoteNotifications,
        .messaging = m_messaging,
        .installAttribution = m_installAttribution,
        .updatePrompt = m_updatePrompt,
    };
}

DesktopLaunchServices::Options DesktopLaunchServices::optionsFromEnvironment()
{
    Options options;
    const QString path = qEnvironmentVariable(extraAuthoritiesVariable());
    if (path.isEmpty())
        return options;
    options.extraAuthorities = StoreLookupClient::certificatesFromFile(path);
    if (options.extraAuthorities.isEmpty())
        qCWarning(lcLaunch).noquote()
            << "No certificate could be read from" << path << "(" << extraAuthoritiesVariable() << ")";
    return options;
}

std::unique_ptr<AppDelegate> launchAppDelegate(NetworkManager& networkManager,
                                               DesktopLaunchServices& platform)
{
    auto delegate = std::make_unique<AppDelegate>(networkManager, platform.services());
    delegate->didFinishLaunchingWithOptions();
    return delegate;
}
