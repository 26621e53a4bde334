import QtQuick
import Lumivex.Components
import QtQuick.Layouts

// A short note at the bottom of its presenter's space: a heart badge and one message,
// shown while `isVisible`. It hides itself: 4 seconds after it comes on screen it emits
// `dismissed`, and the presenter's state sets the flag bound to `isVisible` false
// (`onDismissed: root.view.hideThumbsUpToast()`). When that turns false the card slides
// away to the top edge.
Item {
    id: root

    required property bool isVisible
    required property string message
    // From coming on screen to hiding, in milliseconds.
    readonly property int hideDelay: 4000
    // The card is on screen, coming, shown or sliding away.
    readonly property bool shown: card.visible
    readonly property alias card: card

    // Asks the presenter to hide the toast.
    signal dismissed()

    // Each time the toast comes on screen, once: the hiding is not put off by anything
    // that happens meanwhile, and comes even when the toast was built hidden.
    function scheduleHide() {
        hideTimer.start();
    }

    Component.onCompleted: root.scheduleHide()

    Timer {
        id: hideTimer

        interval: root.hideDelay
        onTriggered: root.dismissed()
    }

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
