import QtQuick
import Lumivex

Item {
    Backdrop { anchors.fill: parent }

    CustomAlertView {
        alertItem: ({ title: "error", message: "generic_error_message" })
    }
}
