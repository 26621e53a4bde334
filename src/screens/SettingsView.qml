pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Window
import Lumivex.Platform
import Lumivex.Components
import Lumivex.Screens

// The settings screen: a plain list of three sections (support, the publisher's other
// apps, legal) over the peach-to-lavender backdrop, everything transparent, under a
// navigation bar that shows only the back control.
Item {
    id: root

    required property SettingsViewState view
    readonly property real rowInset: 20
    // A tablet's share sheet is a popover anchored at the middle of the window.
    readonly property bool isTablet: Device.isPad
    readonly property point windowCentre: Qt.point(Window.width / 2, Window.height / 2)

    signal back()

    objectName: "settingsView"

    onIsTabletChanged: root.view.setIsTablet(root.isTablet)
    onWindowCentreChanged: root.view.setWindowCentre(root.windowCentre)
    Component.onCompleted: {
        root.view.setIsTablet(root.isTablet);
        root.view.setWindowCentre(root.windowCentre);
    }

    // Escape goes back, as the back control does.
    EscapeAction {
        onTriggered: root.back()
    }

    Rectangle {
        id: backdrop

        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Color.palettePeach }
            GradientStop { position: 1.0; color: Color.paletteLavender }
        }
    }

    Item {
        id: navigationBar

        width: parent.width
        height: 44

        Row {
            id: backControl

            objectName: "backButton"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            opacity: backArea.pressed ? 0.4 : 1

            SystemSymbol {
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                name: "chevron.right"
                rotation: 180
                color: Color.paletteBrown
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("navigation_back")
                color: Color.paletteBrown
                font: Theme.bodyFont
            }
        }

        MouseArea {
            id: backArea

            anchors.fill: backControl
            anchors.margins: -8
            onClicked: root.back()
        }
    }

    Flickable {
        id: list

        objectName: "settingsList"
        anchors.top: navigationBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: sections.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: sections

            width: list.width

            Repeater {
                model: root.view.sections

                Column {
                    id: section

                    required property var modelData
                    readonly property var rowModel: modelData.isOtherApps ? root.view.myApps : modelData.rows

                    objectName: "section_" + modelData.header
                    width: sections.width

                    Text {
                        objectName: "sectionHeader"
                        width: parent.width
                        leftPadding: root.rowInset
                        topPadding: 14
                        bottomPadding: 6
                        text: qsTrId(section.modelData.header)
                        textFormat: Text.PlainText
                        color: Theme.primary
                        font: Theme.headlineFont
                    }

                    Repeater {
                        model: section.rowModel

                        Item {
                            id: row

                            required property var modelData
                            required property int index
                            // The row drawn for this entry: an action or another app.
                            readonly property Item shownRow: actionRow.item ?? appRow.item

                            width: section.width
                            height: shownRow ? shownRow.height : 0

                            Layer {
                                id: actionRow

                                active: !section.modelData.isOtherApps

                                SettingsRowView {
                                    objectName: "row_" + row.modelData.action
                                    width: row.width
                                    title: row.modelData.title
                                    iconName: row.modelData.iconName
                                    rowInset: root.rowInset
                                    onClicked: root.view.perform(row.modelData.action)
                                }
                            }

                            Layer {
                                id: appRow

                                active: section.modelData.isOtherApps

                                AppRowView {
                                    objectName: "appRow_" + row.index
                                    width: row.width
                                    name: row.modelData.name
                                    iconName: row.modelData.iconName
                                    description: row.modelData.description
                                    rowInset: root.rowInset
                                    onClicked: root.view.openOtherApp(row.index)
                                }
                            }

                            // Rows are separated by a hairline from the text's edge on.
                            Rectangle {
                                visible: row.index < section.rowModel.length - 1
                                anchors.bottom: parent.bottom
                                x: root.rowInset + 30
                                width: parent.width - x
                                height: 0.5
                                color: Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.29)
                            }
                        }
                    }
                }
            }
        }
    }
}
