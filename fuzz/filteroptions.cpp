// The style list from the remote configuration. Input: one byte choosing the form, then
// - form 0: a whole document. A list that decodes is written back (each style's JSON)
//   and must decode to the same list.
// - form 1: the text of one style's "mode" number in an otherwise valid list. A text that
//   is a JSON integer must decode to its value when that is within 64 bits (a 128-bit
//   reading as reference) and be refused otherwise (but for the few that Qt's reader
//   rounds to -2^63, below).

#include "fuzzcheck.h"

#include "services/filteroption.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>
#include <optional>

namespace {

// A JSON integer (-?(0|[1-9][0-9]*)) as a 128-bit value, saturated beyond 64 bits; nothing
// for any other text.
std::optional<__int128> jsonInteger(const QByteArray& text)
{
    qsizetype i = text.startsWith('-') ? 1 : 0;
    const qsizetype digits = text.size() - i;
    if (digits < 1 || (digits > 1 && text[i] == '0'))
        return std::nullopt;
    constexpr __int128 beyond64Bits = __int128(1) << 64;
    __int128 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = std::min(value * 10 + (text[i] - '0'), beyond64Bits);
    }
    return text.startsWith('-') ? -value : value;
}

void roundTrip(const QByteArray& json)
{
    QString error;
    const auto options = FilterOption::decodeList(json, &error);
    if (!options) {
        FUZZ_CHECK(!error.isEmpty(), "a refusal without a description");
        return;
    }
    QJsonArray array;
    for (const FilterOption& option : *options)
        array.append(option.toJson());
    const QByteArray written = QJsonDocument(array).toJson(QJsonDocument::Compact);
    const auto again = FilterOption::decodeList(written, &error);
    FUZZ_CHECK(again, "the list written back is refused: " + error.toUtf8());
    FUZZ_CHECK(*again == *options, "the list changed on its way through JSON: " + written);
}

void modeNumber(const QByteArray& text)
{
    const QByteArray json = R"([{"name":"Anime","mode":)" + text + R"(,"image_name":"anime"}])";
    QString error;
    const auto options = FilterOption::decodeList(json, &error);
    const std::optional<__int128> expected = jsonInteger(text);
    if (!expected)
        return;
    const bool inRange =
        *expected >= std::numeric_limits<qint64>::min() && *expected <= std::numeric_limits<qint64>::max();
    // Qt's JSON reader keeps a whole number as a 64-bit integer whenever its double fits:
    // the negative integers just below the range, whose nearest double is -2^63, arrive as
    // -2^63 and cannot be told from it.
    constexpr __int128 lowest = std::numeric_limits<qint64>::min();
    if (*expected < lowest && *expected >= lowest - 1024) {
        FUZZ_CHECK(options && options->first().mode == lowest, "mode " + text + " is not read as -2^63");
        return;
    }
    if (!inRange) {
        FUZZ_CHECK(!options, "mode " + text + " is beyond 64 bits but reads as " +
                                 QByteArray::number(options->first().mode));
        return;
    }
    FUZZ_CHECK(options, "mode " + text + " is refused: " + error.toUtf8());
    FUZZ_CHECK(options->first().mode == qint64(*expected),
               "mode " + text + " reads as " + QByteArray::number(options->first().mode));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = fuzzInput(data + 1, size - 1);
    if (data[0] & 1)
        modeNumber(rest);
    else
        roundTrip(rest);
    return 0;
}
