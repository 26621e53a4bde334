#include "apprun.h"

#include "app/qmlsetup.h"
#include "platform/applifecycle.h"
#include "platform/device.h"
#include "platform/storelookup.h"
#include "support/quickitems.h"

#include <QFile>
#include <QTest>

AppRun::~AppRun()
{
    // The app goes first, while the console capture, recorders and keychain it may still reach are
    // in place.
    m_app.reset();
    m_console.reset();
    // After a start() that failed before the recorders were installed, these pointers are null, so
    // nothing is uninstalled.
    if (m_opener)
        RecordingUrlOpener::uninstall();
    if (m_analytics)
        RecordingAnalytics::uninstall();
    m_keychain.reset();
}

bool AppRun::start(const DevService::Options& service, const std::function<void()>& beforeLaunch,
                   QString* error)
{
    if (!m_home.isValid()) {
        *error = QStringLiteral("no temporary home folder");
        return false;
    }
    // Fresh data folders: nothing of an earlier run may decide the route.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("HOME", QFile::encodeName(m_home.path())); // saved pictures go to ~/Pictures/Lumivex
    // Only "pad" gives a tablet; an unset or any other value gives a phone.
    const bool tablet =
        qEnvironmentVariable("LUMIVEX_E2E_IDIOM", QStringLiteral("phone")) == QLatin1String("pad");
    m_idiomName = tablet ? QStringLiteral("tablet") : QStringLiteral("phone");
    Device::current().setIdiom(tablet ? Device::Pad : Device::Phone);

    if (!m_service.start(service)) {
        *error = m_service.errorString();
        return false;
    }
    AppConfig config = m_service.config();
    // Remote config is checked against the same pin as the service key, since both come from this
    // one service.
    config.remoteConfigPinnedKeyHash = m_service.pin();
    TestConfig::install(config);

    m_keychain = std::make_unique<ScopedKeychain>();
    m_analytics = RecordingAnalytics::install();
    m_opener = RecordingUrlOpener::install();
    m_console = std::make_unique<ConsoleCapture>();
    prepareLumivexLook();
    if (beforeLaunch)
        beforeLaunch();

    DesktopLaunchServices::Options options;
    // The certificates in the service's rsa-cert.pem are handed to the app as extra authorities.
    options.extraAuthorities =
        StoreLookupClient::certificatesFromFile(m_service.stateFolder() + QStringLiteral("/rsa-cert.pem"));
    m_app = std::make_unique<LumivexApp>(AppLifecycle::shared(), options);
    if (!m_app->show() || !QTest::qWaitForWindowExposed(window())) {
        *error = QStringLiteral("the app's window did not show");
        return false;
    }
    // The launch's questions count on the window's first activation. A bare X display
    // (xvfb-run, no window manager) gives no window the focus by itself.
    window()->requestActivate();
    // Window activation is checked separately from exposure, because on a display without a window
    // manager a shown window can stay inactive.
    if (!QTest::qWaitForWindowActive(window())) {
        *error = QStringLiteral("the app's window did not become active");
        return false;
    }
    return true;
}

bool AppRun::shoot(const QString& step) const
{
    // True when the screenshot helper returned a non-empty path.
    return !QuickItems::screenshot(window(), QStringLiteral("app_%1_%2").arg(step, m_idiomName)).isEmpty();
}
