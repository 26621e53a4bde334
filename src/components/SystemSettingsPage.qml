pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as Controls
import Lumivex.Platform
import Lumivex.Components

// The desktop's stand-in for the system settings' page of this app: a full-window page
// with a switch for every permission the app asks for and where each stands, shown while
// DesktopSettings presents it. Put one in the app's window, above everything else.
Item {
    id: root

    anchors.fill: parent
    visible: DesktopSettings.isPresented
    z: 100

    // Escape is "Done".
    EscapeAction {
        onTriggered: DesktopSettings.dismiss()
    }

    Rectangle {
        anchors.fill: parent
        color: "#F2F2F7"

        // Nothing of the app below can be tapped.
        MouseArea {
            anchors.fill: parent
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: Theme.padding
        spacing: 8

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
                onClicked: DesktopSettings.dismiss()

                contentItem: Text {
                    text: doneButton.text
                    color: Theme.blue
                    font: Theme.systemFont(Theme.bodySize, Font.DemiBold)
                }
                background: null
            }
        }

        Text {
            width: parent.width
            topPadding: 12
            leftPadding: Theme.padding
            text: qsTrId("system_settings_section")
            color: Theme.gray
            font: Theme.footnoteFont
        }

        Rectangle {
            width: parent.width
            height: rows.implicitHeight
            radius: 10
            color: Theme.white

            Column {
                id: rows

                width: parent.width

                Repeater {
                    model: DesktopSettings.permissions

                    Item {
                        id: row

                        required property PermissionSetting modelData
                        required property int index

                        function titleText(name: string): string {
                            switch (name) {
                            case "notifications":
                                return qsTrId("system_settings_notifications");
                            case "photos":
                                return qsTrId("system_settings_photos");
                            default:
                                return qsTrId("system_settings_tracking");
                            }
                        }

                        function stateText(state: int): string {
                            switch (state) {
                            case PermissionSetting.NotDetermined:
                                return qsTrId("system_settings_not_determined");
                            case PermissionSetting.Denied:
                                return qsTrId("system_settings_denied");
                            case PermissionSetting.Authorized:
                                return qsTrId("system_settings_authorized");
                            case PermissionSetting.Limited:
                                return qsTrId("system_settings_limited");
                            case PermissionSetting.Restricted:
                                return qsTrId("system_settings_restricted");
                            default:
                                return qsTrId("system_settings_unavailable");
                            }
                        }

                        objectName: "permission_" + modelData.name
                        width: rows.width
                        height: 60

                        // Hairline between rows, from the text on.
                        Rectangle {
                            visible: row.index > 0
                            x: texts.x
                            width: parent.width - x
                            height: 0.5
                            color: Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.29)
                        }

                        Rectangle {
                            id: icon

                            x: Theme.padding
                            anchors.verticalCenter: parent.verticalCenter
                            width: 29
                            height: 29
                            radius: 7
                            color: row.modelData.name === "notifications" ? "#FF3B30"
                                 : row.modelData.name === "photos" ? "#FF9500" : Theme.blue

                            SystemSymbol {
                                anchors.centerIn: parent
                                width: 19
                                height: 19
                                name: row.modelData.name === "notifications" ? "bell.fill"
                                    : row.modelData.name === "photos" ? "photo.on.rectangle" : "hand.raised.fill"
                                color: Theme.white
                            }
                        }

                        Column {
                            id: texts

                            anchors.left: icon.right
                            anchors.leftMargin: 12
                            anchors.right: toggle.left
                            anchors.rightMargin: Theme.spacing
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2

                            Text {
                                width: parent.width
                                text: row.titleText(row.modelData.name)
                                elide: Text.ElideRight
                                color: Theme.black
                                font: Theme.bodyFont
                            }

                            Text {
                                objectName: "state"
                                width: parent.width
                                text: row.stateText(row.modelData.state)
                                elide: Text.ElideRight
                                color: Theme.gray
                                font: Theme.footnoteFont
                            }
                        }

                        // The switch follows the permission's state; a tap asks for the
                        // change rather than flipping the switch by itself.
                        Controls.Switch {
                            id: toggle

                            objectName: "switch"
                            anchors.right: parent.right
                            anchors.rightMargin: Theme.padding
                            anchors.verticalCenter: parent.verticalCenter
                            checkable: false
                            checked: row.modelData.allowed
                            enabled: row.modelData.changeable
                            opacity: enabled ? 1 : 0.5
                            onClicked: row.modelData.setAllowed(!row.modelData.allowed)

                            indicator: Rectangle {
                                implicitWidth: 51
                                implicitHeight: 31
                                x: toggle.leftPadding
                                y: (toggle.height - height) / 2
                                radius: height / 2
                                color: toggle.checked ? "#34C759" : "#E9E9EB"

                                Rectangle {
                                    x: toggle.checked ? parent.width - width - 2 : 2
                                    y: 2
                                    width: 27
                                    height: 27
                                    radius: height / 2
                                    color: Theme.white
                                    border.width: 0.5
                                    border.color: Qt.rgba(0, 0, 0, 0.04)
                                }
                            }
                        }
                    }
                }
            }
        }

        Text {
            width: parent.width
            leftPadding: Theme.padding
            rightPadding: Theme.padding
            text: qsTrId("system_settings_footer")
            wrapMode: Text.Wrap
            color: Theme.gray
            font: Theme.footnoteFont
        }
    }
}
