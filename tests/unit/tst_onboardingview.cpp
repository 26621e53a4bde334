/*
 * Tests the two-page onboarding view: advancing from the first page only switches tabs, while
 * advancing from the second page, reached by the button or by setting the tab, completes
 * onboarding. The stored completion flag is read back through the shared UserHelper and through
 * the test's own defaults.
 */
#include "screens/onboardingview.h"
#include "services/userhelper.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Reads the isLastPage entry of one page; the tests expect every page's entry to follow the
// current tab, not the page's own position.
bool lastPageShown(const OnboardingView& view, int page)
{
    return view.pages().at(page).isLastPage;
}
} // namespace

class TestOnboardingView : public QObject {
    Q_OBJECT

private slots:
    void nextThenGetStarted()
    {
        ScopedUserDefaults defaults;
        OnboardingView view;
        QCOMPARE(view.currentTab(), 0);
        QVERIFY(!lastPageShown(view, 0));

        view.advanceFromFirstPage();
        QCOMPARE(view.currentTab(), 1);
        // Leaving the first page switches tabs without storing completion.
        QVERIFY(!UserHelper::shared().isOnboardingComplete());
        // Both pages read the current selection.
        QVERIFY(lastPageShown(view, 0));
        QVERIFY(lastPageShown(view, 1));

        // The handler samples the stored flag while the signal is being emitted, so the check
        // proves the flag was saved before the signal fired.
        bool storedBeforeSwitch = false;
        connect(&view, &OnboardingView::onboardingCompletedChanged, this,
                [&] { storedBeforeSwitch = UserHelper::shared().isOnboardingComplete(); });
        view.advanceFromSecondPage();
        QVERIFY(view.onboardingCompleted());
        QVERIFY(storedBeforeSwitch);
    }

    void swipingChangesTheButton()
    {
        ScopedUserDefaults defaults;
        OnboardingView view;
        view.setCurrentTab(1);
        QVERIFY(lastPageShown(view, 1));
        view.setCurrentTab(0);
        QVERIFY(!lastPageShown(view, 0));

        // Swiped to the second page, "get started" completes it the same way.
        view.setCurrentTab(1);
        view.advanceFromSecondPage();
        QVERIFY(view.onboardingCompleted());
        QVERIFY(defaults.defaults().boolean("isOnboardingComplete"));
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestOnboardingView)
#include "tst_onboardingview.moc"
