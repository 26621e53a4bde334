import QtQuick
import Lumivex
import LumivexScenes

// The desktop's store-review request, as the rating card asks for one: five stars and a
// Submit that opens the store's web page; it names no store the desktop does not have.
Item {
    Backdrop { anchors.fill: parent }

    SystemAlertView {
        anchors.fill: parent
        alerts: Scenes.storeReview()
    }
}
