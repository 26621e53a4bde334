/*
 * Keeps string-keyed values in an INI file, written and read in the same text form QSettings uses,
 * with one in-memory copy per instance. Reads reload the file only when its inode, size or
 * modification time has changed, and never while local changes are still unwritten. Each change
 * marks the copy dirty, raises a generation count and, once per batch, queues a write on the
 * global thread pool. sync() snapshots the values, replaces the file through KeptFile outside the
 * value lock, and clears the dirty mark only if no change came in meanwhile. iniText and
 * parseIniText turn the value map into INI bytes and back, using the helpers above for keys, typed
 * values, lists, escapes and quotation marks.
 */
#include "settingsfile.h"

#include "keptfile.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QThreadPool>

#include <sys/stat.h>

namespace {

// Upper-case digits indexed by a 4-bit nibble, used only for key escapes; value escapes come from
// QByteArray::number, which writes lower case.
const char hexDigits[] = "0123456789ABCDEF";

// A key as QSettings writes it in an INI file: letters, digits, "_", "-" and "." as they
// are, "/" as "\", every other character as %XX or %UXXXX.
void appendKey(QByteArray& out, const QString& key)
{
    for (const QChar c : key) {
        const char16_t ch = c.unicode();
        if (ch == u'/') {
            out += '\\';
        } else if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') ||
                   ch == u'_' || ch == u'-' || ch == u'.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hexDigits[ch >> 4];
            out += hexDigits[ch & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigits[(ch >> shift) & 0xF];
        }
    }
}

// A value's text as QSettings keeps it: texts, numbers and truth values as themselves,
// bytes and other types as "@ByteArray(…)", "@DateTime(…)" or "@Variant(…)" around their
// data-stream form.
QString valueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // Each byte becomes one Latin-1 character here; appendValue then escapes those from 0x7F
        // up, because the text starts with "@ByteArray(".
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(bytes) + QLatin1Char(')');
    }
    // Numbers and truth values are written as plain text, so typedValue gives them back as
    // QString, not as their original type.
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const QString text = value.toString();
        // A text holding U+0000 is wrapped in "@String(…)"; one starting with "@" gets a second
        // "@", so typedValue does not take it for a typed form and strips one back.
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    }
    default:
        break;
    }
    // Any other type, such as a date-time or a list of one item, is saved in its QDataStream form;
    // the stream version must match the one typedValue reads with.
    const bool isDate = value.typeId() == QMetaType::QDateTime;
    QByteArray data;
    {
        QDataStream stream(&data, QIODevice::WriteOnly);
        stream.setVersion(isDate ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        stream << value;
    }
    return QLatin1String(isDate ? "@DateTime(" : "@Variant(") + QString::fromLatin1(data) + QLatin1Char(')');
}

bool isHexDigit(char16_t ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

// A value's text escaped for the right-hand side of an INI line. Control characters
// become escapes (a hexadecimal escape also takes the hexadecimal digits after it, so
// those are escaped too); binary forms keep every byte above 0x7E escaped, texts are
// written in UTF-8. Quotation marks keep separators and edge spaces.
void appendValue(QByteArray& out, const QString& text)
{
    // Binary forms carry raw bytes as Latin-1 characters, so bytes from 0x7F up are escaped
    // instead of being written as UTF-8.
    const bool binary = text.startsWith(QLatin1String("@ByteArray(")) ||
                        text.startsWith(QLatin1String("@Variant(")) ||
                        text.startsWith(QLatin1String("@DateTime("));
    // Where this value begins in `out`, so quotation marks surround just this value even when
    // `out` already holds the key and earlier list items.
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfHex = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch == u';' || ch == u',' || ch == u'=')
            needsQuotes = true;
        // The flag stays set through a run, so every hex digit after "\0" or "\xNN" is escaped:
        // "\0" then "1" becomes "\0\x31", since a reader would take "\01" as one octal number.
        if (escapeNextIfHex && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (ch) {
        case u'\0':
            out += "\\0";
            escapeNextIfHex = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            // Other control characters, and in binary forms DEL and above, use "\x" with
            // lower-case digits; e.g. byte 0x9A in a "@ByteArray(" value becomes "\x9a".
            if (ch <= 0x1F || (ch >= 0x7F && binary)) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfHex = true;
            } else if (ch < 0x80) {
                out += char(ch);
            } else if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += text.mid(i, 2).toUtf8();
                ++i;
            } else {
                out += QString(QChar(ch)).toUtf8();
            }
        }
    }
    // The separator test ran on the unescaped text; the edge-space test runs on what was just
    // written. Either way the value is quoted, since the reader would otherwise split on those
    // separators or trim the spaces.
    if (needsQuotes || (out.size() > start && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// Reading, as QSettings reads its INI files: lines may go on after a backslash or inside
// quotation marks, ";" starts a comment, "[section]" names the group of the keys below.

bool isSpace(char c)
{
    // Newlines count too, so blank lines are skipped before a line starts.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The next line from `pos` on: its start, its length and where its first "=" outside
// quotation marks is (-1: none). False when no line is left.
bool nextLine(QByteArrayView data, qsizetype& pos, qsizetype& start, qsizetype& length, qsizetype& equals)
{
    equals = -1;
    start = pos;
    while (start < data.size() && isSpace(data.at(start)))
        ++start;
    bool inQuotes = false;
    qsizetype i = start;
    while (i < data.size()) {
        const char c = data.at(i++);
        // Only the first unquoted "=" splits key from value; later ones belong to the value.
        if (c == '=') {
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < data.size()) {
                const char escaped = data.at(i++);
                if (i < data.size()) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            // A ";" first on a line makes the whole line a comment: it and the white space after
            // it are skipped, and scanning goes on with the next line in its place.
            if (i == start + 1) { // a comment line
                while (i < data.size() && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < data.size() && isSpace(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    // `pos` is left at the line break or ";", which the next call skips; length 0 means only white
    // space or comments remained.
    pos = i;
    length = i - start;
    return length > 0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The key of an INI line: "\" is "/", %XX and %UXXXX are characters, other bytes Latin-1.
QString keyText(QByteArrayView key)
{
    QString result;
    qsizetype i = 0;
    while (i < key.size()) {
        const char c = key.at(i);
        if (c == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        // A "%" at the end, or without two (after "U", four) valid hex digits, stays a literal
        // "%"; e.g. "%general" reads back unchanged, while "%U20AC" gives the euro sign.
        if (c != '%' || i == key.size() - 1) {
            result += QLatin1Char(c);
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        if (key.at(first) == 'U') {
            ++first;
            digits = 4;
        }
        int value = 0;
        // Checks that the digits fit before reading them; `value` may take in a -1 on the way but
        // is used only when every digit was valid.
        bool ok = first + digits <= key.size();
        for (int d = 0; ok && d < digits; ++d) {
            const int h = hexValue(key.at(first + d));
            ok = h >= 0;
            value = value * 16 + h;
        }
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(char16_t(value));
        i = first + digits;
    }
    return result;
}

// `limit` protects characters that came from escapes or quotation marks: only spaces and tabs
// written plainly after them are removed.
void chopTrailingSpaces(QString& text, qsizetype limit)
{
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
}

// The right-hand side of an INI line: one text, or a list when unquoted commas separate
// it. Escapes, quotation marks and UTF-8 as QSettings writes them.
bool valueTexts(QByteArrayView raw, QString& text, QStringList& list)
{
    // Known one-letter escapes; any other escaped byte that is not "x" or an octal digit adds
    // nothing, and an escaped line break also swallows its CR-LF partner, joining continued lines.
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                      {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                      {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    // A stateful decoder; plain runs are only split at ASCII bytes, so no multi-byte sequence
    // straddles two calls.
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    auto skipSpaces = [&] {
        while (i < raw.size() && (raw.at(i) == ' ' || raw.at(i) == '\t'))
            ++i;
    };
    skipSpaces();
    // End of the part of `text` that trailing-space trimming must keep. Example: raw "a \t " gives
    // "a \t", since the limit after the tab stops the chop.
    qsizetype chopLimit = 0;
    while (i < raw.size()) {
        const char c = raw.at(i);
        if (c == '\\') {
            if (++i >= raw.size())
                break;
            const char code = raw.at(i++);
            bool simple = false;
            for (const auto& escape : escapes) {
                if (code == escape[0]) {
                    text += QLatin1Char(escape[1]);
                    simple = true;
                    break;
                }
            }
            if (simple) {
                chopLimit = text.size();
                continue;
            }
            // Octal and hexadecimal escapes take as many digits as follow, wrapping within 16
            // bits; e.g. "\101" gives "A". This is why appendValue escapes hex digits that follow
            // an escape.
            if (code == 'x' || (code >= '0' && code <= '7')) {
                const int base = code == 'x' ? 16 : 8;
                char16_t value = code == 'x' ? 0 : char16_t(code - '0');
                if (code == 'x' && (i >= raw.size() || hexValue(raw.at(i)) < 0)) {
                    chopLimit = text.size();
                    continue; // "\x" without digits stands for nothing
                }
                while (i < raw.size()) {
                    const int digit = base == 16
                                          ? hexValue(raw.at(i))
                                          : (raw.at(i) >= '0' && raw.at(i) <= '7' ? raw.at(i) - '0' : -1);
                    if (digit < 0)
                        break;
                    value = char16_t(value * base + digit);
                    ++i;
                }
                text += QChar(value);
                chopLimit = text.size();
                continue;
            }
            if ((code == '\n' || code == '\r') && i < raw.size()) {
                const char next = raw.at(i);
                if ((next == '\n' || next == '\r') && next != code)
                    ++i;
            }
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
                chopLimit = text.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(text, chopLimit);
            isList = true;
            list.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
        } else {
            // A plain run up to the next backslash, quotation mark or comma, decoded as UTF-8.
            qsizetype j = i + 1;
            while (j < raw.size() && raw.at(j) != '\\' && raw.at(j) != '"' && raw.at(j) != ',')
                ++j;
            text += fromUtf8(raw.sliced(i, j - i));
            i = j;
        }
    }
    // A value with no unquoted comma yields only `text` and false; a trailing comma yields an
    // empty last item, e.g. "a," gives ("a", "").
    if (!quoted)
        chopTrailingSpaces(text, chopLimit);
    if (isList)
        list.append(text);
    return isList;
}

QVariant typedValue(const QString& text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        // 11 and 8 are the lengths of "@ByteArray(" and "@String("; the closing ")" is dropped as
        // well.
        auto inner = [&text](qsizetype prefix) { return QStringView(text).sliced(prefix).chopped(1); };
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return inner(11).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return inner(8).toString();
        const bool isDate = text.startsWith(QLatin1String("@DateTime("));
        if (isDate || text.startsWith(QLatin1String("@Variant("))) {
            // The slice starts after "@DateTime(" (10 bytes) or "@Variant(" (9) and keeps the
            // closing ")"; the stream reads the variant from the first byte.
            QByteArray data = QStringView(text).sliced(isDate ? 10 : 9).toLatin1();
            QDataStream stream(&data, QIODevice::ReadOnly);
            stream.setVersion(isDate ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant value;
            stream >> value;
            return value;
        }
        if (text == QLatin1String("@Invalid()"))
            return {};
    }
    // An "@" form that matches none of the above, or lacks its ")", comes back as the text itself,
    // with a doubled leading "@" reduced to one.
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

QVariant typedList(QStringList list)
{
    // If any item is a typed form, every item is converted and the result is a QVariantList;
    // otherwise it stays a QStringList with only the "@@" escape undone.
    for (const QString& item : list) {
        if (item.startsWith(QLatin1Char('@')) && !item.startsWith(QLatin1String("@@"))) {
            QVariantList values;
            for (const QString& each : std::as_const(list))
                values.append(typedValue(each));
            return values;
        }
    }
    for (QString& item : list) {
        if (item.startsWith(QLatin1String("@@")))
            item.remove(0, 1);
    }
    return list;
}

} // namespace

std::shared_ptr<SettingsFile> SettingsFile::open(const QString& path, AtomicFile::Access access)
{
    // A fresh instance that at() does not hand out; separate instances for one path each keep
    // their own copy and see each other's writes only through the signature check.
    return std::shared_ptr<SettingsFile>(new SettingsFile(path, access));
}

std::shared_ptr<SettingsFile> SettingsFile::at(const QString& path)
{
    // Entries are never removed, so at() gives one instance per path text for the whole process;
    // paths spelled differently get separate instances.
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<SettingsFile>> files;
    QMutexLocker lock(&mutex);
    std::shared_ptr<SettingsFile>& file = files[path];
    if (!file)
        file = open(path);
    return file;
}

SettingsFile::SettingsFile(QString path, AtomicFile::Access access)
    : m_path(std::move(path))
    , m_access(access)
{}

SettingsFile::~SettingsFile()
{
    // Writes pending changes when the last owner lets go; a queued write holds only a weak
    // pointer, so it does not keep the instance alive.
    sync();
}

SettingsFile::Signature SettingsFile::signatureOf(const QString& path)
{
    // A missing or unreadable file yields the default signature, with exists false, so a file that
    // appears later counts as changed. Nanosecond modification time catches rewrites within one
    // second, and the inode a different file put at the path.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, info.st_ino, info.st_size,
            qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// Called with m_mutex held. When nothing is at the path or it cannot be opened, the values become
// empty.
void SettingsFile::loadIfStale() const
{
    // Values waiting to be written are newer than anything on the disk.
    if (m_dirty)
        return;
    const Signature now = signatureOf(m_path);
    if (m_onDisk && *m_onDisk == now)
        return;
    m_values.clear();
    QFile file(m_path);
    if (now.exists && file.open(QIODevice::ReadOnly))
        m_values = parseIniText(file.readAll());
    m_onDisk = now;
}

QVariant SettingsFile::value(const QString& key, const QVariant& fallback) const
{
    QMutexLocker lock(&m_mutex);
    loadIfStale();
    return m_values.value(key, fallback);
}

bool SettingsFile::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    loadIfStale();
    return m_values.contains(key);
}

void SettingsFile::setValue(const QString& key, const QVariant& value)
{
    QMutexLocker lock(&m_mutex);
    loadIfStale();
    m_values.insert(key, value);
    changed();
}

void SettingsFile::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    loadIfStale();
    // Only an actual removal counts as a change, so removing a missing key queues no write.
    if (m_values.remove(key) > 0)
        changed();
}

// Called with m_mutex held. Changes made before the queued task runs share one write; the
// generation lets sync() tell whether anything changed after its snapshot.
void SettingsFile::changed()
{
    m_dirty = true;
    ++m_generation;
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    QThreadPool::globalInstance()->start([weak = weak_from_this()] {
        if (const std::shared_ptr<SettingsFile> file = weak.lock())
            file->sync();
    });
}

bool SettingsFile::sync()
{
    // m_writeMutex keeps whole writes in order, so an older snapshot never replaces a newer one on
    // disk; m_mutex is held only for copying, so reads go on during the file write.
    QMutexLocker writing(&m_writeMutex);
    QMap<QString, QVariant> values;
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_mutex);
        // Changes made from here on schedule a write of their own.
        m_writeScheduled = false;
        if (!m_dirty)
            return true;
        values = m_values;
        generation = m_generation;
    }
    const bool written = KeptFile::replace(m_path, iniText(values), m_access);
    QMutexLocker lock(&m_mutex);
    // Example: the snapshot holds generation 5 and a setValue during the write raises it to 6, so
    // m_dirty stays true and the write that setValue queued saves it. On failure m_dirty stays
    // set, so reads keep the memory copy and the next change or sync tries again.
    if (written) {
        // Recording the new signature keeps the next read from reloading the file just written.
        m_onDisk = signatureOf(m_path);
        // A change made while this write ran has scheduled the next one.
        m_dirty = m_generation != generation;
    }
    return written;
}

QByteArray SettingsFile::iniText(const QMap<QString, QVariant>& values)
{
    // Sections in the order of their first key; keys without a group go under [General].
    QList<QString> sections;
    QHash<QString, QList<QString>> keysOf;
    // QMap iterates in key order. Example: keys "a", "b/x", "c" give "[General]" with a and c, a
    // blank line, then "[b]" with x.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        if (!keysOf.contains(section))
            sections.append(section);
        keysOf[section].append(it.key());
    }
    QByteArray out;
    for (const QString& section : sections) {
        if (!out.isEmpty())
            out += '\n';
        out += '[';
        // A group named general in any letter case is written "[%general]", which parseIniText
        // keeps apart from the keys without a group.
        if (section.isEmpty())
            out += "General";
        else if (section.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
            out += '%' + section.toUtf8(); // a group of that name, apart from the keys without one
        else
            appendKey(out, section);
        out += "]\n";
        for (const QString& key : keysOf.value(section)) {
            // Only the part before the first "/" is the section; any further "/" in the rest is
            // written as "\".
            appendKey(out, section.isEmpty() ? key : key.mid(section.size() + 1));
            out += '=';
            const QVariant value = values.value(key);
            const int type = value.typeId();
            // Lists as the items' texts between commas (one item alone would read as no list).
            if (type == QMetaType::QStringList ||
                (type == QMetaType::QVariantList && value.toList().size() != 1)) {
                const QVariantList items = value.toList();
                // An empty list is written as "@Invalid()".
                if (items.isEmpty())
                    out += "@Invalid()";
                for (qsizetype i = 0; i < items.size(); ++i) {
                    if (i > 0)
                        out += ", ";
                    // Each item is escaped and quoted on its own, so its quotation marks protect
                    // commas inside it.
                    appendValue(out, valueText(items.at(i)));
                }
            } else {
                appendValue(out, valueText(value));
            }
            out += '\n';
        }
    }
    return out;
}

QMap<QString, QVariant> SettingsFile::parseIniText(QByteArrayView data)
{
    // A UTF-8 byte-order mark at the start is skipped.
    if (data.startsWith("\xef\xbb\xbf"))
        data = data.sliced(3);
    QMap<QString, QVariant> values;
    QString group; // with its trailing "/"
    qsizetype pos = 0;
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1;
    while (nextLine(data, pos, start, length, equals)) {
        const QByteArrayView line = data.sliced(start, length);
        // A "[" line sets the group for the keys below; without "]" the rest of the line is the
        // name.
        if (line.startsWith('[')) {
            qsizetype end = line.indexOf(']');
            if (end < 0)
                end = line.size();
            const QByteArrayView name = line.sliced(1, end - 1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                group.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                group = QString::fromLatin1(name.sliced(1)) + QLatin1Char('/');
            else
                group = keyText(name) + QLatin1Char('/');
            continue;
        }
        // Lines without an unquoted "=" carry nothing and are skipped.
        if (equals < 0)
            continue;
        // `equals` is an offset into `data`; here it becomes relative to the line.
        equals -= start;
        QString text;
        QStringList list;
        const QByteArrayView raw = line.sliced(equals + 1);
        // A later line with the same key replaces the earlier value. Example: under "[b]", "x = 1,
        // 2" stores "b/x" as the list ("1", "2").
        values.insert(group + keyText(line.first(equals).trimmed()),
                      valueTexts(raw, text, list) ? typedList(list) : typedValue(text));
    }
    return values;
}
