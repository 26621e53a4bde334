// The rules that read a remote-configuration text: the text-to-Boolean rule, and the
// decimal integer rule checked against a 128-bit reading of the same text.
//
// Input: one byte choosing how the rest is read (UTF-8, or raw UTF-16 to reach every code
// unit, lone surrogates included), then the text.

#include "fuzzcheck.h"

#include "platform/remoteconfigclient.h"
#include "services/remoteconfigmanager.h"

#include <QString>

#include <limits>
#include <optional>

namespace {

bool referenceBool(QStringView text)
{
    while (!text.isEmpty() && text.front().isSpace())
        text = text.mid(1);
    if (text.startsWith(u'+') || text.startsWith(u'-'))
        text = text.mid(1);
    while (text.startsWith(u'0'))
        text = text.mid(1);
    return !text.isEmpty() && QStringView(u"YyTt123456789").contains(text.front());
}

std::optional<qint64> referenceInteger(QStringView text)
{
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    constexpr __int128 beyond64Bits = __int128(1) << 64;
    __int128 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > beyond64Bits)
            value = beyond64Bits; // out of range already; the rest only has to be digits
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<qint64>::min() || value > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(value);
}

QByteArray shown(std::optional<qint64> value)
{
    return value ? QByteArray::number(*value) : QByteArrayLiteral("nothing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = fuzzInput(data + 1, size - 1);
    const QString text = (data[0] & 1)
                             ? QString(reinterpret_cast<const QChar*>(rest.constData()), rest.size() / 2)
                             : QString::fromUtf8(rest);

    const bool truth = RemoteConfigValue(text).boolValue();
    FUZZ_CHECK(truth == referenceBool(text), "text-to-Boolean differs for \"" + text.toUtf8() + '"');

    const std::optional<qint64> number = RemoteConfigManager::parseDecimalInteger(text);
    const std::optional<qint64> expected = referenceInteger(text);
    FUZZ_CHECK(number == expected, "\"" + text.toUtf8() + "\" reads as " + shown(number) +
                                       ", the reference says " + shown(expected));
    return 0;
}
