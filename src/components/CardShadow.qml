pragma ComponentBehavior: Bound

import QtQuick
import Lumivex.Components

// A soft shadow around a rounded card, made of stacked translucent rings rather than a
// shader effect, so it shows on every scene-graph backend (the software one included).
// Put it inside the card: `CardShadow { blurRadius: 8; cornerRadius: card.radius }`;
// `offsetY` moves it down (a light from above).
Item {
    id: root

    property real blurRadius: 8
    property real cornerRadius: 0
    property color color: Theme.shadow
    property real offsetY: 0
    readonly property int rings: Math.max(1, Math.ceil(blurRadius))
    // Each ring's opacity, so that the rings together reach about half the colour's
    // opacity at the card's edge and fade out at `blurRadius`.
    readonly property real ringOpacity: 1 - Math.pow(1 - color.a * 0.5, 1 / rings)

    anchors.fill: parent
    anchors.topMargin: offsetY
    anchors.bottomMargin: -offsetY
    z: -1

    Repeater {
        model: root.rings

        Rectangle {
            required property int index

            anchors.fill: parent
            anchors.margins: -(index + 1) * root.blurRadius / root.rings
            radius: root.cornerRadius - anchors.margins
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.ringOpacity)
        }
    }
}
