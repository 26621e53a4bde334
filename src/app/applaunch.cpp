/*
 * Builds the desktop platform clients that the delegate receives and makes this object's
 * notification centre the current one for as long as it lives. The update prompt's lookup makes
 * the store lookup client on first use, with extra certificate authorities from the options and
 * from a PEM file. services() hands out references to the members, so this object must outlive the
 * delegate. launchAppDelegate builds the delegate and runs its launch before returning it.
 */
#include "applaunch.h"

#include "logcategories.h"

#include "core/appconfig.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"

// The lookup captures this and reaches storeLookup() only when a lookup runs, after construction
// has finished.
DesktopLaunchServices::DesktopLaunchServices(AppLifecycle& lifecycle, const Options& options)
    : m_options(options)
    , m_updatePrompt(lifecycle,
                     StoreUpdatePrompt::Dependencies{
                         .lookup = [this](auto answer) { storeLookup().lookup(std::move(answer)); },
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
    // Cleared only while still current, so another centre set in the meantime is kept.
    if (NotificationCenter::current() == &m_notificationCenter)
        NotificationCenter::setCurrent(nullptr);
}

StoreLookupClient& DesktopLaunchServices::storeLookup()
{
    if (!m_storeLookup) {
        // The listed authorities come first; the file's are added to them.
        QList<TlsCertificate> authorities = m_options.extraAuthorities;
        if (!m_options.extraAuthoritiesFile.isEmpty()) {
            const QList<TlsCertificate> fromFile =
                StoreLookupClient::certificatesFromFile(m_options.extraAuthoritiesFile);
            // A file that yields no certificate only logs a warning naming the variable; the
            // client is still made with the remaining authorities.
            if (fromFile.isEmpty())
                qCWarning(lcLaunch).noquote()
                    << "No certificate could be read from" << m_options.extraAuthoritiesFile << "("
                    << extraAuthoritiesVariable() << ")";
            authorities += fromFile;
        }
        // Made once; every later lookup reuses the same client.
        m_storeLookup = std::make_unique<StoreLookupClient>(AppConfig::current().storeLookupUrl, authorities);
    }
    return *m_storeLookup;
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
    // Empty when the variable is unset, and then no file is read.
    options.extraAuthoritiesFile = qEnvironmentVariable(extraAuthoritiesVariable());
    return options;
}

std::unique_ptr<AppDelegate> launchAppDelegate(NetworkManager& networkManager,
                                               DesktopLaunchServices& platform)
{
    auto delegate = std::make_unique<AppDelegate>(networkManager, platform.services());
    delegate->didFinishLaunchingWithOptions();
    return delegate;
}
