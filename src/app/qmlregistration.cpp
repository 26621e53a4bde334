#include "qmlregistration.h"

#include "components/alertitem.h"
#include "components/color.h"
#include "components/localization.h"
#include "components/pictureview.h"
#include "components/presenterflag.h"
#include "components/roundedimage.h"
#include "components/systemsymbols.h"
#include "creation/customratingview.h"
#include "creation/homeview.h"
#include "creation/pushnotificationpopup.h"
#include "platform/appearance.h"
#include "platform/applifecycle.h"
#include "platform/device.h"
#include "platform/image.h"
#include "platform/sharesheet.h"
#include "platform/systemsettings.h"
#include "screens/contentview.h"
#include "screens/onboardingview.h"
#include "screens/settingsview.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickStyle>

Q_LOGGING_CATEGORY(lcLook, "lumivex.look")

namespace {

const char* const moduleUri = "Lumivex";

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

// The singletons live as long as the application object; engines are made after it
// and go before it. Every engine (the app's, each test's, the screenshot tool's) gets the
// same instance and never owns it.
template <typename T> void registerShared(const char* name, T* instance)
{
    qmlRegisterSingletonType<T>(moduleUri, 1, 0, name, [instance](QQmlEngine*, QJSEngine*) -> QObject* {
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    });
}

template <typename T> void registerShared(const char* name)
{
    registerShared(name, new T(QCoreApplication::instance()));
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

void registerLumivexTypes()
{
    qRegisterMetaType<AlertItem>();
    qRegisterMetaType<Image>();
    registerShared<ColorPalette>("Color");
    registerShared("Device", &Device::current());
    registerShared<LocalizedStrings>("Strings");
    registerShared<SystemSymbols>("SymbolCatalog");
    registerShared<PresenterFlag>("Flags");
    // The home screen: the main frame makes its state, HomeView.qml draws it.
    qmlRegisterType<HomeView>(moduleUri, 1, 0, "HomeViewState");
    qmlRegisterAnonymousType<PhotoPicker>(moduleUri, 1);
    // Editing screen: the picture, the rating card's and the prompt's state, the
    // foreground events and the desktop's settings page for the app.
    qmlRegisterType<PictureView>(moduleUri, 1, 0, "PictureView");
    qmlRegisterType<CustomRatingView>(moduleUri, 1, 0, "CustomRatingViewState");
    qmlRegisterType<PushNotificationPopup>(moduleUri, 1, 0, "PushNotificationPopupState");
    registerShared("AppLifecycle", &AppLifecycle::shared());
    registerShared("DesktopSettings", &DesktopSystemSettings::desktop());

    // The app shell: the screens' state objects, made fresh by the screen that shows
    // them, the platform's share sheet and the rounded picture.
    qmlRegisterType<OnboardingView>(moduleUri, 1, 0, "OnboardingViewState");
    qmlRegisterType<ContentView>(moduleUri, 1, 0, "ContentViewState");
    qmlRegisterType<SettingsView>(moduleUri, 1, 0, "SettingsViewState");
    qmlRegisterType<RoundedImage>(moduleUri, 1, 0, "RoundedImage");
    registerShared("ShareSheet", &ShareSheet::shared());
}
