#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the onboarding needs from the rest of the app; `live()` uses the shared instances,
// tests pass doubles.
struct OnboardingServices {
    // Stores that the onboarding has been completed ("isOnboardingComplete").
    std::function<void()> storeOnboardingComplete;

    static OnboardingServices live();
};

// The two-page onboarding shown until it has been completed once. OnboardingView.qml
// draws the pages; a swipe writes `currentTab`, a button runs the page's action.
class OnboardingView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OnboardingViewState)
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool onboardingCompleted READ onboardingCompleted NOTIFY onboardingCompletedChanged)
    Q_PROPERTY(QVariantList pages READ pages NOTIFY currentTabChanged)

public:
    // The live app's services; this is how QML makes one.
    explicit OnboardingView(QObject* parent = nullptr);
    explicit OnboardingView(OnboardingServices services, QObject* parent = nullptr);

    [[nodiscard]] int currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab);
    [[nodiscard]] bool onboardingCompleted() const { return m_onboardingCompleted; }

    // Each page: imageName, title (a key), isLastPage (from the current selection).
    [[nodiscard]] QVariantList pages() const;

    Q_INVOKABLE void advanceFromFirstPage();
    Q_INVOKABLE void advanceFromSecondPage();

signals:
    void currentTabChanged();
    void onboardingCompletedChanged();

private:
    void advance();

    OnboardingServices m_services;
    int m_currentTab = 0;
    bool m_onboardingCompleted = false;
};
