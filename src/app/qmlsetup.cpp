#include "qmlsetup.h"

#include "logcategories.h"

#include "components/localization.h"
#include "platform/appearance.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>

// The modules are static libraries; importing their plugins here keeps them in every
// program that prepares the look.
Q_IMPORT_QML_PLUGIN(Lumivex_PlatformPlugin)
Q_IMPORT_QML_PLUGIN(Lumivex_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivex_CreationPlugin)
Q_IMPORT_QML_PLUGIN(Lumivex_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(LumivexPlugin)

namespace {

void addBundledFonts()
{
    static const char* const files[] = {
        ":/fonts/Inter-Regular.otf",  ":/fonts/Inter-Medium.otf",          ":/fonts/Inter-SemiBold.otf",
        ":/fonts/Inter-Bold.otf",     ":/fonts/Quicksand-Regular.ttf",     ":/fonts/Quicksand-Medium.ttf",
        ":/fonts/Quicksand-Bold.ttf", ":/fonts/MaterialIcons-Regular.ttf",
    };
    for (const char* file : files) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0)
            qCWarning(lcLook, "Could not load the bundled font %s", file);
    }
}

} // namespace

void prepareLumivexLook()
{
    addBundledFonts();
    QGuiApplication::setFont(QFont(QStringLiteral("Inter"), 17));
    Appearance::applyLight();
    // The Basic style draws with fixed light colours, whatever the desktop's theme.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    if (!Localization::install())
        qCWarning(lcLook, "No string table could be loaded; texts show their keys");
}
