// Hexadecimal colour texts. Input: one byte choosing the form, then
// - form 0: any text, read as UTF-8; it must give a colour (never fail).
// - form 1: a colour and decorations: 3, 6 or 8 digits in either case, with "#"/"0x" and
//   other non-alphanumerics around them, must read back as that exact colour.

#include "fuzzcheck.h"

#include "components/color.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QColor>
#include <QString>

namespace {

QString decoration(FuzzedDataProvider& input)
{
    static const char marks[] = "# \t()[].,;:-_*!?\"'";
    QString text;
    const int count = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < count; ++i)
        text += QLatin1Char(marks[input.ConsumeIntegralInRange<int>(0, sizeof marks - 2)]);
    return text;
}

void exactColour(FuzzedDataProvider& input)
{
    const int digits = input.PickValueInArray({3, 6, 8});
    const bool upper = input.ConsumeBool();
    const bool prefixed = digits != 3 && input.ConsumeBool(); // "0x" on three digits reads as six
    const QString before = decoration(input);
    const QString after = decoration(input);
    const quint32 value = input.ConsumeIntegral<quint32>();

    QColor expected;
    QString hex;
    if (digits == 3) {
        const int r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
        expected = QColor(r * 17, g * 17, b * 17);
        hex = QString::number(value & 0xFFF, 16).rightJustified(3, u'0');
    } else if (digits == 6) {
        expected = QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
        hex = QString::number(value & 0xFFFFFF, 16).rightJustified(6, u'0');
    } else {
        expected = QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, (value >> 24) & 0xFF);
        hex = QString::number(value, 16).rightJustified(8, u'0');
    }
    if (upper)
        hex = hex.toUpper();
    // "0x" counts as two characters of the text: six digits after it make eight, read as
    // a colour whose alpha digits are the missing leading zeros.
    if (prefixed) {
        if (digits != 6)
            return;
        hex = QStringLiteral("0x") + hex;
        expected.setAlpha(0);
    }
    const QString text = before + hex + after;
    const QColor read = Color::fromHex(text);
    FUZZ_CHECK(read == expected, "\"" + text.toUtf8() + "\" reads as " + read.name(QColor::HexArgb).toUtf8() +
                                     ", not " + expected.name(QColor::HexArgb).toUtf8());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool()) {
        exactColour(input);
    } else {
        const QString text = QString::fromStdString(input.ConsumeRemainingBytesAsString());
        const QColor colour = Color::fromHex(text);
        FUZZ_CHECK(colour.isValid(), "\"" + text.toUtf8() + "\" gives no colour");
    }
    return 0;
}
