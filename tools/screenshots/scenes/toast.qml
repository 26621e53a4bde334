import QtQuick
import Lumivex

Item {
    QtObject {
        id: presenter

        property bool showThumbsUpToast: true
    }

    Backdrop { anchors.fill: parent }

    ToastView {
        anchors.fill: parent
        anchors.bottomMargin: 40
        flagOwner: presenter
        flagName: "showThumbsUpToast"
        message: "thumbs_up_message"
        hideDelay: 60
    }
}
