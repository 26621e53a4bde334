import QtQuick
import QtQuick.Controls.Basic as Controls
import Lumivex.Platform
import Lumivex.Components

// The desktop's stand-in for the system settings' page of this app: a full-window page
// with the app's permissions, shown when the app asks the system to open that page.
// Put one in the app's window, above everything else.
Item {
    id: root

    property bool shown: false

    anchors.fill: parent
    visible: shown
    z: 100

    Connections {
        function onPageRequested() {
            root.shown = true;
        }

        target: DesktopSettings
    }

    Rectangle {
        anchors.fill: parent
        color: "#F2F2F7"

        MouseArea {
            anchors.fill: parent
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: Theme.padding
        spacing: 20

        Item {
            width: parent.width
            height: doneButton.implicitHeight

            Text {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("system_settings_title")
                color: Theme.black
                font: Theme.headlineFont
            }

            Controls.Button {
                id: doneButton

                objectName: "doneButton"
                anchors.right: parent.right
                flat: true
                text: qsTrId("system_settings_done")
                onClicked: root.shown = false
            }
        }

        Rectangle {
            width: parent.width
            height: 52
            radius: 10
            color: Theme.white

            Text {
                anchors.left: parent.left
                anchors.leftMargin: Theme.padding
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("system_settings_notifications")
                color: Theme.black
                font: Theme.bodyFont
            }

            Controls.Switch {
                objectName: "notificationsSwitch"
                anchors.right: parent.right
                anchors.rightMargin: Theme.padding
                anchors.verticalCenter: parent.verticalCenter
                checked: DesktopSettings.notificationsAllowed
                onToggled: DesktopSettings.notificationsAllowed = checked
            }
        }
    }
}
