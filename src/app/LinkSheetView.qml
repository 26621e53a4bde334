import QtQuick
import Lumivex.Platform
import Lumivex.Components

// A link no program on this desktop could open: its address in a card over the dimmed
// window, to select or copy and open elsewhere. A mail link shows its recipients, subject
// and text as a person reads them, each with its own copy button.
Item {
    id: root

    property bool copied: false

    // One part of a mail link: its name, the text to select, and a button that copies it.
    // Not there when the link has no such part.
    component MailField: Column {
        id: field

        required property string label
        required property string text
        property bool copied: false

        visible: field.text.length > 0
        spacing: 4

        Connections {
            function onPresentationChanged() {
                field.copied = false;
            }

            target: LinkSheet
        }

        Item {
            width: parent.width
            height: copyButton.height

            Text {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: field.label
                color: Theme.gray
                font: Theme.footnoteFont
            }

            SheetButton {
                id: copyButton

                objectName: field.objectName + "Copy"
                anchors.right: parent.right
                width: 110
                height: 32
                symbol: field.copied ? "checkmark" : "doc.plaintext.fill"
                text: qsTrId(field.copied ? "share_sheet_copied" : "share_sheet_copy")
                onClicked: {
                    LinkSheet.copyText(field.text);
                    field.copied = true;
                }
            }
        }

        Rectangle {
            width: parent.width
            height: value.implicitHeight + 2 * 10
            radius: 10
            color: Theme.white

            TextEdit {
                id: value

                objectName: field.objectName + "Text"
                x: 12
                y: 10
                width: parent.width - 24
                text: field.text
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                color: Theme.primary
                font: Theme.subheadlineFont
            }
        }
    }

    visible: LinkSheet.isPresented

    Connections {
        function onPresentationChanged() {
            root.copied = false;
        }

        target: LinkSheet
    }

    EscapeAction {
        onTriggered: LinkSheet.dismiss()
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
                text: qsTrId(LinkSheet.isMail ? "link_sheet_mail_message" : "link_sheet_message")
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.primary
                font: Theme.footnoteFont
            }

            MailField {
                objectName: "mailTo"
                width: parent.width
                label: qsTrId("link_sheet_mail_to")
                text: LinkSheet.mailTo
            }

            MailField {
                objectName: "mailCc"
                width: parent.width
                label: qsTrId("link_sheet_mail_cc")
                text: LinkSheet.mailCc
            }

            MailField {
                objectName: "mailBcc"
                width: parent.width
                label: qsTrId("link_sheet_mail_bcc")
                text: LinkSheet.mailBcc
            }

            MailField {
                objectName: "mailSubject"
                width: parent.width
                label: qsTrId("link_sheet_mail_subject")
                text: LinkSheet.mailSubject
            }

            MailField {
                objectName: "mailBody"
                width: parent.width
                label: qsTrId("link_sheet_mail_body")
                text: LinkSheet.mailBody
            }

            // Any other link: the address as the app made it.
            Rectangle {
                width: parent.width
                visible: !LinkSheet.isMail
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
                    visible: !LinkSheet.isMail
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
                    width: LinkSheet.isMail ? parent.width : (parent.width - parent.spacing) / 2
                    text: qsTrId("share_sheet_close")
                    emphasized: true
                    onClicked: LinkSheet.dismiss()
                }
            }
        }
    }
}
