import QtQuick
import QtQuick.Layouts
import Lumivex

// The secondary button as the notification prompt uses it, at rest and pressed.
Item {
    Backdrop { anchors.fill: parent }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(320, parent.width - 32)
        height: column.implicitHeight + 2 * Theme.padding
        radius: 20
        color: Theme.white

        ColumnLayout {
            id: column

            x: Theme.padding
            y: Theme.padding
            width: parent.width - 2 * Theme.padding
            spacing: 20

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTrId("enable_push_notification_popup_title")
                font: Theme.systemFont(19, Font.Bold)
            }

            SecondaryButtonStyle {
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                text: qsTrId("enable_push_notification_popup_action")
            }

            SecondaryButtonStyle {
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                text: qsTrId("enable_push_notification_popup_action") + " (pressed)"
                down: true
            }

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTrId("cancel")
                color: Color.paletteAccent
                font: Theme.subheadlineFont
            }
        }
    }
}
