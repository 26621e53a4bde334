/*
 * Maps the symbol names the screens use to single characters of the icon font. codepoint looks a
 * name up in one static table, and knownNames lists the table's keys. glyph turns a hit into a
 * one-character string. On a miss, glyph logs the name once for the whole process and returns an
 * empty string.
 */
#include "systemsymbols.h"

#include "logcategories.h"

#include <QHash>
#include <QMutex>
#include <QSet>

namespace {

// Symbol name → Material Icons codepoint (the font's own css lists them).
const QHash<QString, char16_t>& table()
{
    // C++ initialises a function-local static once, even when the first calls arrive concurrently,
    // and keeps it for the life of the process.
    static const QHash<QString, char16_t> symbols{
        {QStringLiteral("sparkles"), 0xe65f},                    // auto_awesome
        {QStringLiteral("lock.fill"), 0xe897},                   // lock
        {QStringLiteral("arrow.left"), 0xe5c4},                  // arrow_back
        {QStringLiteral("square.and.arrow.down"), 0xe171},       // save_alt
        {QStringLiteral("hand.thumbsup.fill"), 0xe8dc},          // thumb_up
        {QStringLiteral("hand.thumbsdown.fill"), 0xe8db},        // thumb_down
        {QStringLiteral("heart.fill"), 0xe87d},                  // favorite
        {QStringLiteral("gearshape.fill"), 0xe8b8},              // settings
        {QStringLiteral("wrench.and.screwdriver.fill"), 0xf10b}, // handyman
        {QStringLiteral("square.and.arrow.up.fill"), 0xe6b8},    // ios_share
        {QStringLiteral("star.fill"), 0xe838},                   // star
        {QStringLiteral("star"), 0xe83a},                        // star_border
        {QStringLiteral("envelope.fill"), 0xe0be},               // email
        {QStringLiteral("doc.plaintext.fill"), 0xe873},          // description
        {QStringLiteral("xmark"), 0xe5cd},                       // close
        {QStringLiteral("chevron.right"), 0xe5cc},               // chevron_right
        {QStringLiteral("photo"), 0xe410},                       // photo
        {QStringLiteral("checkmark"), 0xe5ca},                   // check
        {QStringLiteral("bell.fill"), 0xe7f4},                   // notifications
        {QStringLiteral("photo.on.rectangle"), 0xe413},          // photo_library
        {QStringLiteral("hand.raised.fill"), 0xe925},            // pan_tool
        {QStringLiteral("link"), 0xe157},                        // link
        {QStringLiteral("folder.fill"), 0xe2c7},                 // folder
        {QStringLiteral("arrow.up"), 0xe5d8},                    // arrow_upward
    };
    return symbols;
}

// Names already reported as unknown, by every engine of the process.
QMutex reportedMutex;
// Read and written only inside glyph, while reportedMutex is held.
QSet<QString> reported;

} // namespace

QString SystemSymbols::glyph(const QString& name) const
{
    const char16_t code = codepoint(name);
    // 0 marks an unknown name, and no entry in the table has 0 as its codepoint.
    if (code != 0)
        return QString(QChar(code));
    QMutexLocker lock(&reportedMutex);
    // The check and the insert happen under one lock, so two concurrent misses on the same name
    // log it only once.
    if (!reported.contains(name)) {
        reported.insert(name);
        qCWarning(lcSymbols, "No glyph for the system symbol \"%s\"; it is drawn as nothing",
                  qPrintable(name));
    }
    return {};
}

QStringList SystemSymbols::knownNames()
{
    // The order of the keys follows the hash, so the list has no fixed order.
    return table().keys();
}

char16_t SystemSymbols::codepoint(const QString& name)
{
    return table().value(name, 0);
}
