import QtQuick
import QtTest
import Lumivex
import "look.js" as Look

Item {
    id: screen

    width: 390
    height: 844

    Component {
        id: alertComponent

        CustomAlertView {
            alertItem: ({ title: "error", message: "generic_error_message" })
        }
    }

    // A presenter that owns the flag and clears it on dismiss, as screens do.
    QtObject {
        id: presenter

        property bool showAlert: true
    }

    SignalSpy {
        id: dismissSpy

        signalName: "dismissed"
    }

    TestCase {
        name: "CustomAlertView"
        when: windowShown

        function init() {
            Device.idiom = Device.Phone;
            screen.width = 390;
            screen.height = 844;
            presenter.showAlert = true;
            dismissSpy.clear();
        }

        function cleanupTestCase() {
            Device.clearForcedIdiom();
        }

        function makeAlert(properties) {
            const alert = createTemporaryObject(alertComponent, screen, properties || {});
            verify(alert);
            dismissSpy.target = alert;
            alert.dismissed.connect(() => presenter.showAlert = false);
            return alert;
        }

        function test_tapsThatDismiss_data() {
            return [
                { tag: "backdrop above the card", item: "backdrop", x: 195, y: 40 },
                { tag: "ok button", item: "okButton", x: -1, y: -1 }
            ];
        }

        function test_tapsThatDismiss(data) {
            const alert = makeAlert();
            const target = findChild(alert, data.item);
            const x = data.x < 0 ? target.width / 2 : data.x;
            const y = data.y < 0 ? target.height / 2 : data.y;
            mouseClick(target, x, y);
            compare(dismissSpy.count, 1);
            compare(presenter.showAlert, false);
        }

        function test_cardSwallowsOtherTaps() {
            const alert = makeAlert();
            const card = findChild(alert, "card");
            mouseClick(card, 10, 10);
            mouseClick(card, card.width - 10, card.height - 10);
            compare(dismissSpy.count, 0);
            compare(presenter.showAlert, true);
        }

        function test_everyTapDismissesAgainWhenThePresenterKeepsTheFlag() {
            const alert = createTemporaryObject(alertComponent, screen);
            dismissSpy.target = alert;
            const ok = findChild(alert, "okButton");
            mouseClick(ok);
            mouseClick(ok);
            mouseClick(findChild(alert, "backdrop"), 5, 5);
            compare(dismissSpy.count, 3);
        }

        function test_widths_data() {
            return [
                { tag: "phone", idiom: Device.Phone, width: 390, height: 844, card: 358, button: 158 },
                { tag: "phone, wider screen", idiom: Device.Phone, width: 430, height: 932, card: 398, button: 198 },
                { tag: "tablet", idiom: Device.Pad, width: 820, height: 1180, card: 400, button: 200 }
            ];
        }

        function test_widths(data) {
            Device.idiom = data.idiom;
            screen.width = data.width;
            screen.height = data.height;
            const alert = makeAlert();
            compare(findChild(alert, "card").width, data.card);
            compare(findChild(alert, "okButton").width, data.button);
        }

        function test_tabletButtonStaysNarrowUnderAWideCard() {
            Device.idiom = Device.Pad;
            screen.width = 820;
            screen.height = 1180;
            const alert = makeAlert({ alertItem: { title: "error", message: "A very long message from the service that "
                                                   + "does not fit into four hundred points on a single line at all" } });
            const card = findChild(alert, "card");
            verify(card.width > 400);
            verify(card.width <= 820 - 32);
            compare(findChild(alert, "okButton").width, 200);
        }

        // What the card draws: backdrop, white card with its shadow, the three rows.
        function test_look_data() {
            return [
                { tag: "backdrop", item: "backdrop", look: { color: Qt.rgba(0, 0, 0, 0.4) } },
                { tag: "card", item: "card", look: { color: "white", radius: 20 } },
                { tag: "title", item: "title", look: { color: "black", "font.pixelSize": 22, "font.weight": Font.DemiBold,
                                                       "font.family": "Inter" } },
                { tag: "message", item: "message", look: { color: "#1A1A1C", "font.pixelSize": 13,
                                                           horizontalAlignment: Text.AlignHCenter } },
                { tag: "button", item: "okButton", look: { color: "#715AFF", radius: 10 } },
                { tag: "button label", item: "okLabel", look: { color: "white", "font.pixelSize": 17, text: qsTrId("ok") } }
            ];
        }

        function test_look(data) {
            const alert = makeAlert();
            const item = findChild(alert, data.item);
            verify(item, data.item);
            const wrong = Look.mismatches(item, data.look);
            verify(wrong.length === 0, wrong.join("; "));
        }

        // The card's shadow: radius 8, black at 0.33, no offset. The label sits 7 points
        // from the button's top and bottom; the card keeps the default padding at its top
        // and bottom and to the screen's sides.
        function test_geometry() {
            const alert = makeAlert();
            waitForRendering(alert);
            const card = findChild(alert, "card");
            const shadow = Look.shadowOf(card);
            verify(shadow);
            compare(shadow.blurRadius, 8);
            verify(Qt.colorEqual(shadow.color, Qt.rgba(0, 0, 0, 0.33)));
            compare(shadow.offsetY, 0);
            const button = findChild(alert, "okButton");
            const label = findChild(alert, "okLabel");
            compare(button.height, label.implicitHeight + 14);
            compare(label.y, 7);
            compare(findChild(alert, "title").mapToItem(card, 0, 0).y, 16);
            compare(card.height - button.mapToItem(card, 0, button.height).y, 16);
            compare(card.x, 16);
        }

        function test_texts_data() {
            return [
                { tag: "keys from the table", item: { title: "error", message: "generic_error_message" },
                  title: "Error", message: "Something went wrong. Please try again in a moment." },
                { tag: "a key without entry shows itself", item: { title: "error", message: "Face not clear enough" },
                  title: "Error", message: "Face not clear enough" },
                { tag: "interpolated key", item: { title: "error", message: "Error saving image: %@",
                                                  messageArguments: ["Disk full"] },
                  title: "Error", message: "The picture could not be saved: Disk full" }
            ];
        }

        function test_texts(data) {
            const alert = makeAlert({ alertItem: data.item });
            compare(findChild(alert, "title").text, data.title);
            compare(findChild(alert, "message").text, data.message);
        }

        function test_longTextsWrapAndTheCardStaysCentred() {
            const longText = "A long message ".repeat(30);
            const alert = makeAlert({ alertItem: { title: "error", message: longText } });
            const card = findChild(alert, "card");
            const message = findChild(alert, "message");
            verify(message.lineCount > 3);
            compare(message.horizontalAlignment, Text.AlignHCenter);
            compare(card.y + card.height / 2, screen.height / 2);
        }
    }
}
