#pragma once

// What some scenes need set up in C++ before they are drawn: the app's own actions run
// on a desktop where no program opens links, and the desktop's store-review request.
// QML: `import LumivexScenes` then `Scenes.rateUs()` and the like.

#include "app/systemalerts.h"
#include "components/alertitem.h"

#include <QObject>

class SceneSetup : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Makes `instance` the singleton `Scenes` of `LumivexScenes` 1.0.
    static void registerInstance(SceneSetup* instance);

    // The settings screen's rows, as a tap runs them, with nothing on the desktop to open
    // their links: the link sheet shows what the platform handed over.
    Q_INVOKABLE void rateUs() const;
    Q_INVOKABLE void emailSupport() const;
    // The desktop's store-review request, as the app's rating card asks for it.
    Q_INVOKABLE QObject* storeReview();
    // What an alert card shows, as a screen's state gives it.
    Q_INVOKABLE static AlertItem alertItem(const QString& title, const QString& message);

private:
    SystemAlerts m_alerts;
};
