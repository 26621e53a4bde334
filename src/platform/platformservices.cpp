#include "platformservices.h"

#include "analytics.h"
#include "bundleinfo.h"

#include <QDir>
#include <QStandardPaths>
#include <QtGlobal>

#include <atomic>

namespace {
std::atomic<bool>& configured()
{
    static std::atomic<bool> flag{false};
    return flag;
}
} // namespace

namespace PlatformServices {

void configure()
{
    if (configured().exchange(true))
        return;
    // The analytics client opens its event file now, so the first event of the launch
    // does not pay for it.
    (void)Analytics::shared();
}

bool isConfigured()
{
    return configured().load();
}

bool requireConfigured(const char* who)
{
    if (configured().load())
        return true;
#ifdef QT_NO_DEBUG
    qWarning("%s was used before PlatformServices::configure(); configure the platform services first", who);
#else
    qFatal("%s was used before PlatformServices::configure(); configure the platform services first", who);
#endif
    return false;
}

QString storeFilePath()
{
    return BundleInfo::dataFolder() + QStringLiteral("/platform.ini");
}

void markConfiguredForTesting()
{
    configured().store(true);
}

void resetForTesting()
{
    configured().store(false);
}

} // namespace PlatformServices
