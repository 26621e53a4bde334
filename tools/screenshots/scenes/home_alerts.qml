import QtQuick
import Lumivex

// Both alert cards raised: the low-resolution card lies on top.
HomeView {
    view: HomeViewState {
        showUnsupportedFormatAlert: true
        showLowResolutionAlert: true
    }
}
