pragma ComponentBehavior: Bound

import QtQuick
import Lumivex.Components

// A button of the desktop's own sheets (share sheet, a link's address): a white rounded
// field with blue text, an optional symbol before it, darker while pressed.
Rectangle {
    id: root

    property string text
    // A system symbol's name; none when empty.
    property string symbol
    property bool emphasized: false

    signal clicked

    height: 44
    radius: 10
    color: area.pressed ? "#E5E5EA" : Theme.white
    opacity: enabled ? 1 : 0.4

    Row {
        anchors.centerIn: parent
        spacing: 6

        // Made only for a button that has a symbol: nothing asks for a symbol without a name.
        Repeater {
            model: root.symbol.length > 0 ? [root.symbol] : []

            SystemSymbol {
                required property string modelData

                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                width: 18
                height: 18
                name: modelData
                color: Theme.blue
            }
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: Theme.blue
            font: Theme.systemFont(Theme.bodySize, root.emphasized ? Font.DemiBold : Font.Normal)
        }
    }

    MouseArea {
        id: area

        anchors.fill: parent
        onClicked: root.clicked()
    }
}
