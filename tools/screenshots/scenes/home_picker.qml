import QtQuick
import Lumivex

// The photo picker's file dialog over the home screen, opened as a tap would open it.
HomeView {
    id: home

    view: HomeViewState {}

    Timer {
        interval: 50
        running: true
        onTriggered: home.view.togglePicker()
    }
}
