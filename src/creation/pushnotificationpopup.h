#pragma once

#include "creation/presentedoverlay.h"

#include <QtQml/qqmlregistration.h>

// The prompt that asks a user who has turned notifications off to turn them on in the
// system settings. PushNotificationPopup.qml draws it; its two buttons close it.
class PushNotificationPopup : public PresentedOverlay {
    Q_OBJECT
    QML_NAMED_ELEMENT(PushNotificationPopupState)
public:
    using PresentedOverlay::PresentedOverlay;

    // Opens this app's page of the system settings, logs "notification_popup_enable_click"
    // and closes. When the platform has no such page the prompt stays and nothing is logged.
    Q_INVOKABLE void openNotificationSettings();
    // Logs "notification_popup_cancel_click" and closes.
    Q_INVOKABLE void cancel();
};
