import QtQuick
import Lumivex

// The data-safety sheet released 80 points down, 0.1 s later: on its way back to its
// resting place with the spring (0.5 s response, critically damped), a third of the way
// there. The line marks the resting place of the card's top.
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
        Component.onCompleted: {
            const spring = sheet.offsetSpring;
            spring.jumpTo(80);
            spring.moveTo(0);
            // Held at 0.1 s of the return, so the picture shows the card between.
            spring.clock.stop();
            spring.progress = 100 / spring.settleMilliseconds;
        }
    }

    Rectangle {
        y: sheet.y + sheet.card.y
        width: scene.width
        height: 2
        color: Color.paletteAccent
    }
}
