import QtQuick
import Lumivex.Platform
import Lumivex.Components
import Lumivex.Creation

// The rating card over a dimmed screen: title, text, five stars, "not now" and "submit".
// Draws a CustomRatingViewState, made afresh each time the editing screen shows the card,
// so it opens with five stars. Taps beside the card do nothing; the buttons run the
// state's actions, which close the card.
Item {
    id: root

    required property CustomRatingViewState view
    readonly property alias card: card
    readonly property real frameWidth: Device.isPad ? Math.min(width, 400) : width

    anchors.fill: parent

    Rectangle {
        id: backdrop

        objectName: "backdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)

        // Takes the taps beside the card and does nothing with them.
        MouseArea {
            anchors.fill: parent
        }
    }

    Rectangle {
        id: card

        objectName: "card"
        anchors.centerIn: parent
        width: Math.max(0, root.frameWidth - 2 * 24)
        height: cardContent.implicitHeight + 2 * Theme.padding
        radius: 15
        color: Theme.white

        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: cardContent

            y: Theme.padding
            width: parent.width
            spacing: 20

            Text {
                objectName: "title"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, cardContent.width)
                text: qsTrId("custom_rating_view_title")
                wrapMode: Text.Wrap
                color: Theme.black
                font: Theme.systemFont(19, Font.Bold)
            }

            Text {
                objectName: "description"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, cardContent.width - 2 * Theme.padding)
                text: qsTrId("custom_rating_view_description")
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.black
                font: Theme.systemFont(14)
            }

            // Pulled 10 points up towards the text.
            Item {
                width: parent.width
                height: 40 - 10

                StarRatingView {
                    id: stars

                    objectName: "stars"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: -10 + (40 - height) / 2
                    rating: root.view.rating
                    onDidFinishTouching: finished => root.view.rating = finished
                }
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10

                Rectangle {
                    objectName: "notNowButton"
                    width: 136
                    height: 40
                    radius: 10
                    color: Theme.white
                    border.width: 1
                    border.color: Color.paletteAccent
                    opacity: notNowArea.pressed ? 0.2 : 1

                    Text {
                        objectName: "notNowLabel"
                        anchors.centerIn: parent
                        text: qsTrId("custom_rating_view_not_now")
                        color: Color.paletteAccent
                        font: Theme.systemFont(16, Font.Bold)
                    }

                    MouseArea {
                        id: notNowArea

                        anchors.fill: parent
                        onClicked: root.view.notNowTapped()
                    }
                }

                Rectangle {
                    objectName: "submitButton"
                    width: 136
                    height: 40
                    radius: 10
                    color: Color.paletteAccent
                    opacity: submitArea.pressed ? 0.2 : 1

                    Text {
                        objectName: "submitLabel"
                        anchors.centerIn: parent
                        text: qsTrId("custom_rating_view_submit")
                        color: Theme.white
                        font: Theme.systemFont(16, Font.Bold)
                    }

                    MouseArea {
                        id: submitArea

                        anchors.fill: parent
                        onClicked: root.view.submitTapped()
                    }
                }
            }
        }
    }
}
