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

        function test_showsWhenTheAppsPageIsOpenedAndHidesOnDone() {
            const page = createTemporaryObject(pageComponent, window);
            verify(!page.visible);
            DesktopSettings.pageRequested();
            verify(page.visible);
            mouseClick(findChild(page, "doneButton"));
            verify(!page.visible);
        }

        function test_withoutANotificationCentreTheSwitchStaysOff() {
            const page = createTemporaryObject(pageComponent, window);
            DesktopSettings.pageRequested();
            const toggle = findChild(page, "notificationsSwitch");
            verify(!toggle.checked);
            mouseClick(toggle);
            verify(!DesktopSettings.notificationsAllowed);
        }
    }
}
