import QtQuick
import QtTest
import Lumivex

Item {
    id: screen

    width: 390
    height: 844

    QtObject {
        id: presenter

        property bool showThumbsUpToast: true
    }

    Component {
        id: toastComponent

        ToastView {
            anchors.fill: parent
            isVisible: presenter.showThumbsUpToast
            message: "thumbs_up_message"
            // The presenter's state hides the toast when it asks.
            onDismissed: presenter.showThumbsUpToast = false
        }
    }

    Component {
        id: spyComponent

        SignalSpy {
            signalName: "dismissed"
        }
    }

    TestCase {
        name: "ToastView"
        when: windowShown

        function init() {
            presenter.showThumbsUpToast = true;
        }

        function test_showsAtOnceAndSlidesAwayWhenHidden() {
            const toast = createTemporaryObject(toastComponent, screen);
            verify(toast.card.visible);
            verify(toast.shown);
            compare(toast.card.y + toast.card.height, screen.height);
            presenter.showThumbsUpToast = false;
            // On its way to the top edge, then gone.
            verify(toast.shown);
            tryCompare(toast.card, "visible", false, 5000);
            verify(!toast.shown);
            compare(toast.card.mapToItem(toast, 0, 0).y, -toast.card.height);
        }

        // 4 seconds after it comes on screen the toast asks to be hidden, once, and its
        // presenter's flag goes false; built hidden, it asks all the same.
        function test_hidesItselfFourSecondsAfterItComes_data() {
            return [
                { tag: "shown", shown: true },
                { tag: "built hidden", shown: false }
            ];
        }

        function test_hidesItselfFourSecondsAfterItComes(data) {
            presenter.showThumbsUpToast = data.shown;
            const toast = createTemporaryObject(toastComponent, screen);
            const came = Date.now();
            const spy = createTemporaryObject(spyComponent, screen, { target: toast });
            spy.wait(10000);
            const asked = Date.now() - came;
            verify(asked >= 3900, "asked after " + asked + " ms");
            compare(presenter.showThumbsUpToast, false);
            tryCompare(toast.card, "visible", false, 5000);
            // Once only: nothing more comes within another delay.
            wait(toast.hideDelay + 500);
            compare(spy.count, 1);
        }

        function test_builtHiddenDrawsNothing() {
            presenter.showThumbsUpToast = false;
            const toast = createTemporaryObject(toastComponent, screen);
            compare(toast.card.visible, false);
            verify(!toast.shown);
        }

        function test_layout_data() {
            const longText = "A much longer message that needs several lines ".repeat(4);
            return [
                { tag: "short message", message: "thumbs_up_message", text: "Glad you like it! Thanks for your feedback." },
                { tag: "key without entry", message: "no_such_key", text: "no_such_key" },
                { tag: "long message wraps", message: longText, text: longText }
            ];
        }

        function test_layout(data) {
            const toast = createTemporaryObject(toastComponent, screen, { message: data.message });
            const card = toast.card;
            const badge = findChild(toast, "badge");
            const text = findChild(toast, "message");
            compare(card.width, screen.width - 32);
            compare(badge.width, 32);
            compare(badge.height, 32);
            fuzzyCompare(badge.mapToItem(card, 0, 0).y + 16, card.height / 2, 1);
            compare(text.text, data.text);
            verify(card.height >= text.height + 18, card.height + " " + text.height + " " + text.lineCount);
        }
    }
}
