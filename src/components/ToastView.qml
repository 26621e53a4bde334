import QtQuick
import Lumivex.Components
import QtQuick.Layouts

// A short note at the bottom of its presenter's space: a heart badge and one message,
// shown while `isVisible`. When it turns false the card slides away to the top edge.
// The presenter's state decides when it hides (the editing screen: 4 seconds after it
// came up).
Item {
    id: root

    required property bool isVisible
    required property string message
    // The card is on screen, coming, shown or sliding away.
    readonly property bool shown: card.visible
    readonly property alias card: card

    Rectangle {
        id: card

        // How far the card is moved up from its place at the bottom: by the whole space
        // while hidden, so it comes in from and goes out to the top edge. Only this is
        // animated, not the card's place as its text is laid out.
        property real shift: root.isVisible ? 0 : -root.height

        objectName: "card"
        x: Theme.padding
        y: root.height - height
        width: parent.width - 2 * Theme.padding
        height: messageRow.implicitHeight + 18
        visible: root.isVisible || shiftAnimation.running
        radius: 10
        color: Theme.white
        transform: Translate {
            y: card.shift
        }

        CardShadow {
            blurRadius: 10
            cornerRadius: card.radius
        }

        Behavior on shift {
            NumberAnimation {
                id: shiftAnimation

                duration: Theme.animationDuration
                easing.type: Theme.animationEasing
            }
        }

        RowLayout {
            id: messageRow

            x: 9
            y: 9
            width: parent.width - 18
            spacing: Theme.spacing

            Rectangle {
                id: badge

                objectName: "badge"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                Layout.alignment: Qt.AlignVCenter
                radius: 8
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Theme.black }
                    GradientStop { position: 1.0; color: Color.paletteAccent }
                }

                SystemSymbol {
                    anchors.centerIn: parent
                    width: 12
                    height: 12
                    name: "heart.fill"
                    color: Theme.white
                }
            }

            Text {
                objectName: "message"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                leftPadding: 4
                text: Strings.text(root.message)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.black
                font: Theme.subheadlineFont
            }
        }
    }
}
