import QtQuick
import Lumivex

// The data-safety sheet held 80 points below its resting place by a downward drag (a
// finger lifted there leaves it open; past 80 points it closes).
Item {
    id: scene

    Backdrop { anchors.fill: parent }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.4)
    }

    InfoSheetView {
        id: sheet

        width: scene.width
        height: scene.height * 0.4
        y: (scene.height - height) / 2 + scene.height * 0.3
        titleKey: "securing_data_title"
        subtitleKey: "securing_data_description"
        Component.onCompleted: sheet.offsetSpring.jumpTo(80)
    }
}
