pragma ComponentBehavior: Bound

import QtQuick
import Lumivex.Components
import Lumivex

// The desktop's stand-in for the system's own alerts (a permission, the update alert,
// the store-review request): the first queued alert, as a small card over a dimmed
// window. The review request adds five stars; "Submit" waits for a rating.
Item {
    id: root

    required property SystemAlerts alerts
    property int rating: 0
    readonly property bool stacked: root.alerts.buttons.length > 2

    visible: root.alerts.isPresented

    Connections {
        function onCurrentChanged() {
            root.rating = 0;
        }

        target: root.alerts
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.2)

        // Nothing behind an alert can be tapped.
        MouseArea {
            anchors.fill: parent
        }
    }

    Rectangle {
        id: card

        objectName: "systemAlert"
        anchors.centerIn: parent
        width: 270
        height: texts.implicitHeight + buttons.height
        radius: 14
        color: "#F2F2F2"

        Column {
            id: texts

            width: parent.width
            topPadding: 20
            bottomPadding: 18
            spacing: 4

            Text {
                objectName: "alertTitle"
                x: Theme.padding
                width: parent.width - 2 * Theme.padding
                text: root.alerts.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.primary
                font: Theme.headlineFont
            }

            Text {
                objectName: "alertMessage"
                x: Theme.padding
                width: parent.width - 2 * Theme.padding
                visible: text.length > 0
                text: root.alerts.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.primary
                font: Theme.footnoteFont
            }

            Row {
                objectName: "ratingStars"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.alerts.asksForRating
                topPadding: 8
                spacing: 6

                Repeater {
                    // The stars exist while a review is asked for: the other alerts (the
                    // launch's permission questions) do not load the icon font.
                    model: root.alerts.asksForRating ? 5 : 0

                    SystemSymbol {
                        required property int index

                        objectName: "star" + (index + 1)
                        width: 30
                        height: 30
                        name: index < root.rating ? "star.fill" : "star"
                        color: Theme.blue

                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.rating = parent.index + 1
                        }
                    }
                }
            }
        }

        Grid {
            id: buttons

            anchors.top: texts.bottom
            width: parent.width
            columns: root.stacked ? 1 : Math.max(1, root.alerts.buttons.length)

            Repeater {
                model: root.alerts.buttons

                Item {
                    id: button

                    required property string modelData
                    required property int index
                    readonly property bool enabledButton: !root.alerts.asksForRating || index === 0 || root.rating > 0

                    objectName: "alertButton" + index
                    width: buttons.width / buttons.columns
                    height: 44

                    Rectangle {
                        width: parent.width
                        height: 0.5
                        color: Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.29)
                    }

                    Rectangle {
                        visible: !root.stacked && button.index > 0
                        width: 0.5
                        height: parent.height
                        color: Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.29)
                    }

                    Text {
                        anchors.centerIn: parent
                        width: parent.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: button.modelData
                        textFormat: Text.PlainText
                        color: button.enabledButton ? Theme.blue : Theme.gray
                        // The last button is the preferred one.
                        font: Theme.systemFont(Theme.bodySize,
                                               button.index === root.alerts.buttons.length - 1 && !root.stacked
                                               ? Font.DemiBold : Font.Normal)
                    }

                    MouseArea {
                        anchors.fill: parent
                        enabled: button.enabledButton
                        onClicked: root.alerts.choose(button.index, root.rating)
                    }
                }
            }
        }
    }
}
