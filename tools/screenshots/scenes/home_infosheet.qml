import QtQuick
import Lumivex

// The data-safety sheet over its dimming layer.
HomeView {
    view: HomeViewState {
        showBottomSheet: true
    }
}
