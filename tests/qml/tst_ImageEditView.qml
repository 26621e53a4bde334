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

        name: "ImageEditView"
        when: windowShown

        function init() {
            Device.idiom = Device.Phone;
            harness = createTemporaryObject(harnessComponent, window);
            screen = createTemporaryObject(screenComponent, window, { view: harness.view });
            verify(screen);
            waitForRendering(screen);
        }

        // The screen goes before the state it draws, which the harness deletes.
        function cleanup() {
            if (screen)
                screen.destroy();
            screen = null;
            harness = null;
        }

        function child(name) {
            return findChild(screen, name);
        }

        function layerNamed(name) {
            const loader = child(name);
            verify(loader, name);
            return loader;
        }

        // Runs a generation with the first style to a shown result.
        function produceResult() {
            harness.generateWithStyle(0);
            tryCompare(harness, "statusRequestCount", 1);
            harness.completeJob();
            tryVerify(() => harness.view.hasGeneratedImage);
            tryCompare(harness.view, "isLoading", false);
            waitForRendering(screen);
        }

        function isShown(item) {
            return item.visible;
        }

        function test_freshScreenShowsThePhotoOnly() {
            verify(!isShown(child("saveButton")));
            verify(!isShown(child("feedbackRow")));
            compare(child("picture").picture, harness.view.selectedImage);
            for (const name of ["alertLayer", "ratingLayer", "creationIssueLayer", "toastLayer", "loadingLayer", "promptLayer"])
                verify(!layerNamed(name).active, name);
            // A tap on the picture before any result changes nothing.
            mouseClick(child("picture"), 50, 50);
            verify(harness.view.showOriginalImage);
            compare(child("picture").picture, harness.view.selectedImage);
        }

        function test_visibilityTable_data() {
            return [
                { tag: "result shown", showOriginal: false, dislike: false, picture: "generated", feedback: true },
                { tag: "photo shown again", showOriginal: true, dislike: false, picture: "selected", feedback: true },
                { tag: "after thumbs down", showOriginal: false, dislike: true, picture: "generated", feedback: false },
            ];
        }

        function test_visibilityTable(data) {
            produceResult();
            if (data.showOriginal)
                mouseClick(child("picture"), 50, 50);
            if (data.dislike) {
                mouseClick(child("thumbsDownButton"));
                harness.view.dismissAlert();
            }
            waitForRendering(screen);
            compare(harness.view.showOriginalImage, data.showOriginal);
            const expected = data.picture === "generated" ? harness.view.generatedImage : harness.view.selectedImage;
            compare(child("picture").picture, expected);
            verify(isShown(child("saveButton")));
            compare(isShown(child("feedbackRow")), data.feedback);
        }

        function test_thumbsUpHidesTheRowAndShowsTheToast() {
            produceResult();
            const stripY = child("filterView").mapToItem(screen, 0, 0).y;
            mouseClick(child("thumbsUpButton"));
            verify(!isShown(child("feedbackRow")));
            verify(layerNamed("toastLayer").active);
            // The strip stays at the bottom; the picture area takes the freed height.
            waitForRendering(screen);
            compare(child("filterView").mapToItem(screen, 0, 0).y, stripY);
        }

        // The opacity the item is drawn with: its own times that of everything above it.
        function drawnOpacity(item) {
            let opacity = 1;
            for (let it = item; it && it !== screen; it = it.parent)
                opacity *= it.visible ? it.opacity : 0;
            return opacity;
        }

        // The toast comes at once and, when its flag goes false, fades out as a whole with
        // the default animation before it is taken down.
        function test_theToastFadesOutWhenItsFlagGoesFalse() {
            failOnWarning(/Binding loop detected/);
            produceResult();
            mouseClick(child("thumbsUpButton"));
            const layer = layerNamed("toastLayer");
            verify(layer.active);
            const card = layer.item.card;
            waitForRendering(screen);
            compare(drawnOpacity(card), 1);
            const restingY = card.mapToItem(screen, 0, 0).y;

            harness.hideThumbsUpToast();
            const seen = [];
            for (let i = 0; i < 100 && layer.active; ++i) {
                seen.push({ opacity: drawnOpacity(card), y: card.mapToItem(screen, 0, 0).y });
                wait(10);
            }
            verify(!layer.active, "the toast is taken down after the fade");
            const fading = seen.filter(s => s.opacity > 0 && s.opacity < 1);
            verify(fading.length > 0, JSON.stringify(seen));
            // It fades where it stood.
            for (const s of seen)
                compare(s.y, restingY);
        }

        // The toast sits at the very bottom of the screen, across it less its margins.
        function test_theToastSitsAtTheBottom() {
            harness.raiseThumbsUpToast();
            const card = layerNamed("toastLayer").item.card;
            waitForRendering(screen);
            compare(card.mapToItem(screen, 0, card.height).y, screen.height);
            compare(card.mapToItem(screen, 0, 0).x, 16);
            compare(card.width, screen.width - 32);
        }

        // The feedback row draws its text and its two 16-point icons 20 points apart.
        function test_feedbackRowSpacing() {
            produceResult();
            const text = child("feedbackText");
            const down = findChild(child("thumbsDownButton"), "feedbackIcon");
            const up = findChild(child("thumbsUpButton"), "feedbackIcon");
            for (const icon of [down, up]) {
                compare(icon.width, 16);
                compare(icon.height, 16);
            }
            const textRight = text.mapToItem(screen, 0, 0).x + text.contentWidth;
            const downLeft = down.mapToItem(screen, 0, 0).x;
            const upLeft = up.mapToItem(screen, 0, 0).x;
            compare(downLeft - textRight, 20);
            compare(upLeft - (downLeft + 16), 20);
            fuzzyCompare(down.mapToItem(screen, 0, 8).y, text.mapToItem(screen, 0, text.height / 2).y, 0.5);
        }

        // Each thumb takes taps around its icon too, up to half the gap to its neighbour.
        function test_feedbackTapTargets_data() {
            return [
                { tag: "left of thumbs up", icon: "thumbsUpButton", dx: -8, dy: 8, liked: true },
                { tag: "right of thumbs down", icon: "thumbsDownButton", dx: 16 + 8, dy: 8, liked: false },
                { tag: "below thumbs up", icon: "thumbsUpButton", dx: 8, dy: 16 + 12, liked: true },
            ];
        }

        function test_feedbackTapTargets(data) {
            produceResult();
            const icon = findChild(child(data.icon), "feedbackIcon");
            const point = icon.mapToItem(screen, data.dx, data.dy);
            mouseClick(screen, point.x, point.y);
            verify(!harness.view.showsFeedbackRow);
            compare(harness.view.showThumbsUpToast, data.liked);
            compare(harness.view.showAlert, !data.liked);
        }

        // Only the drawn picture takes the tap: not the empty strip the fitted picture
        // leaves in its area.
        function test_onlyTheDrawnPictureTakesTheTap() {
            produceResult();
            const picture = child("picture");
            const drawn = picture.paintedRect();
            verify(drawn.height + 40 < picture.height, drawn + " in " + picture.height);
            mouseClick(picture, drawn.x + drawn.width / 2, drawn.y + drawn.height + 20);
            verify(!harness.view.showOriginalImage);
            mouseClick(picture, drawn.x + drawn.width / 2, drawn.y + drawn.height - 5);
            verify(harness.view.showOriginalImage);
        }

        function test_saveButtonSavesTheResult() {
            produceResult();
            mouseClick(child("picture"), 50, 50);
            mouseClick(child("saveButton"));
            tryCompare(harness, "savedPictureCount", 1);
        }

        function test_choosingAStyleStartsAGenerationWithLoadingOverlay() {
            const tiles = child("filterView").tiles;
            mouseClick(tiles.itemAt(1));
            compare(harness.uploadCount, 1);
            verify(layerNamed("loadingLayer").active);
            const overlay = layerNamed("loadingLayer").item;
            verify(findChild(overlay, "spinner").running);
            compare(findChild(overlay, "loadingTitle").text, qsTrId("transforming_your_body"));
            compare(findChild(overlay, "loadingDescription").text, qsTrId("transforming_your_body_description"));
            // The overlay covers the back button.
            mouseClick(child("backButton"));
            compare(harness.view.isLoading, true);
        }

        function test_choosingTheSelectedStyleAgainStartsNothing() {
            produceResult();
            compare(harness.uploadCount, 1);
            const tiles = child("filterView").tiles;
            mouseClick(tiles.itemAt(0));
            compare(harness.uploadCount, 1);
            verify(!layerNamed("loadingLayer").active);
            mouseClick(tiles.itemAt(2));
            compare(harness.uploadCount, 2);
            compare(harness.lastMode, harness.view.filterOptions()[2].mode);
        }

        function test_layersStackWithTheRatingCardOnTop() {
            harness.setRemoteFlag("show_creation_issue_view", true);
            harness.generateWithStyle(0);            // creation-issue card
            harness.setRemoteFlag("show_creation_issue_view", false);
            harness.generateWithStyle(1);            // loading overlay
            harness.failUpload();                    // general alert, loading ends
            tryCompare(harness.view, "showAlert", true);
            harness.view.selectFilter(harness.view.filterOptions()[2]);   // loading again
            harness.raiseThumbsUpToast();
            harness.raiseNotificationPopup();
            harness.raiseRatingCard();
            const fromTop = ["ratingLayer", "promptLayer", "loadingLayer", "toastLayer", "creationIssueLayer", "alertLayer", "mainColumn", "backdrop"];
            for (const name of fromTop)
                verify(child(name).visible, name);
            const order = fromTop.map(name => child(name));
            const stackIndex = item => item.z * 1000 + Array.prototype.indexOf.call(screen.children, item);
            for (let i = 0; i + 1 < order.length; ++i)
                verify(stackIndex(order[i]) > stackIndex(order[i + 1]), fromTop[i] + " above " + fromTop[i + 1]);
        }

        function test_dismissingTheTopAlertRevealsTheOther() {
            harness.generateWithStyle(0);
            harness.failUpload();
            tryCompare(harness.view, "showAlert", true);
            harness.raiseCreationIssue();
            const issueCard = layerNamed("creationIssueLayer").item;
            compare(findChild(issueCard, "title").text, qsTrId("creation_issue_alert_title"));
            compare(findChild(issueCard, "message").text, qsTrId("creation_issue_alert_description"));
            mouseClick(findChild(issueCard, "okButton"));
            verify(!layerNamed("creationIssueLayer").active);
            verify(layerNamed("alertLayer").active);
            compare(findChild(layerNamed("alertLayer").item, "title").text, qsTrId("error"));
        }

        function test_serviceErrorTextIsPlain() {
            harness.generateWithStyle(0);
            tryCompare(harness, "statusRequestCount", 1);
            harness.failJob("<b>Face</b> not found");
            tryCompare(harness.view, "showAlert", true);
            const message = findChild(layerNamed("alertLayer").item, "message");
            compare(message.text, "<b>Face</b> not found");
            compare(message.textFormat, Text.PlainText);
        }

        function test_backButtonAsksToClose() {
            const spy = createTemporaryObject(spyComponent, testCase, { target: harness.view, signalName: "dismissRequested" });
            mouseClick(child("backButton"));
            compare(spy.count, 1);
        }

        function test_foregroundHookCountsAppOpens() {
            const before = harness.integerDefault("appOpenCount");
            harness.enterForeground();
            compare(harness.integerDefault("appOpenCount"), before + 1);
        }

        function test_appearanceHookMayRaiseTheRatingCard() {
            harness.setRemoteFlag("should_show_app_rating_popup", true);
            harness.setIntegerDefault("appOpenCount", 1000000);
            verify(!harness.view.showingRatingView);
            screen.destroy();
            wait(0);
            harness.reset();
            screen = createTemporaryObject(screenComponent, window, { view: harness.view });
            verify(harness.view.showingRatingView);
            verify(child("ratingLayer").active);
            compare(harness.integerDefault("appOpenCount"), 0);
        }

        function test_aStyleListThatArrivesLaterShowsWhenTheRemoteValuesChange() {
            const tiles = child("filterView").tiles;
            const before = tiles.count;
            harness.setFilterNames(["Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta"]);
            verify(before !== 7);
            tryCompare(tiles, "count", 7);
            compare(tiles.itemAt(0).label, "Alpha");
        }

        // What the screen draws once a result is shown and a generation runs again: each
        // row an item and the drawn properties it must have.
        function test_look() {
            const rows = [
                { item: "backdrop", look: { "gradient.stops.0.color": "#FFE1CB", "gradient.stops.0.position": 0,
                                            "gradient.stops.1.color": "#E9E1F4", "gradient.stops.1.position": 1 } },
                { item: "backIcon", look: { name: "arrow.left", color: "#4A2A1B", width: 18, height: 18 } },
                { item: "saveIcon", look: { name: "square.and.arrow.down", color: "#4A2A1B", width: 18 } },
                { item: "picture", look: { cornerRadius: 12 } },
                { item: "feedbackText", look: { text: qsTrId("how_is_this"), color: "#5A5A5A", "font.pixelSize": 16,
                                                "font.weight": Font.Medium } },
                { item: "filterView", look: { height: 100 } },
                { item: "loadingBackground", look: { color: Qt.rgba(0, 0, 0, 0.5) } },
                { item: "loadingTitle", look: { color: "white", "font.pixelSize": 17, "font.weight": Font.DemiBold } },
                { item: "loadingDescription", look: { color: Qt.rgba(1, 1, 1, 0.8), "font.pixelSize": 15,
                                                      horizontalAlignment: Text.AlignHCenter } }
            ];
            produceResult();
            harness.generateWithStyle(1);
            waitForRendering(screen);
            let wrong = [];
            for (const row of rows) {
                const item = child(row.item) || findChild(layerNamed("loadingLayer").item, row.item);
                verify(item, row.item);
                wrong = wrong.concat(Look.mismatches(item, row.look).map(line => row.item + ": " + line));
            }
            verify(wrong.length === 0, wrong.join("; "));
        }

        // Top bar, picture, feedback row and strip where the layout puts them; the save
        // icon one point higher than the back arrow; the feedback row icons gray.
        function test_geometry() {
            produceResult();
            const at = item => item.mapToItem(screen, 0, 0);
            const back = child("backIcon");
            compare(at(back).x, 16);
            compare(at(back).y, 16);
            compare(at(child("saveIcon")).y, 16 - 1);
            compare(screen.width - (at(child("saveIcon")).x + 18), 16);
            const picture = child("picture");
            compare(at(picture).x, 16);
            compare(at(picture).y, at(child("topBar")).y + child("topBar").height + 16);
            compare(picture.width, screen.width - 32);
            const strip = child("filterView");
            compare(screen.height - (at(strip).y + strip.height), 16);
            const row = child("feedbackRow");
            const text = child("feedbackText");
            compare(at(strip).y - (at(text).y + text.height), 30);
            for (const name of ["thumbsDownButton", "thumbsUpButton"])
                verify(Qt.colorEqual(findChild(child(name), "feedbackIcon").color, "#8E8E93"), name);
            // The loading overlay's description is inset 30 more than its title.
            harness.generateWithStyle(1);
            const overlay = layerNamed("loadingLayer").item;
            const title = findChild(overlay, "loadingTitle");
            const description = findChild(overlay, "loadingDescription");
            compare(at(description).x - at(title).x, 30);
            compare(at(description).y - (at(title).y + title.height), 20);
        }

        function test_tabletPictureIsAtMost800High() {
            Device.idiom = Device.Pad;
            window.height = 1180;
            window.width = 820;
            waitForRendering(screen);
            verify(child("picture").height <= 800);
            Device.idiom = Device.Phone;
            window.height = 844;
            window.width = 390;
        }
    }

    Component {
        id: spyComponent

        SignalSpy {}
    }
}
