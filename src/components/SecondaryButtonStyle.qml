import QtQuick
import Lumivex.Components
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts

// A full-width bar of one colour with a white label, drawn at 80 % opacity while pressed.
// The user gives the colour, the corner radius and the bar's height.
Controls.Button {
    id: root

    property color backgroundColor: Color.paletteAccent
    property real cornerRadius: 15
    property real barHeight: 36

    Layout.fillWidth: true
    implicitWidth: contentItem.implicitWidth + 2 * Theme.padding
    implicitHeight: barHeight
    padding: 0
    leftPadding: Theme.padding
    rightPadding: Theme.padding
    opacity: down ? 0.8 : 1.0

    contentItem: Text {
        text: root.text
        color: Theme.white
        font: Theme.systemFont(Theme.subheadlineSize, FontWeightModifier.weight(Font.Normal))
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: root.barHeight
        radius: root.cornerRadius
        color: root.backgroundColor
    }
}
