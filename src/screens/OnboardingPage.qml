import QtQuick
import Lumivex.Components

// One onboarding page: a large picture, a centred title and a black button whose text
// says "get_started" on the last step and "next" before it.
Item {
    id: root

    property string imageName
    property string title            // a localisation key
    property bool isLastPage: false
    readonly property real imageHeight: 500
    // What the two spacers (above and below the picture) share. On a window too short for
    // the whole stack it is negative: the picture keeps its 500 points and the stack,
    // centred, runs over both edges.
    readonly property real freeHeight: height - imageHeight - bottomGroup.height - 50 - 2 * Theme.spacing

    signal action()

    Rectangle {
        id: backdrop

        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Color.palettePeach }
            GradientStop { position: 1.0; color: Color.paletteLavender }
        }
    }

    Column {
        id: bottomGroup

        anchors.bottom: parent.bottom
        anchors.bottomMargin: 50 + Math.min(0, root.freeHeight / 2)
        width: parent.width
        spacing: Theme.spacing

        Text {
            objectName: "pageTitle"
            width: parent.width
            bottomPadding: 20
            text: qsTrId(root.title)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.primary
            font: Theme.systemFont(Theme.titleSize, Font.Bold)
        }

        Rectangle {
            id: button

            objectName: "pageButton"
            x: 20
            width: parent.width - 40
            height: buttonLabel.implicitHeight + 2 * Theme.padding
            radius: 16
            color: buttonArea.pressed ? Theme.darkGray : Theme.black

            Text {
                id: buttonLabel

                objectName: "pageButtonLabel"
                anchors.centerIn: parent
                text: qsTrId(root.isLastPage ? "get_started" : "next")
                color: Theme.white
                font: Theme.systemFont(Theme.bodySize, Font.Bold)
            }

            MouseArea {
                id: buttonArea

                anchors.fill: parent
                onClicked: root.action()
            }
        }
    }

    PictureView {
        objectName: "pageImage"
        width: parent.width
        height: root.imageHeight
        y: root.freeHeight / 2
        cornerRadius: 12
        source: ImageNames.url(root.imageName)
    }
}
