/*
 * Tests for SystemSymbols, which maps symbol names to single characters of the bundled icon font.
 * Every name the app uses and every name in its catalogue must have a nonzero code point that the
 * font can draw, and glyph returns that one character. An unknown name yields an empty string and
 * warns only the first time, even across catalogues.
 */
#include "components/systemsymbols.h"
#include "support/testprogram.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QtTest>

class TestSystemSymbols : public QObject {
    Q_OBJECT
private slots:
    void everyNamedSymbolHasAGlyphInTheBundledFont_data();
    void everyNamedSymbolHasAGlyphInTheBundledFont();
    void unknownNameDrawsNothingAndIsLoggedOnce();
};

void TestSystemSymbols::everyNamedSymbolHasAGlyphInTheBundledFont_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"sparkles", "lock.fill", "arrow.left", "square.and.arrow.down", "hand.thumbsup.fill",
          "hand.thumbsdown.fill", "heart.fill", "gearshape.fill", "wrench.and.screwdriver.fill",
          "square.and.arrow.up.fill", "star.fill", "envelope.fill", "doc.plaintext.fill"})
        QTest::newRow(name) << QString::fromLatin1(name);
    // Catalogue rows get a prefix so their row names do not clash with the fixed names above.
    for (const QString& name : SystemSymbols::knownNames())
        QTest::newRow(qPrintable("catalogue: " + name)) << name;
}

void TestSystemSymbols::everyNamedSymbolHasAGlyphInTheBundledFont()
{
    QFETCH(QString, name);
    const QRawFont font(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"), 24);
    QVERIFY(font.isValid());
    const char16_t code = SystemSymbols::codepoint(name);
    // A code point of zero marks an unknown name.
    QVERIFY2(code != 0, qPrintable(name));
    QVERIFY(font.supportsCharacter(QChar(code)));
    SystemSymbols symbols;
    QCOMPARE(symbols.glyph(name), QString(QChar(code)));
}

void TestSystemSymbols::unknownNameDrawsNothingAndIsLoggedOnce()
{
    SystemSymbols symbols;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no.such.symbol"));
    QCOMPARE(symbols.glyph(QStringLiteral("no.such.symbol")), QString());
    // A second use of the same name is quiet (an unexpected warning fails the test).
    QTest::failOnWarning(QRegularExpression("no.such.symbol"));
    QCOMPARE(symbols.glyph(QStringLiteral("no.such.symbol")), QString());
    // Also through another catalogue: every QML engine has its own.
    const SystemSymbols other;
    QCOMPARE(other.glyph(QStringLiteral("no.such.symbol")), QString());
}

LUMIVEX_TEST_MAIN(TestSystemSymbols)
#include "tst_systemsymbols.moc"
