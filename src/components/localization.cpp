/*
 * Installs the process's translator and fills the placeholders of looked-up texts. install() tries
 * the table for the system locale, then the English one. text() looks a key up by id with qtTrId
 * and hands the result to format().
 */
#include "localization.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace Localization {

bool install()
{
    // One translator for the process, owned by the application object.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const bool loaded = translator->load(QLocale(), QStringLiteral("lumivex"), QStringLiteral("_"),
                                         QStringLiteral(":/i18n")) ||
                        translator->load(QStringLiteral("lumivex_en"), QStringLiteral(":/i18n"));
    if (!loaded) {
        // A translator that loaded no table is deleted rather than installed.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

QString text(const QString& key, const QStringList& arguments)
{
    if (key.isEmpty())
        return {};
    const QByteArray id = key.toUtf8();
    return format(qtTrId(id.constData()), arguments);
}

QString format(const QString& pattern, const QStringList& arguments)
{
    // With no arguments the pattern comes back untouched, so a literal "%@" stays visible.
    if (arguments.isEmpty())
        return pattern;
    QString result;
    result.reserve(pattern.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A '%' at the end, or followed by anything but '@' or a digit 1 to 9, is copied as it is.
        if (c == u'%' && i + 1 < pattern.size()) {
            const QChar marker = pattern.at(i + 1);
            if (marker == u'@') {
                // A missing argument becomes empty text but still advances the counter: "%@ of %@"
                // with ["3"] gives "3 of ".
                result += next < arguments.size() ? arguments.at(next) : QString();
                ++next;
                ++i;
                continue;
            }
            if (marker >= u'1' && marker <= u'9') {
                // Numbered placeholders leave the "%@" counter alone: "%2 %@" with ["a", "b"]
                // gives "b a".
                const qsizetype index = marker.unicode() - u'1';
                result += index < arguments.size() ? arguments.at(index) : QString();
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

} // namespace Localization
