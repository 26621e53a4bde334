#include "pushnotificationpopup.h"

#include "platform/analytics.h"
#include "platform/systemsettings.h"

void PushNotificationPopup::openNotificationSettings()
{
    SystemSettings& settings = SystemSettings::shared();
    const std::optional<QUrl> url = settings.openSettingsUrl();
    if (!url)
        return;
    settings.open(*url);
    Analytics::shared().logEvent(QStringLiteral("notification_popup_enable_click"));
    close();
}

void PushNotificationPopup::cancel()
{
    Analytics::shared().logEvent(QStringLiteral("notification_popup_cancel_click"));
    close();
}
