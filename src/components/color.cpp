#include "color.h"

#include <QChar>
#include <QList>
#include <QTextBoundaryFinder>

#include <atomic>
#include <cstdint>

namespace {

std::atomic<int> hexReads{0};

bool isAlphanumeric(char32_t c)
{
    // Letters, marks and digits in the Unicode sense (general categories L, M and N).
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// The text as code points, without the non-alphanumerics at either end.
QList<uint> trimmedToAlphanumerics(QStringView text)
{
    const QList<uint> codePoints = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = codePoints.size();
    while (begin < end && !isAlphanumeric(codePoints.at(begin)))
        ++begin;
    while (end > begin && !isAlphanumeric(codePoints.at(end - 1)))
        --end;
    return codePoints.mid(begin, end - begin);
}

int hexDigit(uint u)
{
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads the leading hexadecimal number (an optional 0x prefix, then digits up to the
// first other character). A text that does not start with a digit reads as 0; digits
// beyond 64 bits saturate, as the platform's scanner does.
std::uint64_t scanHex(const QList<uint>& text)
{
    qsizetype i = 0;
    if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X') && hexDigit(text[2]) >= 0)
        i = 2;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            break;
        if (value > (UINT64_MAX >> 4))
            value = UINT64_MAX;
        else
            value = (value << 4) | std::uint64_t(digit);
    }
    return value;
}

// User-perceived characters: grapheme clusters, so a letter with its combining marks, a
// CR LF pair, an emoji sequence joined by zero-width joiners or a flag counts once.
qsizetype graphemeCount(const QList<uint>& text)
{
    QString string;
    string.reserve(text.size() * 2);
    for (const uint c : text)
        string.append(QStringView(QChar::fromUcs4(c)));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

int Color::hexReadCount()
{
    return hexReads.load();
}

QColor Color::fromHex(QStringView text)
{
    ++hexReads;
    const QList<uint> trimmed = trimmedToAlphanumerics(text);
    const std::uint64_t v = scanHex(trimmed);
    int a = 255;
    int r = 0;
    int g = 0;
    int b = 0;
    switch (graphemeCount(trimmed)) {
    case 8:
        a = int((v >> 24) & 0xFF);
        r = int((v >> 16) & 0xFF);
        g = int((v >> 8) & 0xFF);
        b = int(v & 0xFF);
        break;
    case 6:
        r = int((v >> 16) & 0xFF);
        g = int((v >> 8) & 0xFF);
        b = int(v & 0xFF);
        break;
    case 3:
        r = int((v >> 8) & 0xF) * 17;
        g = int((v >> 4) & 0xF) * 17;
        b = int(v & 0xF) * 17;
        break;
    default:
        break;
    }
    // Equal to the fractions byte / 255 in sRGB: QColor keeps 16 bits a channel (byte × 257).
    return QColor(r, g, b, a);
}

// Function-local statics: computed once under the language's initialisation guard.
QColor Color::paletteCharcoal()
{
    static const QColor c = fromHex(u"#1A1A1C");
    return c;
}
QColor Color::palettePeach()
{
    static const QColor c = fromHex(u"#FFE1CB");
    return c;
}
QColor Color::paletteLavender()
{
    static const QColor c = fromHex(u"#E9E1F4");
    return c;
}
QColor Color::paletteAccent()
{
    static const QColor c = fromHex(u"#715AFF");
    return c;
}
QColor Color::paletteApricot()
{
    static const QColor c = fromHex(u"#FFCCAD");
    return c;
}
QColor Color::palettePink()
{
    static const QColor c = fromHex(u"#FFAFCC");
    return c;
}
QColor Color::paletteGray()
{
    static const QColor c = fromHex(u"#5A5A5A");
    return c;
}
QColor Color::paletteBrown()
{
    static const QColor c = fromHex(u"#4A2A1B");
    return c;
}
QColor Color::paletteLightOrange()
{
    static const QColor c = fromHex(u"#FFB266");
    return c;
}
QColor Color::paletteOrchid()
{
    static const QColor c = fromHex(u"#D97BFF");
    return c;
}
