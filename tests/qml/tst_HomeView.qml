import QtQuick
import QtTest
import Lumivex
import "look.js" as Look

Item {
    id: screen

    width: 390
    height: 844

    Component {
        id: homeComponent

        HomeView {
            width: screen.width
            height: screen.height
            view: HomeViewState {}
        }
    }

    TestCase {
        id: testCase

        name: "HomeView"
        when: windowShown

        function makeHome() {
            Device.screenHeight = 844;
            const home = createTemporaryObject(homeComponent, screen);
            verify(home);
            return home;
        }

        // The topmost of the home screen's layers at a point of it.
        function topLayerAt(home, x, y) {
            return home.childAt(x, y);
        }

        // What the home screen draws: each row an item and the drawn properties it must have.
        function test_look() {
            const rows = [
                { item: "backdrop", look: { "gradient.stops.0.color": "#FFE1CB", "gradient.stops.0.position": 0,
                                            "gradient.stops.1.color": "#E9E1F4", "gradient.stops.1.position": 1 } },
                { item: "homeIcon", look: { height: 230, opacity: 0.9, fillMode: Image.PreserveAspectFit } },
                { item: "title", look: { text: qsTrId("home_title"), color: "#4A2A1B", "font.pixelSize": 28,
                                         "font.weight": Font.Bold, "font.family": "Quicksand",
                                         horizontalAlignment: Text.AlignHCenter, leftPadding: 20, rightPadding: 20 } },
                { item: "uploadIcon", look: { name: "sparkles", color: "white" } },
                { item: "uploadLabel", look: { text: qsTrId("upload_image"), color: "white", "font.pixelSize": 18,
                                               "font.weight": Font.DemiBold, "font.family": "Quicksand" } },
                { item: "uploadBackground", look: { radius: 30, "gradient.orientation": Gradient.Horizontal,
                                                    "gradient.stops.0.color": "#FFB266",
                                                    "gradient.stops.1.color": "#D97BFF" } },
                { item: "uploadShadow", look: { blurRadius: 5, color: Qt.rgba(0, 0, 0, 0.15) } },
                { item: "dataSafetyIcon", look: { name: "lock.fill", color: "#5A5A5A" } },
                { item: "dataSafetyLabel", look: { text: qsTrId("data_safety_button_title"), color: "#5A5A5A",
                                                   "font.pixelSize": 13, "font.weight": Font.Medium,
                                                   "font.family": "Quicksand", maximumLineCount: 1 } }
            ];
            const home = makeHome();
            waitForRendering(home);
            let wrong = [];
            for (const row of rows) {
                const item = findChild(home, row.item);
                verify(item, row.item);
                wrong = wrong.concat(Look.mismatches(item, row.look).map(line => row.item + ": " + line));
            }
            verify(wrong.length === 0, wrong.join("; "));
        }

        // The column: the icon 80 from the top, its rows 30 apart, the upload button 38 in
        // from each side with its shadow 3 down, the data-safety button 12 above the bottom.
        function test_geometry() {
            const home = makeHome();
            waitForRendering(home);
            const at = name => findChild(home, name).mapToItem(home, 0, 0);
            const icon = findChild(home, "homeIcon");
            compare(at("homeIcon").y, 80);
            compare(at("title").y - (at("homeIcon").y + icon.height), 30);
            const upload = findChild(home, "uploadButton");
            compare(at("uploadButton").x, 38);
            compare(upload.width, home.width - 2 * 38);
            compare(at("dataSafetyButton").y - (at("uploadButton").y + upload.height), 30);
            const safety = findChild(home, "dataSafetyButton");
            compare(home.height - (at("dataSafetyButton").y + safety.height), 12);
            compare(findChild(home, "uploadShadow").mapToItem(upload, 0, 0).y, 3);
            const label = findChild(home, "uploadLabel");
            const symbol = findChild(home, "uploadIcon");
            compare(at("uploadLabel").x - (at("uploadIcon").x + symbol.width), 8);
            compare(upload.height, Math.max(label.height, symbol.height) + 2 * 16);
            compare(at("dataSafetyLabel").x - (at("dataSafetyIcon").x + findChild(home, "dataSafetyIcon").width), 6);
        }

        function test_lowResolutionCardLiesAboveTheOther() {
            const home = makeHome();
            home.view.showUnsupportedFormatAlert = true;
            home.view.showLowResolutionAlert = true;
            const lowResolution = findChild(home, "lowResolutionAlert");
            const unsupported = findChild(home, "unsupportedFormatAlert");
            compare(topLayerAt(home, home.width / 2, home.height / 2), lowResolution);
            compare(findChild(lowResolution.item, "title").text, qsTrId("low_resolution"));
            compare(findChild(lowResolution.item, "message").text, qsTrId("low_resolution_description"));

            mouseClick(findChild(lowResolution.item, "okButton"));
            verify(!home.view.showLowResolutionAlert);
            verify(home.view.showUnsupportedFormatAlert);
            compare(topLayerAt(home, home.width / 2, home.height / 2), unsupported);
            compare(findChild(unsupported.item, "title").text, qsTrId("unsupported_format"));
            compare(findChild(unsupported.item, "message").text, qsTrId("unsupported_format_description"));

            mouseClick(findChild(unsupported.item, "okButton"));
            verify(!home.view.showUnsupportedFormatAlert);
            verify(!unsupported.active);
        }

        function test_infoCardGeometryOnAPhone() {
            const home = makeHome();
            mouseClick(home.dataSafetyButton);
            verify(home.view.showBottomSheet);
            fuzzyCompare(home.sheetHeight, 337.6, 0.001);
            fuzzyCompare(home.sheetOffset, 253.2, 0.001);

            // Centred in the screen, then moved down by the offset: it rests on the bottom.
            const sheet = home.infoSheet;
            fuzzyCompare(sheet.height, 337.6, 0.001);
            fuzzyCompare(sheet.width, 390, 0.001);
            tryVerify(() => Math.abs(sheet.y - (844 - 337.6) / 2 - 253.2) < 0.01, 3000);
            fuzzyCompare(home.infoSheet.height, 337.6, 0.001);
            verify(home.infoSheet.card.height < 337.6);
            fuzzyCompare(home.infoSheet.card.mapToItem(home, 0, home.infoSheet.card.height).y, 844, 0.01);
            // The data-safety texts, over a half-black dimming layer that lies below the sheet.
            compare(findChild(sheet, "title").text, qsTrId("securing_data_title"));
            compare(findChild(sheet, "subtitle").text, qsTrId("securing_data_description"));
            const dimming = findChild(home, "dimmingLayer");
            verify(Qt.colorEqual(dimming.color, Qt.rgba(0, 0, 0, 0.5)));
            compare(dimming.z, 1);
            compare(sheet.parent.z, 2);
        }

        function test_dimmingCoversTheButtonAndCloses() {
            const home = makeHome();
            const clicks = createTemporaryObject(spyComponent, testCase, { target: home.dataSafetyButton });
            mouseClick(home.dataSafetyButton);
            compare(clicks.count, 1);
            verify(home.dimmingLayer.visible);
            tryVerify(() => home.sheetPosition === 1, 3000);

            // A tap where the button is reaches the layers above it (here the card), not
            // the button.
            const p = home.dataSafetyButton.mapToItem(home, home.dataSafetyButton.width / 2,
                                                      home.dataSafetyButton.height / 2);
            mouseClick(home, p.x, p.y);
            compare(clicks.count, 1);
            verify(home.view.showBottomSheet);

            // A tap on the dimming layer above the card closes the sheet, which then slides away.
            mouseClick(home, home.width / 2, 100);
            verify(!home.view.showBottomSheet);
            tryCompare(home.dimmingLayer, "visible", false, 3000);
            tryCompare(home, "infoSheet", null, 3000);
            compare(home.dimmingLayer.opacity, 1);
        }

        function test_theSheetsOwnButtonClosesIt() {
            const home = makeHome();
            home.view.showBottomSheet = true;
            tryVerify(() => home.sheetPosition === 1, 3000);
            mouseClick(home.infoSheet.tapArea);
            verify(!home.view.showBottomSheet);
        }

        function test_uploadButtonOpensThePickerAndCancelClosesIt() {
            const home = makeHome();
            mouseClick(home.uploadButton);
            verify(home.view.isPickerPresented);
            verify(home.view.picker);
            tryCompare(home.photoDialog, "visible", true);

            home.photoDialog.reject();
            verify(!home.view.isPickerPresented);
            compare(home.view.picker, null);
            verify(!home.photoDialog.visible);
        }

        function test_theEditingScreenCoversTheWindow() {
            const home = makeHome();
            compare(home.editScreen.parent, home.Window.contentItem);
            compare(home.editScreen.width, home.Window.width);
            compare(home.editScreen.height, home.Window.height);
            // Opened with no photo selected, the cover stays empty.
            home.view.isEditViewPresented = true;
            compare(home.view.editView, null);
            compare(home.editScreen.item, null);
        }
    }

    Component {
        id: spyComponent

        SignalSpy {
            signalName: "clicked"
        }
    }
}
