#pragma once

#include <QObject>

class QWindow;

// The application's activation events, derived from Qt's application state: became
// active, will enter the foreground (a return from hidden or minimised; not the first
// activation after launch), will resign active, entered the background. Tests drive the
// states directly with handleApplicationState().
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    enum class State { Launching, Inactive, Active, Background };
    Q_ENUM(State)

    explicit AppLifecycle(QObject* parent = nullptr);

    // The instance the app follows its activation with (created on first use, main thread).
    static AppLifecycle& shared();

    // Follows QGuiApplication::applicationStateChanged from now on.
    void followApplication();
    // Also counts `window` minimised or hidden as the app being hidden: desktop window
    // systems often keep the application state at inactive in that case.
    void followWindow(QWindow* window);

    // Moves to the state Qt reports (Hidden and Suspended both count as background).
    void handleApplicationState(Qt::ApplicationState state);

    // A page of the system's own covers the app (the desktop's settings page for it): the
    // app is in the background while it does, whatever Qt reports meanwhile. Uncovered,
    // it takes the state Qt reported last (active when nothing was reported), which is a
    // return to the foreground.
    void setCoveredBySystem(bool covered);

    [[nodiscard]] State state() const { return m_state; }

signals:
    void didBecomeActive();
    void willEnterForeground();
    void willResignActive();
    void didEnterBackground();

private:
    void moveTo(Qt::ApplicationState state);

    State m_state = State::Launching;
    bool m_covered = false;
    Qt::ApplicationState m_reported = Qt::ApplicationActive;
};
