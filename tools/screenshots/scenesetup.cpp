#include "scenesetup.h"

#include "platform/linksheet.h"
#include "platform/urlopener.h"
#include "screens/settingsview.h"

#include <QQmlEngine>

namespace {

// The settings screen on a desktop where no browser or mail program takes a link, with a
// device identifier and a push token of its own, so the pictures stay the same.
SettingsServices servicesWithoutPrograms()
{
    SettingsServices services = SettingsServices::live();
    services.openUrl = [](const QUrl& url) {
        DesktopUrlOpener([](const QUrl&, std::function<void(bool)> done) { done(false); }).open(url);
    };
    services.identity = [](const std::function<void(const QString&, const QString&)>& ready) {
        ready(QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301"),
              QStringLiteral("fGx1A:APA91bHqQ-example_token"));
    };
    return services;
}

} // namespace

void SceneSetup::registerInstance(SceneSetup* instance)
{
    // Each scene has an engine of its own; every one is handed this instance and none
    // owns it.
    qmlRegisterSingletonType<SceneSetup>("LumivexScenes", 1, 0, "Scenes",
                                         [instance](QQmlEngine*, QJSEngine*) {
                                             QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
                                             return instance;
                                         });
}

void SceneSetup::rateUs() const
{
    SettingsView(servicesWithoutPrograms()).rateApp();
}

void SceneSetup::emailSupport() const
{
    SettingsView(servicesWithoutPrograms()).composeSupportMail();
}

AlertItem SceneSetup::alertItem(const QString& title, const QString& message)
{
    return AlertItem{title, message, {}};
}

QObject* SceneSetup::storeReview()
{
    while (m_alerts.isPresented())
        m_alerts.choose(0);
    m_alerts.present(SystemAlerts::reviewAlert([](int) {}));
    // Returned to QML, which would otherwise take it for its own.
    QJSEngine::setObjectOwnership(&m_alerts, QJSEngine::CppOwnership);
    return &m_alerts;
}
