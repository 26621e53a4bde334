import QtQuick
import Lumivex
import LumivexScenes

// "Email support" on a desktop with no mail program: the mail as a person reads it, each
// part with its copy button.
Item {
    Backdrop { anchors.fill: parent }

    LinkSheetView {
        anchors.fill: parent
        Component.onCompleted: Scenes.emailSupport()
    }
}
