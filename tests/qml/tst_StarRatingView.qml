import QtQuick
import QtTest
import Lumivex

Item {
    id: window

    width: 390
    height: 200

    QtObject {
        id: owner

        property real rating: 5
    }

    Component {
        id: starsComponent

        // As the rating card uses it: bound to the owner's rating, which it writes back
        // when the finger is lifted.
        StarRatingView {
            rating: owner.rating
            onDidFinishTouching: finished => owner.rating = finished
        }
    }

    TestCase {
        name: "StarRatingView"
        when: windowShown

        function init() {
            owner.rating = 5;
        }

        function makeStars() {
            const stars = createTemporaryObject(starsComponent, window);
            verify(stars);
            return stars;
        }

        function filledCount(stars) {
            let count = 0;
            for (let i = 0; i < stars.totalStars; ++i)
                count += findChild(stars, "star" + i).filled ? 1 : 0;
            return count;
        }

        // The centre of the star numbered `n` (1 to 5).
        function starX(stars, n) {
            return (n - 1) * (stars.starSize + stars.starMargin) + stars.starSize / 2;
        }

        function test_fiveThirtyPointStars() {
            const stars = makeStars();
            compare(stars.totalStars, 5);
            compare(stars.starSize, 30);
            compare(findChild(stars, "star0").width, 30);
            compare(filledCount(stars), 5);
        }

        function test_shownStarsFollowTheFingerButRatingWaitsForLift() {
            const stars = makeStars();
            const y = stars.height / 2;
            mousePress(stars, starX(stars, 4), y);
            compare(filledCount(stars), 4);
            mouseMove(stars, starX(stars, 2), y);
            compare(filledCount(stars), 2);
            compare(owner.rating, 5);
            mouseRelease(stars, starX(stars, 2), y);
            compare(owner.rating, 2);
            compare(filledCount(stars), 2);
        }

        function test_wholeStarsOnly_data() {
            return [
                { tag: "left edge of a star", x: 35, rating: 2 },
                { tag: "in the gap after star 1", x: 32, rating: 1 },
                { tag: "before the first star", x: -20, rating: 1 },
                { tag: "past the last star", x: 500, rating: 5 }
            ];
        }

        function test_wholeStarsOnly(data) {
            const stars = makeStars();
            mousePress(stars, 10, stars.height / 2);
            mouseMove(stars, data.x, stars.height / 2);
            mouseRelease(stars, data.x, stars.height / 2);
            compare(owner.rating, data.rating);
            verify(Number.isInteger(owner.rating));
        }

        function test_ratingWrittenElsewhereShows() {
            const stars = makeStars();
            owner.rating = 3;
            compare(filledCount(stars), 3);
        }
    }
}
