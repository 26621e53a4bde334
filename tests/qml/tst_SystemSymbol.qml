import QtQuick
import QtTest
import Lumivex

Item {
    id: screen

    width: 200
    height: 200

    Component {
        id: symbolComponent

        SystemSymbol {
            width: 12
            height: 12
            color: "white"
        }
    }

    TestCase {
        name: "SystemSymbol"
        when: windowShown

        function test_namedSymbolFillsItsFrame() {
            const symbol = createTemporaryObject(symbolComponent, screen, { name: "heart.fill" });
            const glyph = symbol.children[0];
            verify(glyph.visible);
            compare(glyph.text.length, 1);
            compare(glyph.font.family, Theme.iconFontFamily);
            compare(glyph.font.pixelSize, 12);
            compare(glyph.width, 12);
        }

        function test_unknownNameDrawsNothing() {
            ignoreWarning(/No glyph for the system symbol "made.up.symbol"/);
            const symbol = createTemporaryObject(symbolComponent, screen, { name: "made.up.symbol" });
            compare(symbol.glyph, "");
            compare(symbol.children[0].visible, false);
        }

        function test_defaultSizeIsTheBodyText() {
            const symbol = createTemporaryObject(symbolComponent, screen, { name: "lock.fill", width: undefined,
                                                                            height: undefined });
            compare(symbol.implicitWidth, Theme.bodySize);
        }
    }
}
