/*
 * Schedules a property write on the main queue and guards the target, so a target destroyed before
 * the delay ends is skipped.
 */
#include "deferredwrite.h"

#include "platform/mainqueue.h"

#include <QPointer>

void DeferredWrite::writeAfter(QObject* target, const QString& property, const QVariant& value, double seconds)
{
    if (!target || property.isEmpty())
        return;
    QPointer<QObject> guarded(target);
    const QByteArray name = property.toUtf8();
    MainQueue::asyncAfter(seconds, [guarded, name, value] {
        if (guarded)
            guarded->setProperty(name.constData(), value);
    });
}
