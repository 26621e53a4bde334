#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// Writes a property of an object later, on the main queue. Overlays use it to clear
// their presenter's flag after a delay: the write belongs to the presenter, so it still
// happens when the overlay that asked for it is gone, and nothing cancels it. A target
// destroyed in the meantime is skipped. QML reaches it as the singleton `Deferred`.
class DeferredWrite : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void writeAfter(QObject* target, const QString& property, const QVariant& value, double seconds);
};
