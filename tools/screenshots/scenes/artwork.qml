import QtQuick
import Lumivex

// The app's own pictures: the large ones on top, then the style thumbnails and the
// other apps' icons as tiles.
Item {
    Backdrop { anchors.fill: parent }

    Flickable {
        anchors.fill: parent
        anchors.margins: Theme.padding
        anchors.topMargin: 110
        contentHeight: content.height

        Column {
            id: content

            width: parent.width
            spacing: 12

            Row {
                spacing: 8

                Image { width: 80; height: 80; source: ImageNames.url("splash_icon"); sourceSize: Qt.size(160, 160) }
                Image { height: 80; fillMode: Image.PreserveAspectFit; source: ImageNames.url("home_icon"); sourceSize.height: 160 }
                Image { width: 80; height: 80; source: ImageNames.url("first_onboarding"); sourceSize: Qt.size(160, 160) }
                Image { width: 80; height: 80; source: ImageNames.url("second_onboarding"); sourceSize: Qt.size(160, 160) }
            }

            Flow {
                width: parent.width
                spacing: 12

                Repeater {
                    model: ["anime", "ghibli", "shonen", "seinen", "cyberpunk", "gumball", "ben", "ricky", "villain",
                            "daria", "archer", "airbending", "horseman", "hero", "kdrama", "mountain_town", "peter",
                            "burgers", "sketchify", "avatarly", "colorize"]

                    Column {
                        required property string modelData

                        spacing: 4

                        Rectangle {
                            width: 80
                            height: 80
                            radius: 12
                            color: Theme.white
                            clip: true

                            Image {
                                anchors.fill: parent
                                source: ImageNames.url(modelData)
                                sourceSize: Qt.size(160, 160)
                            }
                        }

                        Text {
                            width: 80
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData
                            font: Theme.captionFont
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
