/*
 * Checks that a SerialQueue runs its jobs one by one, in the order submitted, on one named thread
 * that is not the main one. It also checks that results and exceptions reach a coroutine back on
 * the main thread, and that destroying the queue first finishes what is waiting. The jobs write to
 * locals of the test, which are read only once the work is known to be over.
 */
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QTest>
#include <QThread>
#include <stdexcept>

class TestSerialQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsInOrderOnOneLabelledThread()
    {
        SerialQueue queue(QStringLiteral("quillmere.test"));
        QList<int> order;
        QSet<QThread *> threads;
        QSet<QString> names;
        bool wrongThread = false;
        QList<QFuture<void>> futures;
        for (int i = 0; i < 50; ++i) {
            // i is captured by value because the loop moves on before the job runs.
            futures << queue.submit([&, i] {
                // Or-ing keeps a single bad job visible after fifty have run.
                wrongThread |= !queue.isCurrent() || isMainThread();
                names << QThread::currentThread()->objectName();
                if (i % 7 == 0)
                    QThread::msleep(2); // a slow job must not let later ones overtake it
                order << i;
                threads << QThread::currentThread();
            });
        }
        // Waiting for the last job is enough only because the queue keeps its order.
        futures.last().waitForFinished();
        QCOMPARE(order.size(), 50);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(order.at(i), i);
        QCOMPARE(threads.size(), 1);
        QCOMPARE(names, QSet<QString>{QStringLiteral("quillmere.test")});
        QVERIFY(!wrongThread);
        QVERIFY(!queue.isCurrent());
    }

    void resultsComeBackToTheMainThread()
    {
        SerialQueue queue(QStringLiteral("quillmere.test"));
        bool done = false;
        int value = 0;
        QList<bool> onMainThread;
        QByteArray caught;
        // The lambda needs a name: the coroutine reaches its captures through this object after
        // each suspension.
        auto task = [&]() -> QCoro::Task<> {
            value = co_await queue.submit([] { return 6 * 7; });
            onMainThread << isMainThread();
            try {
                co_await queue.submit([]() -> int { throw std::runtime_error("no"); });
            } catch (const std::runtime_error &error) {
                caught = error.what();
            }
            onMainThread << isMainThread();
            done = true;
        };
        task();
        // Spins the event loop, which the coroutine needs to resume on this thread.
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QCOMPARE(value, 42);
        QCOMPARE(caught, QByteArray("no"));
        QCOMPARE(onMainThread, (QList<bool>{true, true}));
    }

    void destructorFinishesQueuedWork()
    {
        // Declared outside the block so that it outlives the queue and its jobs.
        QAtomicInt count = 0;
        {
            SerialQueue queue(QStringLiteral("quillmere.test"));
            for (int i = 0; i < 20; ++i)
                queue.submit([&count] {
                    QThread::msleep(1);
                    count.fetchAndAddRelaxed(1);
                });
        }
        QCOMPARE(count.loadRelaxed(), 20);
    }
};

QTEST_GUILESS_MAIN(TestSerialQueue)
#include "tst_serialqueue.moc"
