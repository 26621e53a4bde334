pragma ComponentBehavior: Bound

import QtQuick
import Lumivex.Components
import Lumivex.Screens

// The window's root for the whole run: the logo while the remote configuration is
// fetched, then the screen the state's route names. A change of route drawn animated
// fades the new screen in over one second (ease-out); the old screen fades out with it
// when its removal is animated too, else it goes at once.
Item {
    id: root

    required property SplashViewState view
    property Item routedItem: null

    function componentFor(route) {
        switch (route) {
        case "maintenance":
            return maintenanceComponent;
        case "onboarding":
            return onboardingComponent;
        case "content":
            return contentComponent;
        default:
            return logoComponent;
        }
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
        root.routedItem = root.componentFor(root.view.route).createObject(routedArea, { opacity: animated ? 0 : 1 });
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

    Component.onCompleted: {
        root.showRoute();
        root.view.onLaunchAppear();
    }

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
        id: maintenanceComponent

        MaintenanceView {
            anchors.fill: parent
        }
    }

    Component {
        id: onboardingComponent

        OnboardingView {
            anchors.fill: parent
            view: onboardingState

            OnboardingViewState {
                id: onboardingState
            }
        }
    }

    Component {
        id: contentComponent

        ContentView {
            anchors.fill: parent
            view: contentState

            ContentViewState {
                id: contentState
            }
        }
    }
}
