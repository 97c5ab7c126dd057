#include "AwaitTask.h"
#include "platform/AwaitGuard.h"
#include "platform/Cancellation.h"
#include "platform/Failure.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QTest>
#include <memory>

namespace {

// An object that awaits one step through its guard and then writes to itself.
class Waiter {
public:
    QCoro::Task<int> step(QFuture<int> answer, bool fails, int *resumed)
    {
        const int value = co_await m_guard.awaited<int>(std::move(answer));
        // Only reached with the object still there.
        ++*resumed;
        m_seen = value;
        if (fails)
            throw Failure(QStringLiteral("failed"));
        co_return value;
    }

    QCoro::Task<int> inner(QFuture<int> answer, bool fails)
    {
        const int value = co_await std::move(answer);
        if (fails)
            throw Failure(QStringLiteral("inner failed"));
        co_return value;
    }

    // The awaited task fails: its failure is passed on while the object stays.
    QCoro::Task<int> nested(QFuture<int> answer, bool fails, int *resumed)
    {
        try {
            const int value = co_await m_guard(inner(std::move(answer), fails));
            ++*resumed;
            m_seen = value;
            co_return value;
        } catch (const Failure &) {
            // A handler of the object's own failures, which touches the object.
            ++*resumed;
            m_seen = -1;
            co_return -1;
        }
    }

    const AwaitGuard &guard() const { return m_guard; }

private:
    int m_seen = 0;
    AwaitGuard m_guard;
};

} // namespace

class TestAwaitGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The object goes, or stays, while a step awaits; the step ends with a value or a failure.
    // A gone object is never resumed into: the await throws Gone, past the object's own
    // handlers of failures.
    void resumesOnlyALiveOwner_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("gone");
        QTest::newRow("stays, value") << false << false << false;
        QTest::newRow("goes, value") << false << false << true;
        QTest::newRow("stays, task's failure caught by the object") << true << true << false;
        QTest::newRow("goes, task's failure not caught by the object") << true << true << true;
        QTest::newRow("goes, task's value") << true << false << true;
    }

    void resumesOnlyALiveOwner()
    {
        QFETCH(bool, nested);
        QFETCH(bool, fails);
        QFETCH(bool, gone);
        auto waiter = std::make_unique<Waiter>();
        QPromise<int> promise;
        promise.start();
        int resumed = 0;
        QCoro::Task<int> task = nested ? waiter->nested(promise.future(), fails, &resumed)
                                       : waiter->step(promise.future(), false, &resumed);
        if (gone)
            waiter.reset();
        promise.addResult(7);
        promise.finish();
        try {
            const int value = awaitTask(std::move(task), QuillmereTryMs);
            QVERIFY(!gone);
            QCOMPARE(value, nested && fails ? -1 : 7);
            QCOMPARE(resumed, 1);
        } catch (const AwaitGuard::Gone &) {
            QVERIFY(gone);
            QCOMPARE(resumed, 0);
        }
    }

    // Runs handed the guard's cancellation end with the owner.
    void cancelledWithItsOwner()
    {
        auto waiter = std::make_unique<Waiter>();
        const QPointer<const Cancellation> cancellation(waiter->guard().cancellation());
        bool cancelled = false;
        connect(cancellation.data(), &Cancellation::cancelled, this, [&] { cancelled = true; });
        QVERIFY(!cancellation->isCancelled());
        waiter.reset();
        QVERIFY(cancelled);
        QVERIFY(cancellation.isNull());
    }
};

QTEST_GUILESS_MAIN(TestAwaitGuard)
#include "tst_awaitguard.moc"
