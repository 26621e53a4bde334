import QtQuick
import Lumivex.Components

// An action row of the settings list: the symbol in the accent colour in a 40-point
// box, then the title (a localisation key) in the primary colour.
Item {
    id: root

    property string title
    property string iconName
    // The list's own inset; the row reaches 10 points further out on each side.
    property real rowInset: 20

    signal clicked()

    implicitHeight: Math.max(44, titleText.implicitHeight + 2 * 11)

    Rectangle {
        anchors.fill: parent
        color: rowArea.pressed ? Qt.rgba(0, 0, 0, 0.08) : Theme.clear
    }

    // The symbol keeps its own size (the body text's) inside a 40-point box.
    Item {
        id: icon

        x: root.rowInset - 10
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40

        SystemSymbol {
            anchors.centerIn: parent
            width: Theme.bodySize + 4
            height: width
            name: root.iconName
            color: Color.paletteAccent
        }
    }

    Text {
        id: titleText

        anchors.left: icon.right
        anchors.leftMargin: Theme.spacing
        anchors.right: parent.right
        anchors.rightMargin: root.rowInset - 10
        anchors.verticalCenter: parent.verticalCenter
        text: qsTrId(root.title)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.primary
        font: Theme.bodyFont
    }

    MouseArea {
        id: rowArea

        anchors.fill: parent
        onClicked: root.clicked()
    }
}
