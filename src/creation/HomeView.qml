pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Window
import Lumivex.Platform
import Lumivex.Components
import Lumivex.Creation

// The home screen: icon, title, the upload button and the data-safety button over the
// peach-to-lavender backdrop; the picker dialog, the alert cards, the data-safety sheet
// and the editing screen come and go with the flags of `view` (a HomeViewState).
Item {
    id: root

    required property HomeViewState view
    // H: the screen's height in points.
    readonly property real screenHeight: Device.screenHeight > 0 ? Device.screenHeight
                                                                  : (Window.height > 0 ? Window.height : height)
    readonly property real sheetHeight: screenHeight * 0.4
    // From the centre of the home screen's area down to the sheet's resting place.
    readonly property real sheetOffset: screenHeight * 0.5 - sheetHeight * 0.5
    // The sheet's place between off-screen below (0) and resting (1), driven by the spring.
    property real sheetPosition: 0
    property real springFrom: 0
    property real springTo: 0
    property real springTime: 1
    readonly property alias infoSheet: infoSheetLayer.item
    readonly property alias dimmingLayer: dimmingLayer
    readonly property alias uploadButton: uploadButton
    readonly property alias dataSafetyButton: dataSafetyButton
    readonly property alias photoDialog: photoDialog
    readonly property alias editScreen: editScreen

    // A critically damped spring of 0.5 s response: 1 − (1 + ωt)·e^(−ωt), ω = 2π / 0.5.
    function springCurve(time) {
        if (time >= 1)
            return 1;
        const u = (2 * Math.PI / 0.5) * time * springClock.duration / 1000;
        return 1 - (1 + u) * Math.exp(-u);
    }

    function startSpring(target) {
        springFrom = sheetPosition;
        springTo = target;
        springClock.restart();
    }

    onSpringTimeChanged: sheetPosition = springFrom + (springTo - springFrom) * springCurve(springTime)
    Component.onCompleted: sheetPosition = springTo = view.showBottomSheet ? 1 : 0

    NumberAnimation {
        id: springClock

        target: root
        property: "springTime"
        from: 0
        to: 1
        duration: 800
    }

    Connections {
        function onShowBottomSheetChanged() {
            root.startSpring(root.view.showBottomSheet ? 1 : 0);
        }

        target: root.view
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

        anchors.fill: parent
        spacing: 30

        Image {
            id: icon

            objectName: "homeIcon"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 80
            Layout.preferredHeight: 230
            Layout.preferredWidth: implicitHeight > 0 ? 230 * implicitWidth / implicitHeight : 230
            source: ImageNames.url("home_icon")
            sourceSize.height: 460
            fillMode: Image.PreserveAspectFit
            opacity: 0.9
        }

        Text {
            id: title

            objectName: "title"
            Layout.fillWidth: true
            leftPadding: 20
            rightPadding: 20
            text: qsTrId("home_title")
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            lineHeightMode: Text.FixedHeight
            lineHeight: titleMetrics.height + 6
            color: Color.paletteBrown
            font: Theme.roundedFont(28, Font.Bold)

            FontMetrics {
                id: titleMetrics

                font: title.font
            }
        }

        Item {
            Layout.fillHeight: true
        }

        T.AbstractButton {
            id: uploadButton

            objectName: "uploadButton"
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            Layout.fillWidth: true
            Layout.leftMargin: 38
            Layout.rightMargin: 38
            padding: Theme.padding
            onClicked: root.view.togglePicker()

            // The label row keeps its own width, centred in the button.
            contentItem: Item {
                implicitWidth: children[0].implicitWidth
                implicitHeight: children[0].implicitHeight

                Row {
                    anchors.centerIn: parent
                    spacing: 8

                    SystemSymbol {
                        objectName: "uploadIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        name: "sparkles"
                        color: Theme.white
                        pointSize: 18
                    }

                    Text {
                        objectName: "uploadLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTrId("upload_image")
                        color: Theme.white
                        font: Theme.roundedFont(18, Font.DemiBold)
                    }
                }
            }

            background: Item {
                Item {
                    anchors.fill: parent
                    anchors.topMargin: 3
                    anchors.bottomMargin: -3

                    CardShadow {
                        objectName: "uploadShadow"
                        blurRadius: 5
                        cornerRadius: 30
                        color: Qt.rgba(0, 0, 0, 0.15)
                    }
                }

                Rectangle {
                    objectName: "uploadBackground"
                    anchors.fill: parent
                    radius: 30
                    gradient: Gradient {
                        orientation: Gradient.Horizontal

                        GradientStop { position: 0.0; color: Color.paletteLightOrange }
                        GradientStop { position: 1.0; color: Color.paletteOrchid }
                    }
                }
            }
        }

        T.AbstractButton {
            id: dataSafetyButton

            objectName: "dataSafetyButton"
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width
            Layout.bottomMargin: 12
            onClicked: root.view.toggleDataSafetySheet()

            contentItem: Row {
                spacing: 6

                SystemSymbol {
                    objectName: "dataSafetyIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock.fill"
                    color: Color.paletteGray
                    pointSize: 13
                }

                Text {
                    objectName: "dataSafetyLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTrId("data_safety_button_title")
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    color: Color.paletteGray
                    font: Theme.roundedFont(13, Font.Medium)
                }
            }
        }
    }

    Layer {
        id: unsupportedFormatAlert

        objectName: "unsupportedFormatAlert"
        active: root.view.showUnsupportedFormatAlert

        CustomAlertView {
            alertItem: ({ title: "unsupported_format", message: "unsupported_format_description" })
            onDismissed: root.view.dismissUnsupportedFormatAlert()
        }
    }

    // Declared after the other card, so it lies above it when both are shown.
    Layer {
        id: lowResolutionAlert

        objectName: "lowResolutionAlert"
        active: root.view.showLowResolutionAlert

        CustomAlertView {
            alertItem: ({ title: "low_resolution", message: "low_resolution_description" })
            onDismissed: root.view.dismissLowResolutionAlert()
        }
    }

    Rectangle {
        id: dimmingLayer

        objectName: "dimmingLayer"
        anchors.fill: parent
        z: 1
        visible: root.view.showBottomSheet || dimmingFadeOut.running
        color: Qt.rgba(0, 0, 0, 0.5)

        // Only a tap here closes the sheet with the default animation; the sheet's own
        // dismissal removes the layer at once.
        NumberAnimation {
            id: dimmingFadeOut

            target: dimmingLayer
            property: "opacity"
            from: 1
            to: 0
            duration: Theme.animationDuration
            easing.type: Theme.animationEasing
            onStopped: dimmingLayer.opacity = 1
        }

        MouseArea {
            anchors.fill: parent
            enabled: root.view.showBottomSheet
            onClicked: {
                dimmingFadeOut.start();
                root.view.dismissBottomSheet();
            }
        }
    }

    Layer {
        id: infoSheetLayer

        z: 2
        active: root.sheetPosition > 0 || root.view.showBottomSheet

        InfoSheetView {
            // Centred in the home screen's area, then moved down to rest; from and to
            // beyond the bottom edge while it comes and goes.
            readonly property real restingY: (root.height - root.sheetHeight) / 2 + root.sheetOffset

            objectName: "infoSheet"
            x: 0
            y: restingY + (1 - root.sheetPosition) * (root.height - restingY)
            width: root.width
            height: root.sheetHeight
            titleKey: "securing_data_title"
            subtitleKey: "securing_data_description"
            onDismissed: root.view.dismissBottomSheet()
        }
    }

    // The picker, like the editing screen, covers the whole window.
    PhotoPickerDialog {
        id: photoDialog

        parent: root.Window.contentItem ? root.Window.contentItem : root
        anchors.fill: parent
        z: 1001
        title: qsTrId("upload_image")
        picker: root.view.picker
    }

    // The editing screen covers the whole window, not only the home screen's area; it is
    // there while the state has one.
    Item {
        id: editScreen

        readonly property Item item: editLayer.item

        objectName: "editScreen"
        parent: root.Window.contentItem ? root.Window.contentItem : root
        anchors.fill: parent
        z: 1000

        Layer {
            id: editLayer

            active: root.view.isEditViewPresented && root.view.editView !== null

            ImageEditView {
                anchors.fill: parent
                view: root.view.editView
            }
        }
    }
}
