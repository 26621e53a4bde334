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

    [[nodiscard]] State state() const { return m_state; }

signals:
    void didBecomeActive();
    void willEnterForeground();
    void willResignActive();
    void didEnterBackground();

private:
    State m_state = State::Launching;
};
