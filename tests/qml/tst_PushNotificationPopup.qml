import QtQuick
import QtTest
import Lumivex
import LumivexTest
import "look.js" as Look

Item {
    id: window

    width: 390
    height: 844

    Component {
        id: harnessComponent

        ImageEditHarness {}
    }

    Component {
        id: screenComponent

        ImageEditView {
            anchors.fill: parent
        }
    }

    TestCase {
        property var harness: null
        property var screen: null

        name: "PushNotificationPopup"
        when: windowShown

        // The screen goes before the state it draws, which the harness deletes.
        function cleanup() {
            if (screen)
                screen.destroy();
            screen = null;
            harness = null;
        }

        function init() {
            harness = createTemporaryObject(harnessComponent, window);
            screen = createTemporaryObject(screenComponent, window, { view: harness.view });
            harness.clearEvents();
            harness.raiseNotificationPopup();
            waitForRendering(screen);
        }

        function prompt() {
            return findChild(screen, "promptLayer").item;
        }

        function test_enableOpensTheSettingsPageLogsAndCloses() {
            mouseClick(findChild(prompt(), "enableButton"));
            compare(harness.openedSettings.length, 1);
            compare(harness.eventNames, ["notification_popup_enable_click"]);
            verify(!harness.view.shouldShowEnableNotificationPopup);
            verify(!findChild(screen, "promptLayer").active);
        }

        function test_cancelLogsAndCloses() {
            mouseClick(findChild(prompt(), "cancelButton"));
            compare(harness.openedSettings, []);
            compare(harness.eventNames, ["notification_popup_cancel_click"]);
            verify(!harness.view.shouldShowEnableNotificationPopup);
        }

        function test_withoutASettingsPageThePromptStays() {
            harness.setSettingsPageAvailable(false);
            mouseClick(findChild(prompt(), "enableButton"));
            compare(harness.eventNames, []);
            verify(harness.view.shouldShowEnableNotificationPopup);
        }

        function test_tapsBesideTheButtonsDoNothing() {
            mouseClick(screen, 5, 5);
            const card = prompt().card;
            mouseClick(card, card.width / 2, 5);
            verify(harness.view.shouldShowEnableNotificationPopup);
            compare(harness.eventNames, []);
            // Nothing under the backdrop is reached either.
            compare(harness.uploadCount, 0);
        }

        function test_look_data() {
            return [
                { tag: "backdrop", item: "backdrop", look: { color: Qt.rgba(0, 0, 0, 0.6) } },
                { tag: "card", item: "card", look: { color: "white", radius: 20 } },
                { tag: "title", item: "title", look: { color: "black", "font.pixelSize": 19, "font.weight": Font.Bold,
                                                       text: qsTrId("enable_push_notification_popup_title") } },
                { tag: "description", item: "description",
                  look: { color: "#555555", "font.pixelSize": 14, "font.weight": Font.Normal,
                          horizontalAlignment: Text.AlignHCenter,
                          text: qsTrId("enable_push_notification_popup_description") } },
                { tag: "enable button", item: "enableButton",
                  look: { "background.color": "#715AFF", "background.radius": 15, height: 36,
                          text: qsTrId("enable_push_notification_popup_action") } },
                { tag: "cancel button", item: "cancelButton", look: { color: "#715AFF", "font.pixelSize": 15,
                                                                      text: qsTrId("cancel") } }
            ];
        }

        function test_look(data) {
            const item = findChild(prompt(), data.item);
            verify(item, data.item);
            const wrong = Look.mismatches(item, data.look);
            verify(wrong.length === 0, wrong.join("; "));
        }

        // The card keeps the default padding around its rows; the enable button 8 more
        // on each side; the rows are 20 apart.
        function test_geometry() {
            const card = prompt().card;
            const enable = findChild(prompt(), "enableButton");
            const left = enable.mapToItem(card, 0, 0).x;
            compare(left, 16 + 8);
            compare(card.width - (left + enable.width), 16 + 8);
            const title = findChild(prompt(), "title");
            compare(title.mapToItem(card, 0, 0).y, 16);
            const description = findChild(prompt(), "description");
            compare(description.mapToItem(card, 0, 0).y - (title.mapToItem(card, 0, 0).y + title.height), 12);
            compare(enable.mapToItem(card, 0, 0).y - description.mapToItem(card, 0, description.height).y, 20);
            const cancel = findChild(prompt(), "cancelButton");
            compare(cancel.mapToItem(card, 0, 0).y - enable.mapToItem(card, 0, enable.height).y, 20);
            compare(card.height - cancel.mapToItem(card, 0, cancel.height).y, 16);
        }

        function test_cardIsAtMost320Wide_data() {
            return [
                { tag: "wide window", width: 820, cardWidth: 320 },
                { tag: "narrow window", width: 300, cardWidth: 300 }
            ];
        }

        function test_cardIsAtMost320Wide(data) {
            window.width = data.width;
            compare(prompt().card.width, data.cardWidth);
            window.width = 390;
        }
    }
}
