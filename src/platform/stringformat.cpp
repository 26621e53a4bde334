/*
 * Looks up texts by id through Qt's qtTrId and fills their placeholders in one left-to-right pass.
 */
#include "stringformat.h"

#include <QCoreApplication>

namespace StringFormat {

QString localized(const QString& key)
{
    // An empty answer also gives back the key.
    const QByteArray id = key.toUtf8();
    const QString text = qtTrId(id.constData());
    // Without an entry qtTrId answers with the id itself.
    return text.isEmpty() ? key : text;
}

QString localized(const QString& key, const QStringList& arguments) { return fill(localized(key), arguments); }

QString fill(const QString& format, const QStringList& arguments)
{
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A '%' as the last character is copied as it is.
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar after = format.at(i + 1);
            if (after == QLatin1Char('@')) {
                // "%@" takes the next argument in turn, counted apart from numbered placeholders:
                // in "%1 %@ %@" the two "%@" take the first and second arguments. A missing
                // argument gives empty text.
                result += next < arguments.size() ? arguments.at(next) : QString();
                ++next;
                ++i;
                continue;
            }
            // Only one digit is read, so "%10" is argument 1 followed by "0". "%0" is no
            // placeholder and is copied literally.
            if (after.isDigit() && after != QLatin1Char('0')) {
                const qsizetype index = after.digitValue() - 1;
                result += index < arguments.size() ? arguments.at(index) : QString();
                ++i;
                continue;
            }
            // "%%" gives a single '%'.
            if (after == QLatin1Char('%')) {
                result += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

} // namespace StringFormat
