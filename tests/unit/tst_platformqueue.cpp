#include "platform/platformqueue.h"
#include "support/testprogram.h"

#include <QPointer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

class TestPlatformQueue : public QObject {
    Q_OBJECT

private slots:
    // The last owner of a queue lets go in a piece of work on the queue's own thread: the
    // queue goes without stopping the process, its thread ends, and the thread object is
    // deleted afterwards.
    void aQueueLetGoOnItsOwnThreadEndsCleanly()
    {
        auto queue = std::make_shared<PlatformQueue>(QStringLiteral("let-go"));
        std::atomic<QThread*> thread{nullptr};
        std::atomic<bool> ranAfter{false};
        queue->async([&thread] { thread = QThread::currentThread(); });
        QTRY_VERIFY(thread.load() != nullptr);
        QPointer<QThread> watched(thread.load());
        std::weak_ptr<PlatformQueue> weak = queue;
        queue->async([owner = std::move(queue), &ranAfter]() mutable {
            owner.reset(); // the destructor runs here, on the queue's thread
            ranAfter = true;
        });
        QTRY_VERIFY(ranAfter.load());
        QVERIFY(weak.expired());
        QTRY_VERIFY(watched.isNull());
    }

    void workGivenBeforeTheQueueGoesStillRuns()
    {
        std::atomic<int> ran{0};
        {
            PlatformQueue queue(QStringLiteral("drained"));
            for (int i = 0; i < 20; ++i)
                queue.async([&ran] {
                    QThread::msleep(1);
                    ++ran;
                });
        }
        QCOMPARE(ran.load(), 20);
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestPlatformQueue)
#include "tst_platformqueue.moc"
