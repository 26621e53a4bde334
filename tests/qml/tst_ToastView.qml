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
            flagOwner: presenter
            flagName: "showThumbsUpToast"
            message: "thumbs_up_message"
            hideDelay: 0.2
        }
    }

    Component {
        id: defaultToastComponent

        ToastView {
            anchors.fill: parent
            flagOwner: presenter
            flagName: "showThumbsUpToast"
            message: "thumbs_up_message"
        }
    }

    TestCase {
        name: "ToastView"
        when: windowShown

        function init() {
            presenter.showThumbsUpToast = true;
        }

        function test_hidesItselfAfterTheDelay() {
            const toast = createTemporaryObject(toastComponent, screen);
            verify(toast.card.visible);
            compare(toast.card.y + toast.card.height, screen.height);
            tryCompare(presenter, "showThumbsUpToast", false, 5000);
            tryCompare(toast.card, "visible", false, 5000);
        }

        function test_theDelayIsFourSecondsByDefault() {
            const toast = createTemporaryObject(defaultToastComponent, screen);
            compare(toast.hideDelay, 4.0);
        }

        function test_anEarlierHideEndsANewToastEarly() {
            const first = createTemporaryObject(toastComponent, screen, { hideDelay: 0.3 });
            first.destroy();
            wait(0);
            presenter.showThumbsUpToast = true;
            createTemporaryObject(toastComponent, screen, { hideDelay: 60 });
            tryCompare(presenter, "showThumbsUpToast", false, 5000);
        }

        function test_builtHiddenDrawsNothingAndStillHides() {
            presenter.showThumbsUpToast = false;
            const toast = createTemporaryObject(toastComponent, screen);
            compare(toast.card.visible, false);
            // The hide writes false again without harm; a true written meanwhile is cleared.
            presenter.showThumbsUpToast = true;
            tryCompare(presenter, "showThumbsUpToast", false, 5000);
        }

        function test_layout_data() {
            return [
                { tag: "short message", message: "thumbs_up_message" },
                { tag: "key without entry", message: "no_such_key" },
                { tag: "long message wraps", message: "A much longer message that needs several lines ".repeat(4) }
            ];
        }

        function test_layout(data) {
            const toast = createTemporaryObject(toastComponent, screen, { message: data.message, hideDelay: 60 });
            const card = toast.card;
            const badge = findChild(toast, "badge");
            const text = findChild(toast, "message");
            compare(card.width, screen.width - 32);
            compare(badge.width, 32);
            compare(badge.height, 32);
            fuzzyCompare(badge.mapToItem(card, 0, 0).y + 16, card.height / 2, 1);
            if (data.message === "thumbs_up_message")
                compare(text.text, "Glad you like it! Thanks for your feedback.");
            if (data.message === "no_such_key")
                compare(text.text, "no_such_key");
            verify(card.height >= text.height + 18, card.height + " " + text.height + " " + text.lineCount);
        }
    }
}
