import QtQuick
import Lumivex.Platform
import Lumivex.Components

// A link no program on this desktop could open: its address in a card over the dimmed
// window, to select or copy and open elsewhere.
Item {
    id: root

    property bool copied: false

    visible: LinkSheet.isPresented

    Connections {
        function onPresentationChanged() {
            root.copied = false;
        }

        target: LinkSheet
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.2)

        MouseArea {
            anchors.fill: parent
            onClicked: LinkSheet.dismiss()
        }
    }

    Rectangle {
        id: card

        objectName: "linkSheet"
        anchors.centerIn: parent
        width: Math.min(360, root.width - 2 * Theme.padding)
        height: content.implicitHeight + 2 * Theme.padding
        radius: 14
        color: "#F2F2F7"

        // Taps on the card stay on the card.
        MouseArea {
            anchors.fill: parent
        }

        CardShadow {
            blurRadius: 8
            cornerRadius: card.radius
        }

        Column {
            id: content

            x: Theme.padding
            y: Theme.padding
            width: card.width - 2 * Theme.padding
            spacing: 12

            Text {
                width: parent.width
                text: qsTrId("link_sheet_title")
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.primary
                font: Theme.headlineFont
            }

            Text {
                width: parent.width
                text: qsTrId("link_sheet_message")
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.primary
                font: Theme.footnoteFont
            }

            Rectangle {
                width: parent.width
                height: address.implicitHeight + 2 * 12
                radius: 10
                color: Theme.white

                TextEdit {
                    id: address

                    objectName: "linkAddress"
                    x: 12
                    y: 12
                    width: parent.width - 24
                    text: LinkSheet.address
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WrapAnywhere
                    readOnly: true
                    selectByMouse: true
                    color: Theme.primary
                    font: Theme.subheadlineFont
                }
            }

            Row {
                width: parent.width
                spacing: Theme.spacing

                SheetButton {
                    objectName: "copyLinkButton"
                    width: (parent.width - parent.spacing) / 2
                    symbol: root.copied ? "checkmark" : "link"
                    text: qsTrId(root.copied ? "share_sheet_copied" : "share_sheet_copy")
                    onClicked: {
                        LinkSheet.copyAddress();
                        root.copied = true;
                    }
                }

                SheetButton {
                    objectName: "closeLinkButton"
                    width: (parent.width - parent.spacing) / 2
                    text: qsTrId("share_sheet_close")
                    emphasized: true
                    onClicked: LinkSheet.dismiss()
                }
            }
        }
    }
}
