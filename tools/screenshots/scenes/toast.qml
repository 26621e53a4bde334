import QtQuick
import Lumivex

Item {
    Backdrop { anchors.fill: parent }

    ToastView {
        anchors.fill: parent
        anchors.bottomMargin: 40
        isVisible: true
        message: "thumbs_up_message"
    }
}
