/*
 * Reads the user's locale name and reduces it to a language tag and a region code. name() picks
 * the source, languageTag() strips the codeset and modifier and uses hyphens, and regionCode()
 * searches that tag's second and third subtags.
 */
#include "userlocale.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace UserLocale {

QString name()
{
    // A default-constructed QLocale is the app's default. It differs from the system locale only
    // when the app set one, and then its name, in language_TERRITORY form, wins over the
    // environment.
    const QLocale current;
    if (current != QLocale::system())
        return current.name();
    // The first non-empty variable wins, so LC_ALL=fr_FR with LANG=de_DE gives fr_FR.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

QString languageTag(QString localeName)
{
    // The cut is made at '.' first, then at '@'. "de_CH.UTF-8@euro" becomes "de_CH" at the dot,
    // and the second pass finds nothing.
    for (const QChar end : {QLatin1Char('.'), QLatin1Char('@')}) {
        const qsizetype at = localeName.indexOf(end);
        if (at >= 0)
            localeName.truncate(at);
    }
    localeName.replace(QLatin1Char('_'), QLatin1Char('-'));
    // This check runs after the cutting, so "C.UTF-8" also gives an empty tag.
    if (localeName.isEmpty() || localeName == QLatin1String("C") || localeName == QLatin1String("POSIX"))
        return {};
    return localeName;
}

std::optional<QString> regionCode()
{
    return regionCode(name());
}

std::optional<QString> regionCode(const QString& localeName)
{
    // language[-Script][-REGION]: the region is two letters or three digits.
    const QStringList subtags = languageTag(localeName).split(QLatin1Char('-'));
    // Only the second and third subtags are tried, and the first match wins. In "zh-Hant-TW" the
    // four-letter "Hant" is skipped and "TW" is returned. A lone "en", or an empty tag, splits
    // into one subtag and gives none.
    for (qsizetype i = 1; i < subtags.size() && i <= 2; ++i) {
        const QString& subtag = subtags[i];
        const bool letters = subtag.size() == 2 && subtag[0].isLetter() && subtag[1].isLetter();
        const bool digits = subtag.size() == 3 && std::all_of(subtag.begin(), subtag.end(), [](QChar c) {
                                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                            });
        if (letters || digits)
            return subtag.toUpper();
    }
    return std::nullopt;
}

} // namespace UserLocale
