import QtQuick
import QtQuick.Window
import Lumivex.Platform
import Lumivex.Components
import Lumivex.Screens
import Lumivex

// The app's one window: the splash screen is its content for the whole run; the
// platform's own dialogs (share sheet, permissions, update, review) draw above it.
Window {
    id: window

    required property SplashViewState splash
    required property SystemAlerts alerts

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

    // Above every screen, the editing screen's cover over the window included.
    ShareSheetView {
        id: shareSheet

        anchors.fill: parent
        z: 10000
    }

    // A link nothing on this desktop could open; a system alert still goes above it.
    LinkSheetView {
        anchors.fill: parent
        z: 10000.5
    }

    SystemAlertView {
        id: systemAlert

        objectName: "systemAlertView"
        anchors.fill: parent
        z: 10001
        alerts: window.alerts
    }

    // The desktop's page of the app in the system settings, over everything else. The
    // notification prompt opens it; on a desktop the user reaches it at any time with the
    // usual shortcut for settings, where a phone has its settings app.
    SystemSettingsPage {
        id: systemSettingsPage

        z: 10002
    }

    Shortcut {
        sequence: "Ctrl+,"
        onActivated: DesktopSettings.openPage()
    }
}
