pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls as Controls
import Lumivex.Components
import Lumivex.Screens

// The two onboarding pages, swiped or stepped through with their buttons, with the page
// dots always shown. Once the state says the onboarding is completed, the main screen
// frame replaces the pages here, in place.
Item {
    id: root

    required property OnboardingViewState view

    objectName: "onboardingView"

    Item {
        id: pagesLayer

        anchors.fill: parent
        visible: !root.view.onboardingCompleted

        Controls.SwipeView {
            id: pager

            objectName: "onboardingPager"
            anchors.fill: parent
            currentIndex: 0
            // A swipe moves the selection.
            onCurrentIndexChanged: {
                if (root.view.currentTab !== currentIndex)
                    root.view.currentTab = currentIndex;
            }

            OnboardingPage {
                objectName: "firstPage"
                imageName: root.view.pages[0].imageName
                title: root.view.pages[0].title
                isLastPage: root.view.pages[0].isLastPage
                onAction: root.view.advanceFromFirstPage()
            }

            OnboardingPage {
                objectName: "secondPage"
                imageName: root.view.pages[1].imageName
                title: root.view.pages[1].title
                isLastPage: root.view.pages[1].isLastPage
                onAction: root.view.advanceFromSecondPage()
            }
        }

        // The page dots as the platform's page indicator draws them: 8-point dots 6 apart
        // in a 6-point padding, the current one opaque. (The Controls' PageIndicator sets a
        // context property on each dot, which a dot bound to this file cannot take.)
        Row {
            id: dots

            objectName: "pageDots"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            padding: 6
            spacing: 6

            Repeater {
                model: pager.count

                Rectangle {
                    required property int index

                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.white
                    opacity: index === pager.currentIndex ? 1.0 : 0.5
                }
            }
        }
    }

    Layer {
        id: contentLayer

        active: root.view.onboardingCompleted

        ContentView {
            anchors.fill: parent
            view: ContentViewState {}
        }
    }

    // A button moves the selection too.
    Connections {
        function onCurrentTabChanged() {
            if (pager.currentIndex !== root.view.currentTab)
                pager.setCurrentIndex(root.view.currentTab);
        }

        target: root.view
    }
}
