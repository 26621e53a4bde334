#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

// The system's requests to end the process (SIGTERM, SIGINT for Ctrl+C, SIGHUP) as a quit
// of the app's own: the first one runs `quit` on the main thread, from the event loop, so
// the app ends the way closing its window ends it, with its usual exit status. A second
// request ends the process at once, as it would without this object (for a quit that
// hangs). A signal the process was started to ignore (nohup) stays ignored. One object at a
// time; made and destroyed on the main thread.
class QuitSignals {
public:
    explicit QuitSignals(std::function<void()> quit);
    // The usual handling of the three signals again.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void onSignalled();

    std::function<void()> m_quit;
    int m_pipe[2] = {-1, -1}; // the handler writes the signal's number, the main thread reads it
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_quitting = false;
};
