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
    property bool firstFrameShown: false

    // The platform's dialogs (below) are built the first time each is presented, from the
    // window's second frame on, and kept from then on: the first frame is the splash
    // screen alone (a question asked at launch shows right after it).
    function build(loader, presented) {
        if (presented && window.firstFrameShown)
            loader.active = true;
    }

    function buildPresented() {
        window.build(shareSheet, ShareSheet.isPresented);
        window.build(linkSheet, LinkSheet.isPresented);
        window.build(systemAlert, window.alerts.isPresented);
        window.build(systemSettingsPage, DesktopSettings.isPresented);
    }

    width: Device.launchWindowSize.width
    height: Device.launchWindowSize.height
    visible: true
    title: qsTrId("app_name")
    color: Theme.white
    // The share sheet is drawn here, built when it is first presented.
    Component.onCompleted: ShareSheet.hasWindow = true
    Component.onDestruction: ShareSheet.hasWindow = false

    SplashView {
        id: splashView

        anchors.fill: parent
        view: window.splash
    }

    // Above every screen, the editing screen's cover over the window included.
    Loader {
        id: shareSheet

        anchors.fill: parent
        z: 10000
        active: false
        source: "ShareSheetView.qml"
    }

    // A link nothing on this desktop could open; a system alert still goes above it.
    Loader {
        id: linkSheet

        anchors.fill: parent
        z: 10000.5
        active: false
        source: "LinkSheetView.qml"
    }

    Loader {
        id: systemAlert

        objectName: "systemAlertView"
        anchors.fill: parent
        z: 10001
        active: false
        Component.onCompleted: systemAlert.setSource("SystemAlertView.qml", { alerts: window.alerts })
    }

    // The desktop's page of the app in the system settings, over everything else. The
    // notification prompt opens it; on a desktop the user reaches it at any time with the
    // usual shortcut for settings, where a phone has its settings app. It is loaded from
    // its file, so the launch does not load the controls it is drawn with either.
    Loader {
        id: systemSettingsPage

        anchors.fill: parent
        z: 10002
        active: false
        source: "Components/SystemSettingsPage.qml"
    }

    Connections {
        function onFrameSwapped() {
            window.firstFrameShown = true;
            window.buildPresented();
        }

        target: window
        enabled: !window.firstFrameShown
    }

    Connections {
        function onPresentationChanged() {
            window.build(shareSheet, ShareSheet.isPresented);
        }

        target: ShareSheet
    }

    Connections {
        function onPresentationChanged() {
            window.build(linkSheet, LinkSheet.isPresented);
        }

        target: LinkSheet
    }

    Connections {
        function onCurrentChanged() {
            window.build(systemAlert, window.alerts.isPresented);
        }

        target: window.alerts
    }

    Connections {
        function onIsPresentedChanged() {
            window.build(systemSettingsPage, DesktopSettings.isPresented);
        }

        target: DesktopSettings
    }

    Shortcut {
        sequence: "Ctrl+,"
        onActivated: DesktopSettings.openPage()
    }
}
