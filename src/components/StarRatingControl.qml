pragma ComponentBehavior: Bound

import QtQuick
import Lumivex.Components

// A row of stars that the user sets by touch. Stars are whole: each is filled or empty.
// While the finger is down the stars under it are shown (when `updateOnTouch`), but
// `rating` is left alone; lifting the finger reports the touched rating through
// `didFinishTouching`, and the owner writes it back into `rating` if it keeps it.
Item {
    id: root

    property int totalStars: 5
    property real starSize: 30
    property real starMargin: 5
    property bool updateOnTouch: true
    property real minTouchRating: 1
    property real rating: 0
    property color filledColor: "#FF9500"
    property color emptyBorderColor: "#FF9500"
    // The touched rating while a finger is down, -1 otherwise.
    property real touchRating: -1
    readonly property real shownRating: touchRating >= 0 ? touchRating : rating
    readonly property bool touching: touchArea.pressed

    signal didFinishTouching(real rating)

    // The whole-star rating for a touch at `x`: the star under the finger (or the one
    // before the gap it is in), within minTouchRating and totalStars.
    function ratingAt(x) {
        const step = starSize + starMargin;
        const stars = Math.floor(x / step) + 1;
        return Math.max(minTouchRating, Math.min(totalStars, stars));
    }

    implicitWidth: totalStars * starSize + Math.max(0, totalStars - 1) * starMargin
    implicitHeight: starSize

    Row {
        id: stars

        anchors.verticalCenter: parent.verticalCenter
        spacing: root.starMargin

        Repeater {
            model: root.totalStars

            SystemSymbol {
                required property int index

                objectName: "star" + index
                width: root.starSize
                height: root.starSize
                readonly property bool filled: index + 1 <= Math.round(root.shownRating)
                name: filled ? "star.fill" : "star"
                color: filled ? root.filledColor : root.emptyBorderColor
            }
        }
    }

    MouseArea {
        id: touchArea

        anchors.fill: parent
        preventStealing: true
        onPressed: mouse => {
            if (root.updateOnTouch)
                root.touchRating = root.ratingAt(mouse.x);
        }
        onPositionChanged: mouse => {
            if (root.updateOnTouch && pressed)
                root.touchRating = root.ratingAt(mouse.x);
        }
        onReleased: mouse => {
            const finished = root.ratingAt(mouse.x);
            root.touchRating = -1;
            root.didFinishTouching(finished);
        }
        onCanceled: root.touchRating = -1
    }
}
