import QtQuick
import Lumivex
import LumivexScenes

Item {
    Backdrop { anchors.fill: parent }

    CustomAlertView {
        alertItem: Scenes.alertItem("photo_library_access_denied",
                                    "The service could not finish this picture because the upload was interrupted "
                                    + "several times in a row. Please check the connection and choose the style again.")
    }
}
