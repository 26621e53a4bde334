import QtQuick
import Lumivex.Components

// One tile of the style strip: an 80 × 80 thumbnail over its caption, 90 wide. The
// selected tile is tinted blue with a blue glow, border and caption. A thumbnail that
// cannot be found leaves the tile's background, border and caption.
Column {
    id: root

    required property string imageName
    required property string label
    required property bool isSelected
    readonly property real thumbnailSize: 80
    readonly property alias thumbnail: thumbnail
    readonly property alias caption: caption
    readonly property alias outline: outline

    width: 90
    spacing: Theme.spacing

    Item {
        id: thumbnailFrame

        anchors.horizontalCenter: parent.horizontalCenter
        width: root.thumbnailSize
        height: root.thumbnailSize

        CardShadow {
            objectName: "glow"
            visible: root.isSelected
            blurRadius: 8
            cornerRadius: 10
            color: Theme.blue
        }

        Rectangle {
            id: background

            objectName: "background"
            anchors.fill: parent
            radius: 10
            color: root.isSelected ? Qt.rgba(0, 122 / 255, 1, 0.2) : Qt.rgba(142 / 255, 142 / 255, 147 / 255, 0.3)
        }

        // Painted with the tile's rounded corners: clipping the Rectangle would cut only to
        // its square.
        PictureView {
            id: thumbnail

            objectName: "thumbnail"
            anchors.fill: parent
            source: ImageNames.url(root.imageName)
            cornerRadius: background.radius
        }

        // Drawn over the thumbnail, centred on its edge: the outer half of the
        // line lies outside the tile.
        Rectangle {
            id: outline

            readonly property real lineWidth: root.isSelected ? 2.5 : 2

            objectName: "outline"
            anchors.fill: parent
            anchors.margins: -lineWidth / 2
            radius: 10 + lineWidth / 2
            color: Theme.clear
            border.width: lineWidth
            border.color: root.isSelected ? Theme.blue : Theme.white
        }
    }

    Text {
        id: caption

        objectName: "caption"
        width: parent.width
        topPadding: 4
        text: root.label
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: root.isSelected ? Theme.blue : Theme.primary
        font: Theme.captionFont
    }
}
