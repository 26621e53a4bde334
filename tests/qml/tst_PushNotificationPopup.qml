import QtQuick
import QtTest
import Lumivex
import LumivexTest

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
