pragma Singleton

import QtQuick

// The platform's look in fixed values: fonts, text styles, spacing, animation and the
// standard colours. Sizes are points (QML's device-independent pixels).
QtObject {
    id: theme

    readonly property string fontFamily: "Inter"
    readonly property string roundedFontFamily: "Quicksand"
    readonly property string iconFontFamily: "Material Icons"

    readonly property real largeTitleSize: 34
    readonly property real titleSize: 28
    readonly property real title2Size: 22
    readonly property real headlineSize: 17
    readonly property real bodySize: 17
    readonly property real subheadlineSize: 15
    readonly property real footnoteSize: 13
    readonly property real captionSize: 12

    readonly property font largeTitleFont: Qt.font({ family: fontFamily, pixelSize: largeTitleSize })
    readonly property font titleFont: Qt.font({ family: fontFamily, pixelSize: titleSize })
    readonly property font title2Font: Qt.font({ family: fontFamily, pixelSize: title2Size })
    readonly property font headlineFont: Qt.font({ family: fontFamily, pixelSize: headlineSize, weight: Font.DemiBold })
    readonly property font bodyFont: Qt.font({ family: fontFamily, pixelSize: bodySize })
    readonly property font subheadlineFont: Qt.font({ family: fontFamily, pixelSize: subheadlineSize })
    readonly property font footnoteFont: Qt.font({ family: fontFamily, pixelSize: footnoteSize })
    readonly property font captionFont: Qt.font({ family: fontFamily, pixelSize: captionSize })

    readonly property real padding: 16
    readonly property real spacing: 8
    readonly property int animationDuration: 350
    readonly property int animationEasing: Easing.InOutQuad

    readonly property color primary: "#000000"
    readonly property color white: "#FFFFFF"
    readonly property color black: "#000000"
    readonly property color clear: "transparent"
    readonly property color gray: "#8E8E93"
    readonly property color blue: "#007AFF"
    readonly property color darkGray: "#555555"
    readonly property color shadow: Qt.rgba(0, 0, 0, 0.33)

    readonly property size phoneWindowSize: Qt.size(390, 844)
    readonly property size tabletWindowSize: Qt.size(820, 1180)

    // The system font (or the rounded design) at a size in points and a weight.
    function systemFont(size, weight) {
        return Qt.font({ family: fontFamily, pixelSize: size, weight: weight === undefined ? Font.Normal : weight });
    }

    function roundedFont(size, weight) {
        return Qt.font({ family: roundedFontFamily, pixelSize: size, weight: weight === undefined ? Font.Normal : weight });
    }
}
