#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Overlays keep no visibility state: the presenter owns a Boolean property and the
// overlay only ever writes false into it, given as the owning object and the property's
// name. QML reaches this as the singleton `Flags`.
class PresenterFlag : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Flags)
    QML_SINGLETON
public:
    using QObject::QObject;

    // Writes false now.
    Q_INVOKABLE void clear(QObject* owner, const QString& name);

    // Writes false `seconds` from now, on the main queue. The write belongs to the
    // presenter: it still happens when the overlay that asked for it is gone, and nothing
    // cancels it. An owner destroyed in the meantime is skipped.
    Q_INVOKABLE void clearAfter(QObject* owner, const QString& name, double seconds);
};
