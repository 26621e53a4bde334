pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Lumivex.Platform
import Lumivex.Components
import Lumivex.Creation

// The editing screen: the picked photo or its generated picture, the feedback row and
// the style strip, under the overlays its state raises. Draws an ImageEditView and
// wires taps to its operations; every rule lives in the C++ class.
Item {
    id: root

    // The ImageEditView instance this screen draws.
    required property ImageEditViewState view

    // A button of the feedback row: a 16-point symbol in gray. The row spaces what is
    // drawn; the tap area reaches past the symbol, half the row's spacing to each side and
    // to a 44-point height, without moving it.
    component FeedbackButton: Item {
        id: button

        required property string symbol

        signal clicked()

        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        opacity: buttonArea.pressed ? 0.2 : 1

        SystemSymbol {
            objectName: "feedbackIcon"
            anchors.fill: parent
            name: button.symbol
            color: Theme.gray
        }

        MouseArea {
            id: buttonArea

            anchors.fill: parent
            anchors.leftMargin: -10
            anchors.rightMargin: -10
            anchors.topMargin: -14
            anchors.bottomMargin: -14
            onClicked: button.clicked()
        }
    }

    Component.onCompleted: root.view.scheduleRatingPrompt()

    Connections {
        function onWillEnterForeground() {
            root.view.recordAppOpen();
        }

        target: AppLifecycle
    }

    Rectangle {
        id: backdrop

        objectName: "backdrop"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Color.palettePeach }
            GradientStop { position: 1.0; color: Color.paletteLavender }
        }
    }

    ColumnLayout {
        id: mainColumn

        objectName: "mainColumn"
        anchors.fill: parent
        spacing: 0

        RowLayout {
            id: topBar

            objectName: "topBar"
            Layout.fillWidth: true
            spacing: Theme.spacing

            Item {
                id: backButton

                objectName: "backButton"
                Layout.preferredWidth: 18 + 2 * Theme.padding
                Layout.preferredHeight: 18 + 2 * Theme.padding
                opacity: backArea.pressed ? 0.2 : 1

                SystemSymbol {
                    objectName: "backIcon"
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    name: "arrow.left"
                    color: Color.paletteBrown
                }

                MouseArea {
                    id: backArea

                    anchors.fill: parent
                    onClicked: root.view.dismiss()
                }
            }

            Item {
                Layout.fillWidth: true
            }

            Item {
                id: saveButton

                objectName: "saveButton"
                Layout.preferredWidth: 18 + Theme.padding
                Layout.preferredHeight: 18 + 2 * Theme.padding
                visible: root.view.hasGeneratedImage
                opacity: saveArea.pressed ? 0.2 : 1

                SystemSymbol {
                    // One point higher than the back arrow.
                    objectName: "saveIcon"
                    x: 0
                    y: Theme.padding - 1
                    width: 18
                    height: 18
                    name: "square.and.arrow.down"
                    color: Color.paletteBrown
                }

                MouseArea {
                    id: saveArea

                    anchors.fill: parent
                    onClicked: root.view.saveGeneratedImage()
                }
            }
        }

        Item {
            id: pictureArea

            objectName: "pictureArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            PictureView {
                id: picture

                objectName: "picture"
                x: Theme.padding
                y: Theme.padding
                width: Math.max(0, pictureArea.width - 2 * Theme.padding)
                height: Math.max(0, Device.isPad ? Math.min(pictureArea.height - Theme.padding, 800)
                                                 : pictureArea.height - Theme.padding)
                picture: root.view.shownPicture
                cornerRadius: 12
                // The picture is pushed to the top of its area.
                verticalAlignment: Qt.AlignTop

                TapHandler {
                    onTapped: root.view.toggleOriginalImage()
                }
            }
        }

        Item {
            id: feedbackRow

            objectName: "feedbackRow"
            Layout.fillWidth: true
            Layout.preferredHeight: feedbackContent.implicitHeight + 30
            visible: root.view.showsFeedbackRow

            Row {
                id: feedbackContent

                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 20

                Text {
                    objectName: "feedbackText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTrId("how_is_this")
                    color: Color.paletteGray
                    font: Theme.systemFont(16, Font.Medium)
                }

                FeedbackButton {
                    objectName: "thumbsDownButton"
                    symbol: "hand.thumbsdown.fill"
                    onClicked: root.view.dislikeResult()
                }

                FeedbackButton {
                    objectName: "thumbsUpButton"
                    symbol: "hand.thumbsup.fill"
                    onClicked: root.view.likeResult()
                }
            }
        }

        FilterView {
            id: filterView

            objectName: "filterView"
            Layout.fillWidth: true
            Layout.preferredHeight: 100
            Layout.bottomMargin: 16
            filters: root.view.shownFilterOptions
            selectedFilter: root.view.selectedFilter
            onFilterSelected: option => root.view.selectFilter(option)
        }
    }

    // Overlays, bottom to top, each there while its flag holds; the rating card is lifted
    // above all of them.
    Layer {
        id: alertLayer

        objectName: "alertLayer"
        active: root.view.showAlert

        CustomAlertView {
            alertItem: ({
                title: root.view.alertTitle,
                message: root.view.alertMessage,
                messageArguments: root.view.alertMessageArguments
            })
            onDismissed: root.view.dismissAlert()
        }
    }

    Layer {
        id: ratingLayer

        objectName: "ratingLayer"
        z: 1
        active: root.view.showingRatingView

        CustomRatingView {
            view: root.view.ratingView
        }
    }

    Layer {
        id: creationIssueLayer

        objectName: "creationIssueLayer"
        active: root.view.shouldShowCreationIssueView

        CustomAlertView {
            alertItem: ({ title: "creation_issue_alert_title", message: "creation_issue_alert_description" })
            onDismissed: root.view.dismissCreationIssueAlert()
        }
    }

    // The toast comes with its flag, at once, and goes as a whole: when the flag goes
    // false it fades out with the default animation and is then taken down.
    Layer {
        id: toastLayer

        objectName: "toastLayer"
        active: false
        opacity: 0

        // Built only while the flag is true or the toast fades out, so its card stays in
        // place until the whole toast has gone.
        ToastView {
            anchors.fill: parent
            isVisible: true
            message: "thumbs_up_message"
        }

        states: State {
            name: "shown"
            when: root.view.showThumbsUpToast

            PropertyChanges {
                toastLayer.active: true
                toastLayer.opacity: 1
            }
        }
        transitions: Transition {
            from: "shown"
            to: ""

            SequentialAnimation {
                NumberAnimation {
                    property: "opacity"
                    duration: Theme.animationDuration
                    easing.type: Theme.animationEasing
                }
                PropertyAction {
                    property: "active"
                }
            }
        }
    }

    Layer {
        id: loadingLayer

        objectName: "loadingLayer"
        active: root.view.isLoading

        Rectangle {
            objectName: "loadingBackground"
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.5)

            // The overlay covers the column: nothing under it can be reached.
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
            }

            Column {
                anchors.centerIn: parent
                width: parent.width - 2 * 20
                spacing: 20

                Controls.BusyIndicator {
                    objectName: "spinner"
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: true
                    palette.dark: Theme.white
                }

                Text {
                    objectName: "loadingTitle"
                    width: parent.width
                    text: qsTrId("transforming_your_body")
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Theme.white
                    font: Theme.headlineFont
                }

                Text {
                    objectName: "loadingDescription"
                    x: 30
                    width: parent.width - 2 * 30
                    text: qsTrId("transforming_your_body_description")
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Qt.rgba(1, 1, 1, 0.8)
                    font: Theme.subheadlineFont
                }
            }
        }
    }

    Layer {
        id: promptLayer

        objectName: "promptLayer"
        active: root.view.shouldShowEnableNotificationPopup

        PushNotificationPopup {
            view: root.view.notificationPopup
        }
    }
}
