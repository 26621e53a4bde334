import QtQuick
import QtQuick.Layouts
import QtTest
import Lumivex

Item {
    id: screen

    width: 390
    height: 844

    Component {
        id: buttonInLayout

        ColumnLayout {
            width: 320
            property alias button: button

            SecondaryButtonStyle {
                id: button

                text: qsTrId("enable_push_notification_popup_action")
                backgroundColor: Color.paletteAccent
                cornerRadius: 15
                barHeight: 36
            }
        }
    }

    TestCase {
        name: "SecondaryButtonStyle"
        when: windowShown

        function test_pressedOpacity() {
            const column = createTemporaryObject(buttonInLayout, screen);
            const button = column.button;
            compare(button.opacity, 1.0);
            mousePress(button);
            compare(button.opacity, 0.8);
            mouseRelease(button);
            compare(button.opacity, 1.0);
        }

        function test_fullWidthFixedHeight_data() {
            return [
                { tag: "short label", text: "OK" },
                { tag: "long label", text: "A label much longer than the bar is wide, so that it must be cut" }
            ];
        }

        function test_fullWidthFixedHeight(data) {
            const column = createTemporaryObject(buttonInLayout, screen);
            column.button.text = data.text;
            wait(0);
            compare(column.button.width, 320);
            compare(column.button.height, 36);
            compare(column.button.background.radius, 15);
            compare(column.button.background.color, Color.paletteAccent);
            // The label keeps the default padding from the bar's ends.
            compare(column.button.leftPadding, 16);
            compare(column.button.rightPadding, 16);
            compare(column.button.contentItem.width, 320 - 2 * 16);
        }

        // Qt sets a weight on any text on every platform, so the label is drawn in the
        // medium weight of the subheadline style, in white.
        function test_labelWeight() {
            const column = createTemporaryObject(buttonInLayout, screen);
            const label = column.button.contentItem;
            verify(FontWeightModifier.platformSupportsWeights);
            compare(label.font.weight, Font.Medium);
            compare(label.font.pixelSize, Theme.subheadlineSize);
            compare(label.fontInfo.weight, Font.Medium);
            compare(label.fontInfo.family, "Inter");
            compare(label.color, Qt.color("white"));
        }
    }
}
