import QtQuick
import Lumivex.Components

// A system symbol by name ("lock.fill", "sparkles", ...), drawn from the icon font and
// fitted into the item's frame. An unknown name draws nothing.
Item {
    id: root

    property string name
    property color color: Theme.primary
    // The symbol's size when no frame is given (the body text's size).
    property real pointSize: Theme.bodySize
    readonly property string glyph: SymbolCatalog.glyph(name)

    implicitWidth: pointSize
    implicitHeight: pointSize

    Text {
        id: glyphText

        anchors.centerIn: parent
        width: Math.min(root.width, root.height)
        height: width
        visible: root.glyph.length > 0
        text: root.glyph
        color: root.color
        font.family: Theme.iconFontFamily
        font.pixelSize: Math.max(1, width)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }
}
