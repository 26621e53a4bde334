import QtQuick

// A number that moves like the screens' spring: `response` seconds, damping fraction 1
// (critically damped, so it never overshoots) and no blending, starting from rest.
// `moveTo` starts a move from where the value is now; `jumpTo` puts it there at once.
QtObject {
    id: root

    // The spring's response, in seconds.
    property real response: 0.5
    // Where the value is now.
    property real value: 0
    // Where the value was when the move began, and where it is going.
    property real from: 0
    property real to: 0
    // How far the move has come in time, 0 to 1 (1: settled at `to`).
    property real progress: 1
    readonly property bool moving: clock.running
    // By then 1 − (1 + ωt)·e^(−ωt) is within 0.05 % of the way.
    readonly property int settleMilliseconds: Math.round(1600 * response)
    readonly property NumberAnimation clock: NumberAnimation {
        target: root
        property: "progress"
        from: 0
        to: 1
        duration: root.settleMilliseconds
    }

    // The share of the way done at `progress`: 1 − (1 + ωt)·e^(−ωt), ω = 2π / response.
    function curve(progress: real): real {
        if (progress >= 1)
            return 1;
        const u = (2 * Math.PI / root.response) * progress * root.settleMilliseconds / 1000;
        return 1 - (1 + u) * Math.exp(-u);
    }

    function moveTo(target: real) {
        root.from = root.value;
        root.to = target;
        root.clock.restart();
    }

    function jumpTo(target: real) {
        root.clock.stop();
        root.from = target;
        root.to = target;
        root.progress = 1;
        root.value = target;
    }

    onProgressChanged: root.value = root.from + (root.to - root.from) * root.curve(root.progress)
}
