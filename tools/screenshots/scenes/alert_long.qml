import QtQuick
import Lumivex

Item {
    Backdrop { anchors.fill: parent }

    CustomAlertView {
        alertItem: ({ title: "photo_library_access_denied",
                      message: "The service could not finish this picture because the upload was interrupted "
                               + "several times in a row. Please check the connection and choose the style again." })
    }
}
