import QtQuick
import Lumivex
import LumivexScenes

// "Rate us" on a desktop with no browser: the app asks for the store app's write-review
// link, the desktop opens the store's web page for it instead, and with nothing to open
// that either, its address is shown to copy.
Item {
    Backdrop { anchors.fill: parent }

    LinkSheetView {
        anchors.fill: parent
        Component.onCompleted: Scenes.rateUs()
    }
}
