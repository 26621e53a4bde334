/*
 * Holds the onboarding's selected tab and its completion flag. advance() moves from the first tab
 * to the second. From the second tab it stores completion through the services and then raises
 * onboardingCompleted once.
 */
#include "onboardingview.h"

#include "services/userhelper.h"

#include <QVariantMap>

OnboardingServices OnboardingServices::live()
{
    return {.storeOnboardingComplete = [] { UserHelper::shared().setOnboardingComplete(true); }};
}

OnboardingView::OnboardingView(QObject* parent)
    : OnboardingView(OnboardingServices::live(), parent)
{}

OnboardingView::OnboardingView(OnboardingServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{}

void OnboardingView::setCurrentTab(int tab)
{
    if (m_currentTab == tab)
        return;
    m_currentTab = tab;
    emit currentTabChanged();
}

QList<OnboardingPageContent> OnboardingView::pages() const
{
    // Both pages carry the same flag, and it is true only while tab 1 is selected.
    const bool isLastPage = m_currentTab == 1;
    return {
        {QStringLiteral("first_onboarding"), QStringLiteral("first_onboarding_description"), isLastPage},
        {QStringLiteral("second_onboarding"), QStringLiteral("second_onboarding_description"), isLastPage}};
}

void OnboardingView::advanceFromFirstPage()
{
    advance();
}

void OnboardingView::advanceFromSecondPage()
{
    advance();
}

// Both page buttons land here, so the current tab decides what happens, not the button. A negative
// tab also just steps up by one.
void OnboardingView::advance()
{
    if (m_currentTab <= 0) {
        setCurrentTab(m_currentTab + 1);
        return;
    }
    // Stored before the main screen replaces the pages, so an app ended right now still
    // starts on the main screen next time.
    m_services.storeOnboardingComplete();
    // The store runs on every call from tab 1 onward, but the property changes and signals only
    // the first time.
    if (!m_onboardingCompleted) {
        m_onboardingCompleted = true;
        emit onboardingCompletedChanged();
    }
}
