/*
 * Writes false into a presenter's Boolean property by name, either at once or after a delay on the
 * main queue. It logs a warning when setProperty refuses the name.
 */
#include "presenterflag.h"

#include <QVariant>

#include "platform/mainqueue.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcFlags, "lumivex.flags")

namespace {

void writeFalse(QObject* owner, const QByteArray& name)
{
    if (!owner->setProperty(name.constData(), QVariant(false)))
        qCWarning(lcFlags, "%s has no property \"%s\" to clear", owner->metaObject()->className(),
                  name.constData());
}

} // namespace

void PresenterFlag::clear(QObject* owner, const QString& name)
{
    if (owner)
        writeFalse(owner, name.toUtf8());
}

void PresenterFlag::clearAfter(QObject* owner, const QString& name, double seconds)
{
    if (!owner)
        return;
    // The QPointer lets the delayed write notice an owner that was destroyed before the write
    // runs.
    QPointer<QObject> guarded(owner);
    MainQueue::asyncAfter(seconds, [guarded, name = name.toUtf8()] {
        if (guarded)
            writeFalse(guarded, name);
    });
}
