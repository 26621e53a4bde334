pragma Singleton

import QtQuick

// Labels drawn in the medium weight where the platform can set a weight on any text,
// otherwise in their font's own weight. Every Qt platform can.
QtObject {
    readonly property bool platformSupportsWeights: true

    function weight(fontWeight) {
        return platformSupportsWeights ? Font.Medium : fontWeight;
    }
}
