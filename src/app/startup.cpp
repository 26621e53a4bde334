#include "startup.h"

#include "platform/appconfig.h"

#include <QCoreApplication>

#include <cstdio>

namespace Startup {

bool loadConfiguration(const QStringList& arguments)
{
    const QString path = AppConfig::resolvePath(arguments);
    AppConfig::Error error;
    const std::optional<AppConfig> config = AppConfig::load(path, &error);
    if (!config) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message));
        std::fprintf(stderr,
                     "Give the file with --config PATH or LUMIVEX_CONFIG; README.md lists its keys.\n");
        return false;
    }
    AppConfig::setCurrent(*config);
    return true;
}

} // namespace Startup
