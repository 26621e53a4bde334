#include "qmlsetup.h"

#include "logcategories.h"

#include "components/localization.h"
#include "platform/appearance.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>

// The modules are static libraries; importing their plugins here keeps them in every
// program that prepares the look.
Q_IMPORT_QML_PLUGIN(Lumivex_PlatformPlugin)
Q_IMPORT_QML_PLUGIN(Lumivex_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivex_CreationPlugin)
Q_IMPORT_QML_PLUGIN(Lumivex_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(LumivexPlugin)

namespace {

// The system font's regular and semibold weights draw the splash screen (its title and
// anything in the default font); the rest waits for addRemainingFonts().
const char* const splashFonts[] = {":/fonts/Inter-Regular.otf", ":/fonts/Inter-SemiBold.otf"};
const char* const remainingFonts[] = {
    ":/fonts/Inter-Medium.otf",     ":/fonts/Inter-Bold.otf",     ":/fonts/Quicksand-Regular.ttf",
    ":/fonts/Quicksand-Medium.ttf", ":/fonts/Quicksand-Bold.ttf", ":/fonts/MaterialIcons-Regular.ttf",
};

template <std::size_t N> void addBundledFonts(const char* const (&files)[N])
{
    for (const char* file : files) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0)
            qCWarning(lcLook, "Could not load the bundled font %s", file);
    }
}

} // namespace

void addRemainingFonts()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    addBundledFonts(remainingFonts);
}

void prepareLumivexLook(LookFonts fonts)
{
    addBundledFonts(splashFonts);
    if (fonts == LookFonts::All)
        addRemainingFonts();
    QGuiApplication::setFont(QFont(QStringLiteral("Inter"), 17));
    Appearance::applyLight();
    // The Basic style draws with fixed light colours, whatever the desktop's theme. Named
    // in the environment rather than through QQuickStyle, so the controls' libraries load
    // when a screen first imports them, not with the program.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    if (!Localization::install())
        qCWarning(lcLook, "No string table could be loaded; texts show their keys");
}
