#include "platformqueue.h"

#include <QObject>
#include <QThread>

PlatformQueue::PlatformQueue(const QString& name)
    : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(name);
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    m_thread->start();
}

PlatformQueue::~PlatformQueue()
{
    if (isCurrent()) {
        // The last owner let go in a piece of work on this very thread, which cannot wait
        // for itself to end: its loop ends once that work returns, and the thread object
        // is deleted from its own (the creating) thread after it has finished.
        delete m_context;
        QThread* thread = m_thread.release();
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->quit();
        return;
    }
    // Work already queued runs first; the context goes on its own thread.
    QMetaObject::invokeMethod(
        m_context, [context = m_context] { delete context; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void PlatformQueue::async(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

bool PlatformQueue::isCurrent() const
{
    return QThread::currentThread() == m_thread.get();
}
