/*
 * Checks Color::fromHex and the ten named palette colours, whose values are parsed from hex text
 * on first use and then kept. As these rows expect, fromHex counts characters as a reader sees
 * them and chooses the 3-, 6- or 8-character form by that count. It reads hex digits only up to
 * the first non-hex one. Text that fits no form gives opaque black. Color::hexReadCount reports
 * how many parses have happened, so concurrent and repeated reads can be shown to parse each
 * colour once.
 */
#include "components/color.h"
#include "support/testprogram.h"

#include <QtTest>

#include <array>
#include <thread>
#include <vector>

class TestColor : public QObject {
    Q_OBJECT
private slots:
    // First: no named colour has been read yet in this process.
    void namedColoursAreComputedOnce();
    void hex_data();
    void hex();
    void namedColours_data();
    void namedColours();
};

void TestColor::hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");
    const QColor opaqueBlack(0, 0, 0, 255);
    // Blanks and punctuation are trimmed from both ends first; when what remains has none of the
    // accepted lengths, the result is opaque black.
    QTest::newRow("empty") << "" << opaqueBlack;
    QTest::newRow("trims to nothing") << "#" << opaqueBlack;
    QTest::newRow("only punctuation") << " #- " << opaqueBlack;
    QTest::newRow("six digits") << "#FFE1CB" << QColor(255, 225, 203);
    QTest::newRow("six digits without hash") << "FFE1CB" << QColor(255, 225, 203);
    QTest::newRow("blanks and punctuation around") << "  (#ffe1cb);\n" << QColor(255, 225, 203);
    QTest::newRow("five characters") << "#FFE1C" << opaqueBlack;
    QTest::newRow("seven characters") << "#FFE1CB0" << opaqueBlack;
    QTest::newRow("three digits") << "#ABC" << QColor(170, 187, 204);
    // Each digit is doubled: F, 8 and 0 become FF, 88 and 00, that is 15×17=255, 8×17=136 and 0.
    QTest::newRow("three digits expand x17") << "#F80" << QColor(255, 136, 0);
    // The first pair is alpha: 0x80 = 128, and FF0000 is then full red.
    QTest::newRow("eight digits alpha first") << "#80FF0000" << QColor(255, 0, 0, 128);
    QTest::newRow("eight digits transparent") << "#00FF0000" << QColor(255, 0, 0, 0);
    QTest::newRow("six alphanumerics none hex") << "#GGGGGG" << opaqueBlack;
    // Six characters select the six-digit form, but only 12345 is read, so the value is 0x012345:
    // red 0x01, green 0x23, blue 0x45.
    QTest::newRow("scan stops at first non-hex") << "#12345G" << QColor(1, 35, 69);
    // Eight characters select the alpha form, and reading stops at the blank after FF. That leaves
    // 0x000000FF, giving alpha 0 and blue 255.
    QTest::newRow("inner blanks stop the scan") << "FF E1 CB" << QColor(0, 0, 0xFF, 0);
    QTest::newRow("0x prefix counts as characters") << "0xF80" << opaqueBlack;
    // A leading 0x is accepted by the digit reader yet still counts toward the length. 0xF80 is
    // five characters and fails, while 0x123456 is eight and reads as 0x00123456.
    QTest::newRow("0x prefix with eight characters") << "0x123456" << QColor(0x12, 0x34, 0x56, 0);
    QTest::newRow("letters beyond hex count as characters") << "ABCDEFGH" << QColor(0xAB, 0xCD, 0xEF, 0);
    // é is one character but not a digit, so F8é has three characters. F8 is read, and 0x0F8
    // expands to 00, FF, 88.
    QTest::newRow("non-ASCII letter counts once") << "F8\u00E9" << QColor(0, 0xFF, 0x88);
    QTest::newRow("combining mark joins its letter") << "F8e\u0301" << QColor(255, 136, 238);
    // Characters as a reader sees them (grapheme clusters), not code points.
    QTest::newRow("CR LF is one character") << "12\r\n3456" << opaqueBlack;
    // The joiner attaches to the 4, which leaves six characters. Reading stops at the joiner with
    // 0x1234, that is green 0x12 and blue 0x34.
    QTest::newRow("zero-width joiner joins the character before it")
        << "1234\u200D56" << QColor(0, 0x12, 0x34);
    // F, the joined emoji and 8 make three characters, and only F is read. 0x00F then expands to
    // blue 255.
    QTest::newRow("emoji joined by zero-width joiners is one character")
        << "F\U0001F468\u200D\U0001F469\u200D\U0001F467"
           "8"
        << QColor(0, 0, 0xFF);
    QTest::newRow("flag of two regional indicators is one character") << "F\U0001F1E8\U0001F1ED"
                                                                         "8"
                                                                      << QColor(0, 0, 0xFF);
    // The two jamo form one syllable, which gives six characters. Reading stops after ABC, so the
    // value is 0x000ABC.
    QTest::newRow("conjoining jamo make one syllable") << "ABC\u1100\u1161DE" << QColor(0, 0x0A, 0xBC);
}

void TestColor::hex()
{
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    const QColor colour = Color::fromHex(text);
    // Every result is in the RGB spec, the black fallback included.
    QCOMPARE(colour.spec(), QColor::Rgb);
    QCOMPARE(colour.rgba(), expected.rgba());
}

void TestColor::namedColours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("charcoal") << Color::paletteCharcoal() << QColor(26, 26, 28);
    QTest::newRow("peach") << Color::palettePeach() << QColor(255, 225, 203);
    QTest::newRow("lavender") << Color::paletteLavender() << QColor(233, 225, 244);
    QTest::newRow("accent") << Color::paletteAccent() << QColor(113, 90, 255);
    QTest::newRow("apricot") << Color::paletteApricot() << QColor(255, 204, 173);
    QTest::newRow("pink") << Color::palettePink() << QColor(255, 175, 204);
    QTest::newRow("gray") << Color::paletteGray() << QColor(90, 90, 90);
    QTest::newRow("brown") << Color::paletteBrown() << QColor(74, 42, 27);
    QTest::newRow("light orange") << Color::paletteLightOrange() << QColor(255, 178, 102);
    QTest::newRow("orchid") << Color::paletteOrchid() << QColor(217, 123, 255);
}

void TestColor::namedColours()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, expected);
    QCOMPARE(colour, expected);
    // Palette colours are fully opaque.
    QCOMPARE(colour.alpha(), 255);
}

void TestColor::namedColoursAreComputedOnce()
{
    const int before = Color::hexReadCount();
    // Concurrent first reads parse the text once and all see one value.
    std::vector<QRgb> seen(8);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&seen, i] { seen[i] = Color::paletteOrchid().rgba(); });
    for (auto& reader : readers)
        reader.join();
    for (const QRgb value : seen)
        QCOMPARE(value, QColor(217, 123, 255).rgba());
    // Eight concurrent first reads make exactly one parse.
    QCOMPARE(Color::hexReadCount() - before, 1);

    // Every later read is the kept value: ten colours, ten parses, however often read.
    const std::array named{&Color::paletteCharcoal, &Color::palettePeach,   &Color::paletteLavender,
                           &Color::paletteAccent,   &Color::paletteApricot, &Color::palettePink,
                           &Color::paletteGray,     &Color::paletteBrown,   &Color::paletteLightOrange,
                           &Color::paletteOrchid};
    for (int round = 0; round < 3; ++round) {
        for (const auto colour : named)
            QVERIFY(colour().isValid());
    }
    // Orchid was parsed above and the other nine are parsed once each in the first round. The
    // thirty reads therefore add ten parses in total.
    QCOMPARE(Color::hexReadCount() - before, int(named.size()));
}

LUMIVEX_TEST_APPLESS_MAIN(TestColor)
#include "tst_color.moc"
