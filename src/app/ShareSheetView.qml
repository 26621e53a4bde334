import QtQuick
import Lumivex.Platform
import Lumivex.Components

// The platform's share sheet on a desktop: the shared text with a copy button. On a
// phone it rises from the bottom edge; on a tablet it is a popover without an arrow at
// the anchor the app gives (the middle of the window).
Item {
    id: root

    property bool copied: false

    visible: ShareSheet.isPresented

    Component.onCompleted: ShareSheet.hasWindow = true
    Component.onDestruction: ShareSheet.hasWindow = false

    Connections {
        function onPresentationChanged() {
            root.copied = false;
        }

        target: ShareSheet
    }

    EscapeAction {
        onTriggered: ShareSheet.dismiss()
    }

    Rectangle {
        id: dimming

        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, ShareSheet.asPopover ? 0.1 : 0.3)

        MouseArea {
            anchors.fill: parent
            onClicked: ShareSheet.dismiss()
        }
    }

    Rectangle {
        id: sheet

        objectName: "shareSheet"
        readonly property real popoverWidth: 360

        width: ShareSheet.asPopover ? Math.min(popoverWidth, root.width - 2 * Theme.padding) : root.width
        height: content.implicitHeight + 2 * Theme.padding + (ShareSheet.asPopover ? 0 : 12)
        x: ShareSheet.asPopover
           ? Math.max(Theme.padding, Math.min(root.width - width - Theme.padding, ShareSheet.anchor.x - width / 2))
           : 0
        y: ShareSheet.asPopover
           ? Math.max(Theme.padding, Math.min(root.height - height - Theme.padding, ShareSheet.anchor.y - height / 2))
           : root.height - height
        radius: 12
        color: "#F2F2F7"

        // Taps on the sheet stay on the sheet.
        MouseArea {
            anchors.fill: parent
        }

        CardShadow {
            blurRadius: 8
            cornerRadius: sheet.radius
            visible: ShareSheet.asPopover
        }

        Column {
            id: content

            x: Theme.padding
            y: Theme.padding
            width: sheet.width - 2 * Theme.padding
            spacing: 12

            Rectangle {
                width: parent.width
                height: sharedText.implicitHeight + 2 * 12
                radius: 10
                color: Theme.white

                Text {
                    id: sharedText

                    objectName: "sharedText"
                    x: 12
                    y: 12
                    width: parent.width - 24
                    text: ShareSheet.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.primary
                    font: Theme.subheadlineFont
                }
            }

            Row {
                width: parent.width
                spacing: Theme.spacing

                SheetButton {
                    objectName: "copyButton"
                    width: (parent.width - parent.spacing) / 2
                    symbol: root.copied ? "checkmark" : "doc.plaintext.fill"
                    text: qsTrId(root.copied ? "share_sheet_copied" : "share_sheet_copy")
                    onClicked: {
                        ShareSheet.copyText();
                        root.copied = true;
                    }
                }

                SheetButton {
                    objectName: "closeShareButton"
                    width: (parent.width - parent.spacing) / 2
                    text: qsTrId("share_sheet_close")
                    emphasized: true
                    onClicked: ShareSheet.dismiss()
                }
            }
        }
    }
}
