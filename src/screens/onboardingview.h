#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

#include <functional>

// What the onboarding needs from the rest of the app; `live()` uses the shared instances,
// tests pass doubles.
struct OnboardingServices {
    // Stores that the onboarding has been completed ("isOnboardingComplete").
    std::function<void()> storeOnboardingComplete;

    static OnboardingServices live();
};

// What one onboarding page shows: its picture, its title key, and whether it is the last
// page (from the current selection). In QML the value type `onboardingPageContent`.
struct OnboardingPageContent {
    Q_GADGET
    QML_VALUE_TYPE(onboardingPageContent)
    Q_PROPERTY(QString imageName MEMBER imageName)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool isLastPage MEMBER isLastPage)
public:
    QString imageName;
    QString title;
    bool isLastPage = false;

    bool operator==(const OnboardingPageContent&) const = default;
};

// The pages as a QML sequence (`list<onboardingPageContent>`).
struct OnboardingPageContentList {
    Q_GADGET
    QML_FOREIGN(QList<OnboardingPageContent>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(OnboardingPageContent)
};

// The two-page onboarding shown until it has been completed once. OnboardingView.qml
// draws the pages; a swipe writes `currentTab`, a button runs the page's action.
class OnboardingView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OnboardingViewState)
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool onboardingCompleted READ onboardingCompleted NOTIFY onboardingCompletedChanged)
    Q_PROPERTY(QList<OnboardingPageContent> pages READ pages NOTIFY currentTabChanged)

public:
    // The live app's services; this is how QML makes one.
    explicit OnboardingView(QObject* parent = nullptr);
    explicit OnboardingView(OnboardingServices services, QObject* parent = nullptr);

    [[nodiscard]] int currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab);
    [[nodiscard]] bool onboardingCompleted() const { return m_onboardingCompleted; }

    [[nodiscard]] QList<OnboardingPageContent> pages() const;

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
