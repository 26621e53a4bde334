import QtQuick
import QtQuick.Window
import Lumivex

Window {
    id: window

    width: Device.launchWindowSize.width
    height: Device.launchWindowSize.height
    visible: true
    title: qsTrId("app_name")
    color: "#FFFFFF"

    Rectangle {
        id: backdrop

        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Color.palettePeach }
            GradientStop { position: 1.0; color: Color.paletteLavender }
        }
    }

    // Until the main frame holds it, the home screen fills the window.
    HomeView {
        anchors.fill: parent
        view: HomeViewState {}
    }
    // The desktop's page of the app in the system settings, over everything else.
    SystemSettingsPage {}
}
