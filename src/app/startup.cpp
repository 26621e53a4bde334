#include "startup.h"

#include "platform/appconfig.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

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

void finish()
{
    // A network manager keeps its connections cached on a thread of its own. One that is
    // parented to the application would otherwise go with the application's children,
    // after the application itself: its thread then closes the cached TLS sockets with no
    // application left, and Qt warns "invalid nullptr parameter".
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    qDeleteAll(app->findChildren<QNetworkAccessManager*>(Qt::FindDirectChildrenOnly));
}

} // namespace Startup
