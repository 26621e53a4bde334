/*
 * Exercises MainQueue's async and asyncAfter, along with DispatchWorkItem. Work posted from any
 * thread must run on the application's main thread on a later turn of the event loop. Delayed work
 * must run in order of its due time and not before its delay. A cancelled work item, or one whose
 * copy was cancelled, must never run. Each test waits with QTRY macros or qWait, which spin the
 * event loop, because nothing posted can run until control returns to it.
 */
#include "core/mainqueue.h"
#include "support/testprogram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

class TestMainQueue : public QObject {
    Q_OBJECT

private slots:
    void asyncRunsOnALaterTurnNotInsideTheCall()
    {
        bool ran = false;
        MainQueue::async([&] { ran = true; });
        // If this is false, the work ran before async returned.
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    void asyncFromAWorkerThreadRunsOnTheMainThread()
    {
        std::atomic<QThread*> ranOn{nullptr};
        QThread* worker =
            QThread::create([&] { MainQueue::async([&] { ranOn = QThread::currentThread(); }); });
        worker->start();
        // wait() ensures the post has happened before the thread object is deleted and the test
        // starts waiting.
        worker->wait();
        delete worker;
        QTRY_VERIFY(ranOn.load() != nullptr);
        // The work must run on the main thread even though it was posted from the worker.
        QCOMPARE(ranOn.load(), QCoreApplication::instance()->thread());
    }

    void workRunsInTheOrderItIsDue()
    {
        QStringList order;
        MainQueue::asyncAfter(0.15, [&] { order << "late"; });
        MainQueue::asyncAfter(0.05, [&] { order << "early"; });
        // These are posted in order late, early, now, but must run in order of due time: now (0
        // s), early (0.05 s), late (0.15 s).
        MainQueue::async([&] { order << "now"; });
        QTRY_COMPARE(order.size(), 3);
        QCOMPARE(order, (QStringList{"now", "early", "late"}));
    }

    void asyncAfterWaitsAtLeastTheDelay()
    {
        QElapsedTimer clock;
        clock.start();
        qint64 elapsed = -1;
        MainQueue::asyncAfter(0.1, [&] { elapsed = clock.elapsed(); });
        QTRY_VERIFY(elapsed >= 0);
        // 95 ms rather than 100 allows for timer rounding while still failing on work that runs
        // without waiting.
        QVERIFY2(elapsed >= 95, qPrintable(QString::number(elapsed)));
    }

    void delayedWorkFromAWorkerThreadRunsOnTheMainThread()
    {
        std::atomic<QThread*> ranOn{nullptr};
        QThread* worker =
            QThread::create([&] { MainQueue::asyncAfter(0.02, [&] { ranOn = QThread::currentThread(); }); });
        worker->start();
        worker->wait();
        delete worker;
        QTRY_VERIFY(ranOn.load() != nullptr);
        QCOMPARE(ranOn.load(), QCoreApplication::instance()->thread());
    }

    void cancelledWorkItemNeverRuns()
    {
        int runs = 0;
        DispatchWorkItem item([&] { ++runs; });
        item.scheduleAfter(0.05);
        item.cancel();
        // The wait is three times the 0.05 s delay, so a cancel that was ignored would have shown
        // up.
        QTest::qWait(150);
        QCOMPARE(runs, 0);
        QVERIFY(item.isCancelled());
        // Calling perform() directly on a cancelled item must also do nothing.
        item.perform();
        QCOMPARE(runs, 0);
    }

    void copiesShareTheCancellation()
    {
        int runs = 0;
        DispatchWorkItem item([&] { ++runs; });
        // The copy shares its cancellation state with the original, so cancelling the original
        // stops the copy that was scheduled.
        DispatchWorkItem copy = item;
        copy.scheduleAfter(0.0);
        item.cancel();
        QTest::qWait(50);
        QCOMPARE(runs, 0);
    }

    void uncancelledWorkItemRunsOnce()
    {
        int runs = 0;
        DispatchWorkItem item([&] { ++runs; });
        item.scheduleAfter(0.01);
        QTRY_COMPARE(runs, 1);
        // The extra wait shows that one schedule never leads to a second run.
        QTest::qWait(30);
        QCOMPARE(runs, 1);
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestMainQueue)
#include "tst_mainqueue.moc"
