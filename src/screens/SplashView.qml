pragma ComponentBehavior: Bound

import QtQuick
import Lumivex.Components
import Lumivex.Screens

// The window's root for the whole run: the logo while the remote configuration is
// fetched, then the screen the state's route names. A change of route drawn animated
// fades the new screen in over one second (ease-out); the old screen fades out with it
// when its removal is animated too, else it goes at once.
//
// The launch draws the logo alone: the routed screens are built from their files the
// first time they are shown, so neither their files nor the modules they import (the
// controls, shapes, graphical effects) are loaded before the first frame. The splash
// screen appears (its first fetch starts) once that frame is on screen.
Item {
    id: root

    required property SplashViewState view
    property Item routedItem: null
    property bool appeared: false
    property Component maintenanceScreen: null
    property Component onboardingScreen: null
    property Component contentScreen: null

    // The routed screen's component, loaded from its file on first use.
    function screenComponent(route) {
        switch (route) {
        case "maintenance":
            if (!root.maintenanceScreen)
                root.maintenanceScreen = Qt.createComponent("MaintenanceView.qml");
            return root.maintenanceScreen;
        case "onboarding":
            if (!root.onboardingScreen)
                root.onboardingScreen = Qt.createComponent("OnboardingView.qml");
            return root.onboardingScreen;
        default:
            if (!root.contentScreen)
                root.contentScreen = Qt.createComponent("ContentView.qml");
            return root.contentScreen;
        }
    }

    // A fresh screen for `route`, with its own fresh state where it has one; the state is
    // the screen's child and goes with it.
    function createScreen(route, opacity) {
        if (route === "logo")
            return logoComponent.createObject(routedArea, { opacity: opacity }) as Item;
        const component = root.screenComponent(route);
        if (component.status !== Component.Ready) {
            console.warn(component.errorString());
            return null;
        }
        let state = null;
        if (route === "onboarding")
            state = onboardingStateComponent.createObject(routedArea);
        else if (route === "content")
            state = contentStateComponent.createObject(routedArea);
        const screen = (state ? component.createObject(routedArea, { opacity: opacity, view: state })
                              : component.createObject(routedArea, { opacity: opacity })) as Item;
        screen.anchors.fill = routedArea;
        if (state)
            screen.data.push(state);
        return screen;
    }

    function appear() {
        if (root.appeared)
            return;
        root.appeared = true;
        root.view.onLaunchAppear();
    }

    function fade(item, to, destroyAfter) {
        const animation = fadeComponent.createObject(root, { target: item, to: to });
        animation.finished.connect(function () {
            if (destroyAfter)
                item.destroy();
            animation.destroy();
        });
        animation.start();
    }

    function showRoute() {
        const animated = root.view.routeChangeAnimated && root.routedItem !== null;
        const previous = root.routedItem;
        root.routedItem = root.createScreen(root.view.route, animated ? 0 : 1);
        if (previous) {
            if (root.view.routeRemovalAnimated)
                root.fade(previous, 0, true);
            else {
                // Gone from the screen now; the object itself goes at the next turn.
                previous.visible = false;
                previous.destroy();
            }
        }
        if (animated)
            root.fade(root.routedItem, 1, false);
    }

    objectName: "splashView"

    Component.onCompleted: root.showRoute()

    Rectangle {
        id: backdrop

        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Color.palettePeach }
            GradientStop { position: 1.0; color: Color.paletteLavender }
        }
    }

    Item {
        id: routedArea

        anchors.fill: parent
    }

    Connections {
        function onRouteChanged() {
            root.showRoute();
        }

        target: root.view
    }

    // The first frame the window presents puts the logo on screen: that is the splash
    // screen's appearance.
    Connections {
        function onFrameSwapped() {
            root.appear();
        }

        target: root.Window.window
        enabled: !root.appeared
    }

    Component {
        id: fadeComponent

        NumberAnimation {
            property: "opacity"
            duration: 1000
            easing.type: Easing.OutQuad
        }
    }

    Component {
        id: logoComponent

        Item {
            objectName: "logoView"
            anchors.fill: parent

            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: Theme.spacing

                PictureView {
                    objectName: "splashIcon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 200
                    height: 200
                    cornerRadius: 12
                    source: ImageNames.url("splash_icon")
                    scale: root.view.isActive ? 1.0 : 1.1

                    Behavior on scale {
                        NumberAnimation { duration: 1000; easing.type: Easing.InOutQuad }
                    }
                }

                Text {
                    width: parent.width
                    topPadding: 8
                    leftPadding: 30
                    rightPadding: 30
                    text: qsTrId("app_name")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.primary
                    font: Theme.systemFont(Theme.largeTitleSize, Font.DemiBold)
                }
            }
        }
    }

    Component {
        id: onboardingStateComponent

        OnboardingViewState {
        }
    }

    Component {
        id: contentStateComponent

        ContentViewState {
        }
    }
}
