/*
 * Puts work on the event loop of the thread that owns the application object, either at once or
 * after a precise single-shot timer. Work can also be wrapped in a cancellable item whose copies
 * share one state.
 */
#include "mainqueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace MainQueue {

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void async(std::function<void()> work)
{
    auto* app = QCoreApplication::instance();
    Q_ASSERT_X(app, "MainQueue::async", "needs a QCoreApplication");
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void asyncAfter(double seconds, std::function<void()> work)
{
    // Zero, negative and NaN delays become 0 ms; others are rounded to the nearest millisecond, so
    // 0.0004 s gives 0 and 1.5 s gives 1500.
    const int ms = seconds <= 0 || std::isnan(seconds) ? 0 : static_cast<int>(std::llround(seconds * 1000.0));
    auto start = [ms, work = std::move(work)]() mutable {
        QTimer::singleShot(ms, Qt::PreciseTimer, QCoreApplication::instance(), std::move(work));
    };
    // The timer is started on the main thread so it runs on that thread's loop; from any other
    // thread the start itself is queued there first.
    if (isMainThread())
        start();
    else
        async(std::move(start));
}

} // namespace MainQueue

DispatchWorkItem::DispatchWorkItem(std::function<void()> block)
    : m_state(std::make_shared<State>())
{
    m_state->block = std::move(block);
}

void DispatchWorkItem::perform() const
{
    if (!m_state->cancelled.load() && m_state->block)
        m_state->block();
}

void DispatchWorkItem::cancel()
{
    m_state->cancelled.store(true);
}

bool DispatchWorkItem::isCancelled() const
{
    return m_state->cancelled.load();
}

void DispatchWorkItem::scheduleAfter(double seconds) const
{
    DispatchWorkItem copy = *this;
    MainQueue::asyncAfter(seconds, [copy] { copy.perform(); });
}
