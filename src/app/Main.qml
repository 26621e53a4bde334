import QtQuick
import QtQuick.Window

Window {
    id: window

    width: 390
    height: 844
    visible: true
    title: qsTr("Lumivex")
    color: "#FFFFFF"

    Rectangle {
        id: backdrop

        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#FFE1CB" }
            GradientStop { position: 1.0; color: "#E9E1F4" }
        }
    }
}
