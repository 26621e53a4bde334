pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Shapes
import Lumivex.Components
import Lumivex.Creation
import Lumivex.Screens

// The main screen frame: a one-column navigation stack (on tablets too) holding the
// header with the app's name and the settings button above the home screen. The gear
// pushes the settings screen; its back control pops it.
Item {
    id: root

    required property ContentViewState view
    readonly property color titleColor: Qt.rgba(80 / 255, 60 / 255, 50 / 255, 1)
    readonly property color gearColor: Qt.rgba(90 / 255, 90 / 255, 90 / 255, 1)
    // The faint shadow under the title and the gear.
    readonly property color headerShadowColor: Qt.rgba(0, 0, 0, 0.05)

    objectName: "contentView"

    Controls.StackView {
        id: navigation

        objectName: "navigation"
        anchors.fill: parent
        initialItem: frame
    }

    Connections {
        function onIsSettingsViewActiveChanged() {
            if (root.view.isSettingsViewActive)
                navigation.push(settingsComponent);
            else if (navigation.depth > 1)
                navigation.pop();
        }

        target: root.view
    }

    Component {
        id: settingsComponent

        SettingsView {
            view: SettingsViewState {}
            // The navigation's back control clears the frame's flag, which pops the screen.
            onBack: root.view.closeSettings()
        }
    }

    Item {
        id: frame

        objectName: "contentFrame"

        Shape {
            id: backdrop

            anchors.fill: parent

            ShapePath {
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: 0
                    y1: 0
                    x2: backdrop.width
                    y2: backdrop.height
                    GradientStop { position: 0.0; color: Color.paletteApricot }
                    GradientStop { position: 1.0; color: Color.palettePink }
                }

                startX: 0
                startY: 0
                PathLine { x: backdrop.width; y: 0 }
                PathLine { x: backdrop.width; y: backdrop.height }
                PathLine { x: 0; y: backdrop.height }
                PathLine { x: 0; y: 0 }
            }
        }

        Item {
            id: header

            objectName: "header"
            width: parent.width
            height: gearButton.height

            Text {
                objectName: "appTitle"
                anchors.left: parent.left
                anchors.leftMargin: Theme.padding
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("app_name_short")
                textFormat: Text.PlainText
                color: root.titleColor
                font: Theme.systemFont(Theme.headlineSize, Font.Bold)
                // The shadow: the same text one point lower.
                style: Text.Raised
                styleColor: root.headerShadowColor
            }

            Rectangle {
                id: gearButton

                objectName: "settingsButton"
                anchors.right: parent.right
                anchors.rightMargin: Theme.padding
                width: 16 + 2 * 10
                height: width
                radius: width / 2
                color: Qt.rgba(1, 1, 1, gearArea.pressed ? 0.4 : 0.7)

                CardShadow {
                    objectName: "settingsButtonShadow"
                    blurRadius: 2
                    cornerRadius: gearButton.radius
                    color: root.headerShadowColor
                    offsetY: 1
                }

                SystemSymbol {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    name: "gearshape.fill"
                    color: root.gearColor
                }

                MouseArea {
                    id: gearArea

                    anchors.fill: parent
                    onClicked: root.view.openSettings()
                }
            }
        }

        HomeView {
            id: home

            objectName: "homeView"
            anchors.top: header.bottom
            anchors.topMargin: Theme.spacing
            anchors.bottom: parent.bottom
            width: parent.width
            view: HomeViewState {}
        }
    }
}
