#pragma once

#include "platform/applifecycle.h"

#include <QStringList>

// Every signal of an AppLifecycle as one text, in order: "active", "foreground",
// "resign", "background".
struct LifecycleEventLog {
    QStringList events;
    explicit LifecycleEventLog(AppLifecycle& lifecycle)
    {
        QObject::connect(&lifecycle, &AppLifecycle::didBecomeActive, [this] { events << "active"; });
        QObject::connect(&lifecycle, &AppLifecycle::willEnterForeground, [this] { events << "foreground"; });
        QObject::connect(&lifecycle, &AppLifecycle::willResignActive, [this] { events << "resign"; });
        QObject::connect(&lifecycle, &AppLifecycle::didEnterBackground, [this] { events << "background"; });
    }
};
