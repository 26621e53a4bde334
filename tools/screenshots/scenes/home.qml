import QtQuick
import Lumivex

// The home screen at rest.
HomeView {
    view: HomeViewState {}
}
