#pragma once

// The platform's process-wide objects as the singletons of Lumivex.Platform. Every QML
// engine (the app's, each test's) is handed the one instance the app itself uses and never
// owns it. Qt 6.4 builds a fresh object for a singleton type that can be default-constructed
// even when the type has a create() of its own, so the instances come through these
// wrappers, whose create() it always calls.

#include "applifecycle.h"
#include "device.h"
#include "linksheet.h"
#include "sharesheet.h"
#include "systemsettings.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

template <typename T> T* qmlSharedInstance(T& instance)
{
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}

// `Device`: phone or tablet, and the screen's height.
struct DeviceSingleton {
    Q_GADGET
    QML_FOREIGN(Device)
    QML_NAMED_ELEMENT(Device)
    QML_SINGLETON
public:
    static Device* create(QQmlEngine*, QJSEngine*) { return qmlSharedInstance(Device::current()); }
};

// `AppLifecycle`: the app's activation events.
struct AppLifecycleSingleton {
    Q_GADGET
    QML_FOREIGN(AppLifecycle)
    QML_NAMED_ELEMENT(AppLifecycle)
    QML_SINGLETON
public:
    static AppLifecycle* create(QQmlEngine*, QJSEngine*) { return qmlSharedInstance(AppLifecycle::shared()); }
};

// `ShareSheet`: the share sheet the window draws.
struct ShareSheetSingleton {
    Q_GADGET
    QML_FOREIGN(ShareSheet)
    QML_NAMED_ELEMENT(ShareSheet)
    QML_SINGLETON
public:
    static ShareSheet* create(QQmlEngine*, QJSEngine*) { return qmlSharedInstance(ShareSheet::shared()); }
};

// `LinkSheet`: the address of a link nothing could open, which the window draws.
struct LinkSheetSingleton {
    Q_GADGET
    QML_FOREIGN(LinkSheet)
    QML_NAMED_ELEMENT(LinkSheet)
    QML_SINGLETON
public:
    static LinkSheet* create(QQmlEngine*, QJSEngine*) { return qmlSharedInstance(LinkSheet::shared()); }
};

// `DesktopSettings`: the desktop's page of the app in the system settings.
struct DesktopSettingsSingleton {
    Q_GADGET
    QML_FOREIGN(DesktopSystemSettings)
    QML_NAMED_ELEMENT(DesktopSettings)
    QML_SINGLETON
public:
    static DesktopSystemSettings* create(QQmlEngine*, QJSEngine*)
    {
        return qmlSharedInstance(DesktopSystemSettings::desktop());
    }
};
