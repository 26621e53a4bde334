import QtQuick
import Lumivex
import LumivexScenes

Item {
    Backdrop { anchors.fill: parent }

    CustomAlertView {
        alertItem: Scenes.alertItem("error", "generic_error_message")
    }
}
