#include "AwaitTask.h"
#include "platform/Cancellation.h"
#include "transfers/TransferSlots.h"

#include <QCoroTask>
#include <QTest>
#include <memory>
#include <optional>
#include <vector>

// The admission gate and the speed share, without a server: waiters are coroutines that the
// test starts and watches.
class TestTransferSlots : public QObject {
    Q_OBJECT

    // One transfer asking for a slot: done once take() returned.
    struct Asking {
        QUuid id = QUuid::createUuid();
        std::unique_ptr<Cancellation> cancellation = std::make_unique<Cancellation>();
        bool returned = false;
    };

    static QCoro::Task<void> ask(TransferSlots &slots, Asking &asking, bool first = false)
    {
        if (first)
            co_await slots.takeFirst(asking.id, asking.cancellation.get());
        else
            co_await slots.take(asking.id, asking.cancellation.get());
        asking.returned = true;
    }

    // Every asking lives as long as the test program: a gate that goes wakes its waiters on
    // a later turn of the loop, maybe in the next test function.
    std::vector<std::unique_ptr<Asking>> m_askings;

    Asking &asking()
    {
        m_askings.push_back(std::make_unique<Asking>());
        return *m_askings.back();
    }

    std::vector<Asking *> askMany(TransferSlots &slots, int count)
    {
        std::vector<Asking *> askings;
        for (int made = 0; made < count; ++made) {
            askings.push_back(&asking());
            ask(slots, *askings.back());
        }
        return askings;
    }

    // Lets the queued wake-ups run.
    static void settle() { QCoreApplication::processEvents(); }

private Q_SLOTS:
    // However the setting reads, between one and six transfers go at once.
    void capacity_data()
    {
        QTest::addColumn<qint64>("wanted");
        QTest::addColumn<int>("admitted");
        QTest::newRow("-1") << qint64(-1) << 1;
        QTest::newRow("0") << qint64(0) << 1;
        QTest::newRow("1") << qint64(1) << 1;
        QTest::newRow("2") << qint64(2) << 2;
        QTest::newRow("6") << qint64(6) << 6;
        QTest::newRow("7") << qint64(7) << 6;
        QTest::newRow("10") << qint64(10) << 6;
        QTest::newRow("huge") << (qint64(1) << 62) << 6;
    }
    void capacity()
    {
        QFETCH(qint64, wanted);
        QFETCH(int, admitted);
        QCOMPARE(TransferSlots::capacity(wanted), admitted);
        TransferSlots slots([wanted] { return wanted; });
        auto askings = askMany(slots, 9);
        settle();
        QCOMPARE(int(slots.going().size()), admitted);
        QCOMPARE(int(slots.waitingCount()), 9 - admitted);
        int returned = 0;
        for (const Asking *one : askings)
            returned += one->returned ? 1 : 0;
        QCOMPARE(returned, admitted);
    }

    // Waiters go in the order they asked; a cancelled one leaves without a slot and the others
    // keep their order.
    void order()
    {
        TransferSlots slots([] { return qint64(1); });
        auto askings = askMany(slots, 4);
        settle();
        QVERIFY(askings[0]->returned);
        QCOMPARE(slots.waiting(), (QList<QUuid>{askings[1]->id, askings[2]->id, askings[3]->id}));

        askings[2]->cancellation->cancel();
        QTRY_VERIFY(askings[2]->returned);
        QVERIFY(!slots.going().contains(askings[2]->id));
        QCOMPARE(slots.waiting(), (QList<QUuid>{askings[1]->id, askings[3]->id}));

        slots.release(askings[0]->id);
        settle();
        QVERIFY(askings[1]->returned);
        QVERIFY(!askings[3]->returned);
        QCOMPARE(slots.going(), QSet<QUuid>{askings[1]->id});
    }

    // Many waiters cancelled at once (the list's Stop All) all leave without a slot; a slot
    // freed in the same turn, before they are gone from the queue, goes to the first waiter
    // that was not cancelled.
    void cancelledTogether()
    {
        TransferSlots slots([] { return qint64(1); });
        auto askings = askMany(slots, 1001);
        settle();
        QVERIFY(askings[0]->returned);
        for (int i = 1; i < 1000; ++i)
            askings[size_t(i)]->cancellation->cancel();
        slots.release(askings[0]->id);
        QCOMPARE(slots.going(), QSet<QUuid>{askings[1000]->id});
        QTRY_VERIFY(askings[999]->returned);
        for (const Asking *one : askings)
            QVERIFY(one->returned);
        QCOMPARE(slots.waitingCount(), 0);
        QCOMPARE(slots.going(), QSet<QUuid>{askings[1000]->id});
    }

    // A transfer going that gives its slot back waits ahead of everyone, and only a release
    // lets it in again; with no one else going, it goes on at once.
    void goingFirst()
    {
        TransferSlots slots([] { return qint64(2); });
        auto askings = askMany(slots, 4);
        settle();
        QCOMPARE(slots.going(), (QSet<QUuid>{askings[0]->id, askings[1]->id}));
        Asking &back = asking();
        back.id = askings[1]->id;
        ask(slots, back, true);
        settle();
        QVERIFY(!back.returned);
        QCOMPARE(slots.going(), QSet<QUuid>{askings[0]->id});
        QCOMPARE(slots.waiting(), (QList<QUuid>{back.id, askings[2]->id, askings[3]->id}));
        slots.release(askings[0]->id);
        settle();
        QVERIFY(back.returned);
        QVERIFY(askings[2]->returned);
        QVERIFY(!askings[3]->returned);

        TransferSlots alone([] { return qint64(2); });
        Asking &only = asking();
        ask(alone, only);
        settle();
        Asking &again = asking();
        again.id = only.id;
        ask(alone, again, true);
        settle();
        QVERIFY(again.returned);
        QCOMPARE(alone.going(), QSet<QUuid>{only.id});
    }

    // Cancelled before it asked: it returns at once and holds nothing.
    void cancelledBeforeAsking()
    {
        TransferSlots slots([] { return qint64(1); });
        Asking &cancelled = asking();
        cancelled.cancellation->cancel();
        ask(slots, cancelled);
        QVERIFY(cancelled.returned);
        QVERIFY(slots.going().isEmpty());
        QCOMPARE(slots.waitingCount(), 0);
    }

    // A raised limit admits more only at the next admission; a lowered one stops no one.
    void changedLimit()
    {
        qint64 wanted = 1;
        TransferSlots slots([&wanted] { return wanted; });
        auto askings = askMany(slots, 3);
        settle();
        QCOMPARE(slots.going().size(), 1);
        wanted = 3;
        settle();
        QCOMPARE(slots.going().size(), 1);
        slots.next();
        settle();
        QCOMPARE(slots.going().size(), 3);
        wanted = 1;
        slots.next();
        QCOMPARE(slots.going().size(), 3);
        for (const Asking *one : askings)
            QVERIFY(one->returned);
    }

    // Waiters still queued when the gate goes are woken, without a slot.
    void goneGateWakesWaiters()
    {
        auto slots = std::make_unique<TransferSlots>([] { return qint64(1); });
        auto askings = askMany(*slots, 3);
        settle();
        slots.reset();
        QTRY_VERIFY(askings[1]->returned && askings[2]->returned);
    }

    void speedShare_data()
    {
        QTest::addColumn<qint64>("kilobytes");
        QTest::addColumn<qint64>("wanted");
        QTest::addColumn<int>("going");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<std::optional<qint64>>("share");
        QTest::newRow("alone") << qint64(1000) << qint64(2) << 1 << 0
                               << std::optional<qint64>(8000);
        QTest::newRow("two going, one waiting")
            << qint64(1000) << qint64(2) << 2 << 1 << std::optional<qint64>(4000);
        QTest::newRow("eight in flight")
            << qint64(1000) << qint64(10) << 6 << 2 << std::optional<qint64>(1333);
        QTest::newRow("one KB among three")
            << qint64(1) << qint64(3) << 3 << 0 << std::optional<qint64>(2);
        QTest::newRow("none set") << qint64(0) << qint64(2) << 1 << 0 << std::optional<qint64>();
        QTest::newRow("negative") << qint64(-5) << qint64(2) << 1 << 0 << std::optional<qint64>();
        QTest::newRow("setting below one")
            << qint64(1000) << qint64(-3) << 4 << 0 << std::optional<qint64>(8000);
        QTest::newRow("sftp's largest")
            << qint64(13107200) << qint64(2) << 1 << 0 << std::optional<qint64>(104857600);
        QTest::newRow("above sftp's largest")
            << qint64(13107201) << qint64(2) << 1 << 0 << std::optional<qint64>();
        QTest::newRow("would overflow")
            << (qint64(1) << 61) << qint64(2) << 1 << 0 << std::optional<qint64>();
        QTest::newRow("largest integer")
            << std::numeric_limits<qint64>::max() << qint64(6) << 6 << 0 << std::optional<qint64>();
    }
    void speedShare()
    {
        QFETCH(qint64, kilobytes);
        QFETCH(qint64, wanted);
        QFETCH(int, going);
        QFETCH(int, waiting);
        QFETCH(std::optional<qint64>, share);
        QCOMPARE(TransferSlots::speedShare(kilobytes, wanted, going, waiting), share);
    }
};

QTEST_GUILESS_MAIN(TestTransferSlots)
#include "tst_transferslots.moc"
