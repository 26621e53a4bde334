import QtQuick
import Lumivex.Platform
import Lumivex.Components

// The modal message: a white card with a title, a message and an "ok" button over a
// dimmed backdrop that covers the space its presenter gives it. It keeps no visibility
// state: a tap on the backdrop or on "ok" emits `dismissed` once, and the presenter's
// state closes it (`onDismissed: root.view.dismissAlert()`).
Item {
    id: root

    // Localisation keys: { title, message, messageArguments } (an AlertItem or a JS object).
    required property var alertItem
    readonly property real cardWidth: {
        const available = Math.max(0, width - 2 * Theme.padding);
        if (!Device.isPad)
            return available;
        const widest = Math.max(buttonRowMaximum, titleText.implicitWidth,
                                messageText.implicitWidth + 2 * Theme.padding);
        return Math.min(available, widest);
    }
    readonly property real buttonRowMaximum: 400
    readonly property real buttonInset: 100

    signal dismissed()

    anchors.fill: parent

    Rectangle {
        id: backdrop

        objectName: "backdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.4)

        MouseArea {
            anchors.fill: parent
            onClicked: root.dismissed()
        }
    }

    Rectangle {
        id: card

        objectName: "card"
        anchors.centerIn: parent
        width: root.cardWidth
        height: cardContent.implicitHeight + 2 * Theme.padding
        radius: 20
        color: Theme.white

        // The card takes its taps, so they never reach the backdrop.
        MouseArea {
            anchors.fill: parent
        }

        CardShadow {
            blurRadius: 8
            cornerRadius: card.radius
        }

        Column {
            id: cardContent

            y: Theme.padding
            width: parent.width
            spacing: 20

            Text {
                id: titleText

                objectName: "title"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, card.width)
                text: Strings.text(root.alertItem.title)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.black
                font: Theme.systemFont(Theme.title2Size, Font.DemiBold)
            }

            Text {
                id: messageText

                objectName: "message"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, card.width - 2 * Theme.padding)
                text: Strings.text(root.alertItem.message, root.alertItem.messageArguments || [])
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Color.paletteCharcoal
                font: Theme.footnoteFont
            }

            Item {
                id: buttonRow

                anchors.horizontalCenter: parent.horizontalCenter
                width: Device.isPad ? Math.min(root.buttonRowMaximum, card.width) : card.width
                height: okButton.height

                Rectangle {
                    id: okButton

                    objectName: "okButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.max(0, buttonRow.width - 2 * root.buttonInset)
                    height: okLabel.implicitHeight + 14
                    radius: 10
                    color: Color.paletteAccent

                    Text {
                        id: okLabel

                        objectName: "okLabel"
                        anchors.centerIn: parent
                        text: qsTrId("ok")
                        color: Theme.white
                        font: Theme.bodyFont
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.dismissed()
                    }
                }
            }
        }
    }
}
