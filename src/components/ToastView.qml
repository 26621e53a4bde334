import QtQuick
import Lumivex.Components
import QtQuick.Layouts

// A short note at the bottom of its presenter's space: a heart badge and one message.
// Each time it is built it writes false into the presenter's flag (`flagOwner[flagName]`)
// `hideDelay` seconds later. That write belongs to the presenter and is never cancelled,
// so it happens even when this toast is gone by then.
Item {
    id: root

    required property QtObject flagOwner
    required property string flagName
    required property string message
    readonly property bool isVisible: flagOwner ? !!flagOwner[flagName] : false
    property real hideDelay: 4.0
    readonly property alias card: card

    function scheduleHide() {
        Flags.clearAfter(flagOwner, flagName, hideDelay);
    }

    Component.onCompleted: scheduleHide()

    Rectangle {
        id: card

        objectName: "card"
        x: Theme.padding
        width: parent.width - 2 * Theme.padding
        height: messageRow.implicitHeight + 18
        // Comes in from and goes out to the top edge of the space.
        y: root.isVisible ? root.height - height : -height
        visible: root.isVisible || yAnimation.running
        radius: 10
        color: Theme.white

        CardShadow {
            blurRadius: 10
            cornerRadius: card.radius
        }

        Behavior on y {
            NumberAnimation {
                id: yAnimation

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
