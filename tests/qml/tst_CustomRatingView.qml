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
        id: testCase

        property var harness: null
        property var screen: null

        name: "CustomRatingView"
        when: windowShown

        // The screen goes before the state it draws, which the harness deletes.
        function cleanup() {
            if (screen)
                screen.destroy();
            screen = null;
            harness = null;
        }

        function init() {
            Device.idiom = Device.Phone;
            harness = createTemporaryObject(harnessComponent, window);
            screen = createTemporaryObject(screenComponent, window, { view: harness.view });
            harness.clearEvents();
            harness.raiseRatingCard();
            waitForRendering(screen);
        }

        function card() {
            const loader = findChild(screen, "ratingLayer");
            return loader.item;
        }

        function tapStar(n) {
            const stars = findChild(card(), "stars");
            const x = (n - 1) * (stars.starSize + stars.starMargin) + stars.starSize / 2;
            mouseClick(stars, x, stars.height / 2);
        }

        function test_opensWithFiveStars() {
            compare(card().view.rating, 5);
            const stars = findChild(card(), "stars");
            compare(stars.shownRating, 5);
        }

        function test_submit_data() {
            return [
                { tag: "five stars", stars: 5, closes: true, reviews: 1 },
                { tag: "two stars", stars: 2, closes: true, reviews: 1 },
                { tag: "one star", stars: 1, closes: false, reviews: 0 }
            ];
        }

        function test_submit(data) {
            if (data.stars !== 5)
                tapStar(data.stars);
            mouseClick(findChild(card(), "submitButton"));
            compare(harness.eventNames, ["app_rating_submit", "app_rating_" + data.stars]);
            verify(harness.boolDefault("submitTappedBefore"));
            compare(harness.view.showingRatingView, !data.closes);
            // The request is posted to the main queue: wait for it, then long enough for one
            // that should not come.
            tryCompare(harness, "reviewRequestCount", data.reviews);
            wait(100);
            compare(harness.reviewRequestCount, data.reviews);
            compare(harness.openedUrls, []);
        }

        function test_reviewNotDueOpensTheWriteReviewPage() {
            harness.markReviewRequestedForThisVersion();
            mouseClick(findChild(card(), "submitButton"));
            compare(harness.openedUrls, ["itms-apps://itunes.example.com/app/id1000000002?mt=8&action=write-review"]);
            wait(100);
            compare(harness.reviewRequestCount, 0);
            verify(!harness.view.showingRatingView);
        }

        function test_oneStarThenNotNow() {
            tapStar(1);
            mouseClick(findChild(card(), "submitButton"));
            verify(harness.view.showingRatingView);
            compare(harness.integerDefault("notNowTapCount"), 0);
            mouseClick(findChild(card(), "notNowButton"));
            compare(harness.integerDefault("notNowTapCount"), 1);
            compare(harness.eventNames, ["app_rating_submit", "app_rating_1", "app_rating_not_now"]);
            verify(!harness.view.showingRatingView);
        }

        function test_backdropTapDoesNothing() {
            mouseClick(screen, 5, 5);
            verify(harness.view.showingRatingView);
            compare(harness.eventNames, []);
        }

        function test_width_data() {
            return [
                { tag: "phone", idiom: Device.Phone, width: 390, cardWidth: 390 - 48 },
                { tag: "tablet", idiom: Device.Pad, width: 820, cardWidth: 400 - 48 }
            ];
        }

        function test_width(data) {
            Device.idiom = data.idiom;
            window.width = data.width;
            compare(card().card.width, data.cardWidth);
            Device.idiom = Device.Phone;
            window.width = 390;
        }

        function test_look_data() {
            return [
                { tag: "backdrop", item: "backdrop", look: { color: Qt.rgba(0, 0, 0, 0.6) } },
                { tag: "card", item: "card", look: { color: "white", radius: 15 } },
                { tag: "title", item: "title", look: { color: "black", "font.pixelSize": 19, "font.weight": Font.Bold,
                                                       text: qsTrId("custom_rating_view_title") } },
                { tag: "description", item: "description",
                  look: { color: "black", "font.pixelSize": 14, "font.weight": Font.Normal,
                          horizontalAlignment: Text.AlignHCenter, text: qsTrId("custom_rating_view_description") } },
                { tag: "stars", item: "stars", look: { totalStars: 5, starSize: 30, updateOnTouch: true } },
                { tag: "not now", item: "notNowButton", look: { width: 136, height: 40, radius: 10, color: "white",
                                                                "border.color": "#715AFF", "border.width": 1 } },
                { tag: "not now label", item: "notNowLabel",
                  look: { color: "#715AFF", "font.pixelSize": 16, "font.weight": Font.Bold,
                          text: qsTrId("custom_rating_view_not_now") } },
                { tag: "submit", item: "submitButton", look: { width: 136, height: 40, radius: 10, color: "#715AFF" } },
                { tag: "submit label", item: "submitLabel",
                  look: { color: "white", "font.pixelSize": 16, "font.weight": Font.Bold,
                          text: qsTrId("custom_rating_view_submit") } }
            ];
        }

        function test_look(data) {
            const item = findChild(card(), data.item);
            verify(item, data.item);
            const wrong = Look.mismatches(item, data.look);
            verify(wrong.length === 0, wrong.join("; "));
        }

        // The column: rows 20 apart, the stars pulled 10 up towards the text, the buttons
        // 10 apart, the default padding above and below; the card 24 from the screen's sides.
        function test_geometry() {
            const c = card().card;
            const at = name => findChild(card(), name).mapToItem(c, 0, 0);
            const title = findChild(card(), "title");
            const description = findChild(card(), "description");
            const stars = findChild(card(), "stars");
            const notNow = findChild(card(), "notNowButton");
            compare(at("title").y, 16);
            compare(at("description").y - (at("title").y + title.height), 20);
            const starsFrameTop = at("description").y + description.height + 20 - 10;
            compare(at("stars").y + stars.height / 2, starsFrameTop + 20);
            compare(at("submitButton").x - (at("notNowButton").x + notNow.width), 10);
            compare(c.height - (at("notNowButton").y + notNow.height), 16);
            compare(c.mapToItem(screen, 0, 0).x, 24);
            fuzzyCompare(at("stars").x + stars.width / 2, c.width / 2, 0.5);
        }

        function test_newShowingStartsAgainAtFiveStars() {
            tapStar(1);
            mouseClick(findChild(card(), "submitButton"));
            mouseClick(findChild(card(), "notNowButton"));
            harness.raiseRatingCard();
            compare(card().view.rating, 5);
            verify(card().view.submitTappedBefore);
        }
    }
}
