import QtQuick
import QtTest
import Lumivex

Item {
    id: window

    width: 390
    height: 844

    Component {
        id: pageComponent

        SystemSettingsPage {}
    }

    TestCase {
        name: "SystemSettingsPage"
        when: windowShown

        function row(page, name) {
            const found = findChild(page, "permission_" + name);
            verify(found, name);
            return found;
        }

        function stateText(page, name) {
            return findChild(row(page, name), "state").text;
        }

        // Opens the page and waits until it is laid out.
        function openPage(page) {
            DesktopSettings.openPage();
            waitForRendering(page);
        }

        function cleanup() {
            DesktopSettings.dismiss();
        }

        function test_showsWhileThePageIsPresentedAndClosesOnDone() {
            const page = createTemporaryObject(pageComponent, window);
            verify(!page.visible);
            openPage(page);
            verify(page.visible);
            mouseClick(findChild(page, "doneButton"));
            verify(!DesktopSettings.isPresented);
            verify(!page.visible);
        }

        function test_everyPermissionHasARowWithItsStateAndASwitch() {
            const page = createTemporaryObject(pageComponent, window);
            openPage(page);
            let previousY = -1;
            for (const name of ["notifications", "photos", "tracking"]) {
                const r = row(page, name);
                verify(r.visible, name);
                verify(r.y > previousY, name + " below the one before");
                previousY = r.y;
                verify(stateText(page, name).length > 0, name);
                verify(findChild(r, "switch"), name);
            }
        }

        // The switch shows the permission as the platform keeps it; a tap changes it there.
        function test_switchTurnsThePhotosPermissionOnAndOff() {
            const page = createTemporaryObject(pageComponent, window);
            const photos = DesktopSettings.permissions[1];
            compare(photos.name, "photos");
            photos.setAllowed(false);
            openPage(page);
            const toggle = findChild(row(page, "photos"), "switch");
            verify(!toggle.checked);
            compare(stateText(page, "photos"), "Not allowed");
            mouseClick(toggle);
            verify(photos.allowed);
            verify(toggle.checked);
            compare(stateText(page, "photos"), "Allowed");
            mouseClick(toggle);
            verify(!photos.allowed);
            verify(!toggle.checked);
            compare(stateText(page, "photos"), "Not allowed");
        }

        // This test runs without the app's notification centre: there is nothing to change.
        function test_withoutANotificationCentreTheSwitchCannotBeTurned() {
            const page = createTemporaryObject(pageComponent, window);
            openPage(page);
            const toggle = findChild(row(page, "notifications"), "switch");
            verify(!toggle.enabled);
            compare(stateText(page, "notifications"), "Not available");
            mouseClick(toggle);
            verify(!toggle.checked);
            verify(!DesktopSettings.permissions[0].allowed);
        }
    }
}
