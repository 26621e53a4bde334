pragma Singleton

import QtQuick

// Labels drawn in the medium weight where the platform can set a weight on any text,
// otherwise in their font's own weight. Every Qt platform can, so it stays on; tests
// switch it off to see the other branch.
QtObject {
    property bool platformSupportsWeights: true

    function weight(fontWeight) {
        return platformSupportsWeights ? Font.Medium : fontWeight;
    }
}
