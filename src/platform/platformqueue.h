#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

// A serial queue on a worker thread of its own: where a platform client answers when its
// answers must not arrive on the main thread. Work runs in the order it was queued.
class PlatformQueue {
public:
    explicit PlatformQueue(const QString& name);
    // Runs what is already queued, then stops the thread. May run on the queue's own thread
    // (its last owner let go there): the thread then ends once that work returns.
    ~PlatformQueue();
    PlatformQueue(const PlatformQueue&) = delete;
    PlatformQueue& operator=(const PlatformQueue&) = delete;

    // Callable from any thread; `work` runs later on the queue's thread.
    void async(std::function<void()> work);
    [[nodiscard]] bool isCurrent() const;

private:
    std::unique_ptr<QThread> m_thread;
    QObject* m_context = nullptr;
};
