import QtQuick
import QtTest
import Lumivex

Item {
    id: screen

    width: 390
    height: 844

    QtObject {
        id: presenter

        property bool showBottomSheet: true
    }

    Component {
        id: sheetComponent

        InfoSheetView {
            width: screen.width
            height: screen.height * 0.4
            y: screen.height * 0.6
            titleKey: "securing_data_title"
            subtitleKey: "securing_data_description"
            // The presenter's state closes the sheet when it asks.
            onDismissed: presenter.showBottomSheet = false
        }
    }

    TestCase {
        name: "InfoSheetView"
        when: windowShown

        function init() {
            presenter.showBottomSheet = true;
        }

        function makeSheet() {
            const sheet = createTemporaryObject(sheetComponent, screen);
            verify(sheet);
            return sheet;
        }

        // Presses in the card's middle, moves by (dx, dy) in steps, and returns the
        // offset seen just before release.
        function drag(sheet, dx, dy, release) {
            const card = sheet.card;
            const x = card.width / 2;
            const y = 20;
            mousePress(card, x, y);
            const steps = 8;
            for (let i = 1; i <= steps; ++i)
                mouseMove(card, x + dx * i / steps, y + dy * i / steps - sheet.dragOffset.height);
            const offset = sheet.dragOffset;
            if (release !== false)
                mouseRelease(card, x + dx, y + dy - sheet.dragOffset.height);
            return offset;
        }

        function restingY(sheet) {
            return sheet.card.mapToItem(screen, 0, 0).y - sheet.cardOffset;
        }

        function cardY(sheet) {
            return sheet.card.mapToItem(screen, 0, 0).y;
        }

        function test_releaseDistance_data() {
            return [
                { tag: "exactly 80 stays", dy: 80, closes: false, moved: true },
                { tag: "80.5 closes", dy: 80.5, closes: true, moved: true },
                { tag: "far down closes", dy: 200, closes: true, moved: true },
                { tag: "upward never closes", dy: -200, closes: false, moved: false },
                { tag: "sideways does not count", dx: 150, dy: 40, closes: false, moved: true }
            ];
        }

        // The drag's state is back to zero as the finger lifts; the card is still where the
        // finger left it and moves back from there.
        function test_releaseDistance(data) {
            const sheet = makeSheet();
            const rest = cardY(sheet);
            drag(sheet, data.dx || 0, data.dy);
            compare(presenter.showBottomSheet, !data.closes);
            compare(sheet.dragOffset, Qt.size(0, 0));
            compare(cardY(sheet) > rest + 10, data.moved);
            tryCompare(sheet, "cardOffset", 0, 3000);
            compare(cardY(sheet), rest);
        }

        // Released after a short drag, the card is not at rest at once: it moves back with
        // the spring, critically damped (always towards its place, never past it), and
        // takes its time to settle there.
        function test_aCardThatStaysMovesBackWithTheSpring() {
            const sheet = makeSheet();
            const rest = cardY(sheet);
            // A number: the offset itself reads the drag's state, which the release clears.
            const moved = drag(sheet, 0, 60, false).height;
            verify(moved > 50);
            mouseRelease(sheet.card, sheet.card.width / 2, 80 - moved);
            const released = Date.now();
            verify(presenter.showBottomSheet);
            compare(sheet.dragOffset.height, 0);
            fuzzyCompare(cardY(sheet), rest + moved, 0.5);
            let last = cardY(sheet);
            let settled = 0;
            while (Date.now() - released < 5000) {
                wait(10);
                const y = cardY(sheet);
                verify(y <= last, "moved down again: " + y + " after " + last);
                verify(y >= rest, "moved past its place: " + y + " above " + rest);
                last = y;
                if (y === rest) {
                    settled = Date.now() - released;
                    break;
                }
            }
            verify(settled >= 400, "back at rest after " + settled + " ms");
            compare(sheet.cardOffset, 0);
        }

        function test_trackerRules() {
            const sheet = makeSheet();
            sheet.trackDrag(Qt.size(5, 30));
            compare(sheet.dragOffset, Qt.size(5, 30));
            // Back above the start: the last downward offset stays.
            sheet.trackDrag(Qt.size(0, -12));
            compare(sheet.dragOffset, Qt.size(5, 30));
            sheet.trackDrag(Qt.size(0, 0));
            compare(sheet.dragOffset, Qt.size(5, 30));
            sheet.endDrag(Qt.size(0, 80));
            compare(presenter.showBottomSheet, true);
            sheet.endDrag(Qt.size(300, 80.5));
            compare(presenter.showBottomSheet, false);
        }

        function test_cardFollowsDownwardDragVerticallyOnly() {
            const sheet = makeSheet();
            const restingY = sheet.card.mapToItem(screen, 0, 0).y;
            const restingX = sheet.card.mapToItem(screen, 0, 0).x;
            const offset = drag(sheet, 60, 50, false);
            verify(offset.height > 40);
            const moved = sheet.card.mapToItem(screen, 0, 0);
            compare(moved.x, restingX);
            fuzzyCompare(moved.y, restingY + offset.height, 0.5);
            mouseRelease(sheet.card, sheet.card.width / 2 + 60, 70 - offset.height);
            tryCompare(sheet, "cardOffset", 0, 3000);
            compare(sheet.card.mapToItem(screen, 0, 0).y, restingY);
        }

        function test_upwardDragNeverLiftsTheCard() {
            const sheet = makeSheet();
            const restingY = sheet.card.mapToItem(screen, 0, 0).y;
            drag(sheet, 0, -120, false);
            compare(sheet.dragOffset.height, 0);
            compare(sheet.card.mapToItem(screen, 0, 0).y, restingY);
            mouseRelease(sheet.card, sheet.card.width / 2, -100);
            compare(presenter.showBottomSheet, true);
        }

        function test_downThenAboveTheStartKeepsTheLastDownwardOffset() {
            const sheet = makeSheet();
            const card = sheet.card;
            const x = card.width / 2;
            const origin = card.mapToItem(screen, x, 20);
            mousePress(screen, origin.x, origin.y);
            mouseMove(screen, origin.x, origin.y + 20);
            mouseMove(screen, origin.x, origin.y + 40);
            compare(sheet.dragOffset.height, 40);
            mouseMove(screen, origin.x, origin.y - 30);
            compare(sheet.dragOffset.height, 40);
            mouseRelease(screen, origin.x, origin.y - 30);
            compare(sheet.dragOffset.height, 0);
            compare(presenter.showBottomSheet, true);
        }

        function test_shortMovementIsATap() {
            const sheet = makeSheet();
            const card = sheet.card;
            // 9 points on the card's text: no drag, no close.
            mousePress(card, 100, 20);
            mouseMove(card, 100, 29);
            compare(sheet.dragOffset.height, 0);
            mouseRelease(card, 100, 29);
            compare(presenter.showBottomSheet, true);
            // A short movement on the button's area is a tap that closes.
            const area = sheet.tapArea;
            mousePress(area, area.width / 2, area.height / 2);
            mouseMove(area, area.width / 2, area.height / 2 + 6);
            mouseRelease(area, area.width / 2, area.height / 2 + 6);
            compare(presenter.showBottomSheet, false);
        }

        function test_tapAnywhereOnTheTapAreaCloses_data() {
            return [
                { tag: "centre", fx: 0.5, fy: 0.5 },
                { tag: "top-left corner", fx: 0.02, fy: 0.02 },
                { tag: "bottom-right corner", fx: 0.98, fy: 0.98 }
            ];
        }

        function test_tapAnywhereOnTheTapAreaCloses(data) {
            const sheet = makeSheet();
            const area = sheet.tapArea;
            compare(area.height, 44);
            verify(area.width >= 100 && area.width <= 200);
            mouseClick(area, area.width * data.fx, area.height * data.fy);
            compare(presenter.showBottomSheet, false);
        }

        // The rows stand in a stack padded by 16 points at the sides, and each text is
        // padded by 16 again: texts begin 32 points in from the card's edges. The button
        // and its tap area are 100 to 200 points wide, centred between the row's spacers.
        function test_insets_data() {
            return [
                { tag: "phone", width: 390 },
                { tag: "narrow", width: 300 },
                { tag: "tablet", width: 820 }
            ];
        }

        function test_insets(data) {
            const sheet = makeSheet();
            sheet.width = data.width;
            const card = sheet.card;
            compare(card.width, data.width);
            for (const name of ["title", "subtitle"]) {
                const text = findChild(card, name);
                compare(text.mapToItem(card, text.leftPadding, 0).x, 32, name);
                compare(text.width - text.leftPadding - text.rightPadding, card.width - 64, name);
            }
            const area = sheet.tapArea;
            const button = findChild(card, "okButton");
            verify(area.width >= 100 && area.width <= 200, "tap area " + area.width + " wide");
            compare(button.width, area.width);
            compare(area.height, 44);
            verify(button.height >= 40 && button.height <= 44, "button " + button.height + " high");
            fuzzyCompare(button.mapToItem(card, button.width / 2, 0).x, card.width / 2, 1);
            fuzzyCompare(sheet.tapArea.mapToItem(card, sheet.tapArea.width / 2, 0).x, card.width / 2, 1);
        }

        // Escape closes the sheet as its button does.
        function test_escapeCloses() {
            const sheet = makeSheet();
            const spy = createTemporaryObject(spyComponent, screen, { target: sheet });
            keyClick(Qt.Key_Escape);
            compare(spy.count, 1);
            compare(presenter.showBottomSheet, false);
        }

        function test_everyDismissalAsks() {
            const sheet = makeSheet();
            const spy = createTemporaryObject(spyComponent, screen, { target: sheet });
            sheet.dismiss();
            sheet.dismiss();
            compare(spy.count, 2);
        }
    }

    Component {
        id: spyComponent

        SignalSpy {
            signalName: "dismissed"
        }
    }
}
