#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

// What the alert card shows: two localisation keys. The message key may carry arguments
// for its placeholders ("Error saving image: %@" takes the error's description).
struct AlertItem {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QStringList messageArguments MEMBER messageArguments)
public:
    QString title;
    QString message;
    QStringList messageArguments;
};

Q_DECLARE_METATYPE(AlertItem)
