import QtQuick
import QtTest
import Lumivex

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

        function test_lowResolutionCardLiesAboveTheOther() {
            const home = makeHome();
            home.view.showUnsupportedFormatAlert = true;
            home.view.showLowResolutionAlert = true;
            const lowResolution = findChild(home, "lowResolutionAlert");
            const unsupported = findChild(home, "unsupportedFormatAlert");
            compare(topLayerAt(home, home.width / 2, home.height / 2), lowResolution);
            compare(findChild(lowResolution.item, "title").text, qsTrId("low_resolution"));

            mouseClick(findChild(lowResolution.item, "okButton"));
            verify(!home.view.showLowResolutionAlert);
            verify(home.view.showUnsupportedFormatAlert);
            compare(topLayerAt(home, home.width / 2, home.height / 2), unsupported);
            compare(findChild(unsupported.item, "title").text, qsTrId("unsupported_format"));

            mouseClick(findChild(unsupported.item, "okButton"));
            verify(!home.view.showUnsupportedFormatAlert);
            verify(!unsupported.active);
        }

        // Escape dismisses the card on top, then the one it uncovers.
        function test_escapeDismissesTheTopCardFirst() {
            const home = makeHome();
            home.view.showUnsupportedFormatAlert = true;
            home.view.showLowResolutionAlert = true;
            keyClick(Qt.Key_Escape);
            verify(!home.view.showLowResolutionAlert);
            verify(home.view.showUnsupportedFormatAlert);
            keyClick(Qt.Key_Escape);
            verify(!home.view.showUnsupportedFormatAlert);
        }

        function test_escapeClosesTheDataSafetySheet() {
            const home = makeHome();
            mouseClick(home.dataSafetyButton);
            verify(home.view.showBottomSheet);
            keyClick(Qt.Key_Escape);
            verify(!home.view.showBottomSheet);
            tryCompare(home, "infoSheet", null, 3000);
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
