#include "quitsignals.h"

#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int quitSignalCount = sizeof quitSignals / sizeof quitSignals[0];

// Where the handler writes; -1 while no QuitSignals object exists.
std::atomic<int> signalPipe{-1};
struct sigaction previous[quitSignalCount];

extern "C" void onQuitSignal(int signal)
{
    // Only what is safe in a signal handler: one write to a non-blocking pipe.
    const int savedErrno = errno;
    const int pipe = signalPipe.load();
    const auto byte = static_cast<unsigned char>(signal);
    if (pipe >= 0)
        (void)!::write(pipe, &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit)
    : m_quit(std::move(quit))
{
    Q_ASSERT_X(signalPipe.load() < 0, "QuitSignals", "one object at a time");
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("The app cannot follow SIGTERM, SIGINT and SIGHUP: %s", qPrintable(qt_error_string(errno)));
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { onSignalled(); });
    signalPipe.store(m_pipe[1]);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigfillset(&action.sa_mask);
    // After the first request the signal's usual action is back: a second one ends the
    // process even when the quit hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < quitSignalCount; ++i) {
        ::sigaction(quitSignals[i], nullptr, &previous[i]);
        // A signal the app was started to ignore stays ignored: nohup's SIGHUP, or SIGINT
        // for a job a shell started in the background.
        if (previous[i].sa_handler != SIG_IGN)
            ::sigaction(quitSignals[i], &action, nullptr);
    }
}

QuitSignals::~QuitSignals()
{
    if (m_pipe[0] < 0)
        return;
    for (int i = 0; i < quitSignalCount; ++i)
        ::sigaction(quitSignals[i], &previous[i], nullptr);
    signalPipe.store(-1);
    m_notifier.reset();
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void QuitSignals::onSignalled()
{
    unsigned char drained[16];
    while (::read(m_pipe[0], drained, sizeof drained) > 0) {
    }
    if (m_quitting)
        return;
    m_quitting = true;
    if (m_quit)
        m_quit();
}
