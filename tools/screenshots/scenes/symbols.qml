import QtQuick
import Lumivex

// Every system symbol the screens name, in the accent colour, with its name.
Item {
    Backdrop { anchors.fill: parent }

    Flow {
        anchors.fill: parent
        anchors.margins: Theme.padding
        anchors.topMargin: 120
        spacing: 12

        Repeater {
            model: ["sparkles", "lock.fill", "arrow.left", "square.and.arrow.down", "hand.thumbsup.fill",
                    "hand.thumbsdown.fill", "heart.fill", "gearshape.fill", "wrench.and.screwdriver.fill",
                    "square.and.arrow.up.fill", "star.fill", "star", "envelope.fill", "doc.plaintext.fill",
                    "xmark", "chevron.right", "photo", "checkmark",
                    "bell.fill", "photo.on.rectangle", "hand.raised.fill", "link",
                    "folder.fill", "arrow.up"]

            Column {
                required property string modelData

                width: 110
                spacing: 4

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 40
                    height: 40
                    radius: 8
                    color: Theme.white

                    SystemSymbol {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        name: modelData
                        color: Color.paletteAccent
                    }
                }

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAnywhere
                    text: modelData
                    font: Theme.captionFont
                }
            }
        }
    }
}
