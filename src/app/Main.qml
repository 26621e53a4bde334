import QtQuick
import QtQuick.Window
import Lumivex

// The app's one window: the splash screen is its content for the whole run; the
// platform's own dialogs (share sheet, permissions, update, review) draw above it.
Window {
    id: window

    required property var splash
    required property var alerts

    width: Device.launchWindowSize.width
    height: Device.launchWindowSize.height
    visible: true
    title: qsTrId("app_name")
    color: Theme.white

    SplashView {
        id: splashView

        anchors.fill: parent
        view: window.splash
    }

    ShareSheetView {
        id: shareSheet

        anchors.fill: parent
        z: 10
    }

    SystemAlertView {
        id: systemAlert

        anchors.fill: parent
        z: 11
        alerts: window.alerts
    }
}
