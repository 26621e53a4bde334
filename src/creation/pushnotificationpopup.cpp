/*
 * Wires the prompt's two buttons to their effects: each one logs its own analytics event and then
 * emits closed, but the enable path first needs a settings URL from the system.
 */
#include "pushnotificationpopup.h"

PushNotificationPopupServices PushNotificationPopupServices::live()
{
    // systemSettings is a lambda, so SystemSettings::shared() is looked up on each call rather
    // than once when the services are built.
    return {
        .records = ScreenRecords::live(),
        .systemSettings = []() -> SystemSettings& { return SystemSettings::shared(); },
    };
}

PushNotificationPopup::PushNotificationPopup(PushNotificationPopupServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{}

void PushNotificationPopup::openNotificationSettings()
{
    SystemSettings& settings = m_services.systemSettings();
    const std::optional<QUrl> url = settings.openSettingsUrl();
    if (!url)
        return;
    settings.open(*url);
    m_services.records.analytics().logEvent(QStringLiteral("notification_popup_enable_click"));
    emit closed();
}

void PushNotificationPopup::cancel()
{
    m_services.records.analytics().logEvent(QStringLiteral("notification_popup_cancel_click"));
    emit closed();
}
