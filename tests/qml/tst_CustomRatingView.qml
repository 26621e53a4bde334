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
            tryCompare(harness, "reviewRequestCount", data.reviews);
            compare(harness.openedUrls, []);
        }

        function test_reviewNotDueOpensTheWriteReviewPage() {
            harness.markReviewRequestedForThisVersion();
            mouseClick(findChild(card(), "submitButton"));
            compare(harness.openedUrls, ["itms-apps://itunes.example.com/app/id1000000002?mt=8&action=write-review"]);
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
