#pragma once

#include <QString>

#include <optional>

// The user's locale as the platform names it ("de_CH.UTF-8"), and what the app reads from
// it. The name, not QLocale's own reading of it: QLocale fills in a region it guesses for
// a language alone ("en" becomes "en_US"), where the user set none.
namespace UserLocale {

// The locale the app set, else the platform's LC_ALL, LC_MESSAGES, LANG (the order the C
// library and Qt read them in); "C" when none is set.
QString name();

// A locale name in BCP 47 form without codeset or modifier ("de_CH.UTF-8" gives "de-CH",
// "sr_RS@latin" gives "sr-RS"); empty for C and POSIX.
QString languageTag(QString localeName);

// The region of the user's locale ("CH", or a UN region number such as "419"); none when
// its name gives none.
std::optional<QString> regionCode();
std::optional<QString> regionCode(const QString& localeName);

} // namespace UserLocale
