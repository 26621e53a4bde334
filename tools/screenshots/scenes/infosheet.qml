import QtQuick
import Lumivex

// As the home screen presents it: 0.4 of the height, resting 0.3 of the height down,
// over a dimming layer.
Item {
    id: scene

    Backdrop { anchors.fill: parent }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.4)
    }

    InfoSheetView {
        width: scene.width
        height: scene.height * 0.4
        y: (scene.height - height) / 2 + scene.height * 0.3
        titleKey: "securing_data_title"
        subtitleKey: "securing_data_description"
    }
}
