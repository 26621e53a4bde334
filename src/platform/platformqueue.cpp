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
    // Work already queued runs first; the context goes on its own thread.
    if (isCurrent())
        delete m_context;
    else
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
