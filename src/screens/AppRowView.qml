import QtQuick
import Lumivex.Components

// A row of the publisher's other apps: the app's icon, its name and its tagline, both
// shown exactly as stored.
Item {
    id: root

    property string name
    property string iconName
    property string description
    property real rowInset: 20

    signal clicked()

    implicitHeight: Math.max(44, Math.max(36, texts.implicitHeight) + 2 * 6)

    Rectangle {
        anchors.fill: parent
        color: rowArea.pressed ? Qt.rgba(0, 0, 0, 0.08) : Theme.clear
    }

    PictureView {
        id: icon

        x: root.rowInset - 10 + 9
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        cornerRadius: 10
        source: ImageNames.url(root.iconName)
    }

    Column {
        id: texts

        anchors.left: icon.right
        anchors.leftMargin: Theme.spacing
        anchors.right: parent.right
        anchors.rightMargin: root.rowInset - 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "appName"
            width: parent.width
            text: root.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.primary
            font: Theme.bodyFont
        }

        Text {
            objectName: "appDescription"
            width: parent.width
            text: root.description
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.gray
            font: Theme.captionFont
        }
    }

    MouseArea {
        id: rowArea

        anchors.fill: parent
        onClicked: root.clicked()
    }
}
