#pragma once

#include "platform/systemsettings.h"
#include "services/screenrecords.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the notification prompt needs from the rest of the app; `live()` uses the shared
// instances, tests pass doubles.
struct PushNotificationPopupServices {
    ScreenRecords records;
    std::function<SystemSettings&()> systemSettings;

    static PushNotificationPopupServices live();
};

// The prompt that asks a user who has turned notifications off to turn them on in the
// system settings. PushNotificationPopup.qml draws it; the editing screen makes one each
// time it shows the prompt, and its two buttons close it by `closed`.
class PushNotificationPopup : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PushNotificationPopupState)
    QML_UNCREATABLE("The editing screen makes the prompt each time it shows it.")
public:
    explicit PushNotificationPopup(PushNotificationPopupServices services, QObject* parent = nullptr);

    // Opens this app's page of the system settings, logs "notification_popup_enable_click"
    // and closes. When the platform has no such page the prompt stays and nothing is logged.
    Q_INVOKABLE void openNotificationSettings();
    // Logs "notification_popup_cancel_click" and closes.
    Q_INVOKABLE void cancel();

signals:
    // The prompt is done; its presenter removes it.
    void closed();

private:
    PushNotificationPopupServices m_services;
};
