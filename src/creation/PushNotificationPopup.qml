import QtQuick
import Lumivex.Components
import Lumivex.Creation

// Asks a user who turned notifications off to turn them on in the system settings: a
// card at most 320 wide over a dimmed screen that ignores taps. Draws a
// PushNotificationPopupState; both buttons run its actions, which close the prompt.
Item {
    id: root

    required property PushNotificationPopupState view
    readonly property alias card: card

    anchors.fill: parent

    // The prompt waits for one of its buttons: Escape closes nothing under it either.
    EscapeAction {}

    Rectangle {
        id: backdrop

        objectName: "backdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)

        MouseArea {
            anchors.fill: parent
        }
    }

    Rectangle {
        id: card

        objectName: "card"
        anchors.centerIn: parent
        width: Math.min(root.width, 320)
        height: cardContent.implicitHeight + 2 * Theme.padding
        radius: 20
        color: Theme.white

        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: cardContent

            x: Theme.padding
            y: Theme.padding
            width: parent.width - 2 * Theme.padding
            spacing: 20

            Column {
                width: parent.width
                spacing: 12

                Text {
                    objectName: "title"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, parent.width)
                    text: qsTrId("enable_push_notification_popup_title")
                    wrapMode: Text.Wrap
                    color: Theme.black
                    font: Theme.systemFont(19, Font.Bold)
                }

                Text {
                    objectName: "description"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, parent.width - 2 * Theme.padding)
                    text: qsTrId("enable_push_notification_popup_description")
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.darkGray
                    font: Theme.systemFont(14)
                }
            }

            Item {
                width: parent.width
                height: enableButton.height

                SecondaryButtonStyle {
                    id: enableButton

                    objectName: "enableButton"
                    x: 8
                    width: parent.width - 16
                    text: qsTrId("enable_push_notification_popup_action")
                    backgroundColor: Color.paletteAccent
                    cornerRadius: 15
                    barHeight: 36
                    onClicked: root.view.openNotificationSettings()
                }
            }

            Text {
                objectName: "cancelButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("cancel")
                color: Color.paletteAccent
                font: Theme.subheadlineFont
                opacity: cancelArea.pressed ? 0.2 : 1

                MouseArea {
                    id: cancelArea

                    anchors.fill: parent
                    anchors.margins: -8
                    onClicked: root.view.cancel()
                }
            }
        }
    }
}
