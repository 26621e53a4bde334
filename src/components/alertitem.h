#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// What the alert card shows: two localisation keys. The message key may carry arguments
// for its placeholders ("Error saving image: %@" takes the error's description). In QML
// the value type `alertItem`, which the presenting screen's state gives the card.
struct AlertItem {
    Q_GADGET
    QML_VALUE_TYPE(alertItem)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QStringList messageArguments MEMBER messageArguments)
public:
    QString title;
    QString message;
    QStringList messageArguments;

    bool operator==(const AlertItem&) const = default;
};

Q_DECLARE_METATYPE(AlertItem)
