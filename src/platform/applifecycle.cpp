/*
 * Turns Qt's application state, window visibility and a system-cover flag into a four-state
 * machine that emits activation signals only on real transitions. Every input reaches
 * handleApplicationState, which records what was reported and, unless the app is covered, passes
 * it to moveTo; setCoveredBySystem forces the hidden state while covered. The machine starts at
 * Launching, so the first activation emits didBecomeActive without willEnterForeground.
 */
#include "applifecycle.h"

#include <QGuiApplication>
#include <QWindow>

AppLifecycle::AppLifecycle(QObject* parent)
    : QObject(parent)
{}

AppLifecycle& AppLifecycle::shared()
{
    static AppLifecycle lifecycle;
    return lifecycle;
}

void AppLifecycle::followApplication()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // UniqueConnection makes a second call harmless, and the direct call after it picks up the
    // state Qt already has before any change arrives.
    connect(app, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::handleApplicationState,
            Qt::UniqueConnection);
    handleApplicationState(QGuiApplication::applicationState());
}

void AppLifecycle::followWindow(QWindow* window)
{
    if (!window)
        return;
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        if (visibility == QWindow::Minimized || visibility == QWindow::Hidden)
            handleApplicationState(Qt::ApplicationHidden);
        else
            handleApplicationState(QGuiApplication::applicationState());
    });
}

void AppLifecycle::handleApplicationState(Qt::ApplicationState state)
{
    m_reported = state;
    if (!m_covered)
        moveTo(state);
}

void AppLifecycle::setCoveredBySystem(bool covered)
{
    if (m_covered == covered)
        return;
    m_covered = covered;
    // Uncovering replays the last reported state, which is still recorded while covered: active,
    // then covered (background), then Qt reports inactive, then uncovered gives Inactive and emits
    // willEnterForeground.
    moveTo(covered ? Qt::ApplicationHidden : m_reported);
}

void AppLifecycle::moveTo(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        if (m_state == State::Active)
            return;
        if (m_state == State::Background)
            emit willEnterForeground();
        m_state = State::Active;
        emit didBecomeActive();
        return;
    case Qt::ApplicationInactive:
        if (m_state == State::Active) {
            m_state = State::Inactive;
            emit willResignActive();
        } else if (m_state == State::Background) {
            m_state = State::Inactive;
            emit willEnterForeground();
        } else {
            // From Launching, or when already Inactive, the move is silent.
            m_state = State::Inactive;
        }
        return;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        if (m_state == State::Background)
            return;
        // Leaving Active emits willResignActive before didEnterBackground; from Inactive or
        // Launching only didEnterBackground fires.
        if (m_state == State::Active)
            emit willResignActive();
        m_state = State::Background;
        emit didEnterBackground();
        return;
    }
}
