#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Texts by localisation key. The string table is compiled from resources/i18n and
// looked up by id (qsTrId in QML, qtTrId in C++); a key without an entry shows itself.
namespace Localization {

// Installs the table for the system's language, falling back to English. Returns false
// when no table could be loaded (keys then show themselves).
bool install();

// The text of `key` with its placeholders filled in: each "%@" takes the next argument,
// "%1" ... "%9" the argument of that number.
QString text(const QString& key, const QStringList& arguments = {});

QString format(const QString& pattern, const QStringList& arguments);

} // namespace Localization

// The same for QML, as the singleton `Strings`: `Strings.text(key, [argument])`.
class LocalizedStrings : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Strings)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString text(const QString& key, const QStringList& arguments = {}) const
    {
        return Localization::text(key, arguments);
    }
};
