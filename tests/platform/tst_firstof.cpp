#include "AwaitTask.h"
#include "platform/FirstOf.h"

#include <QCoroTask>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

class Sender : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void plain();
    void withValue(int value);
};

} // namespace

class TestFirstOf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Signals of several senders, emitted later in one go: the first emitted wins, whatever
    // its place in the list, and its arguments do not matter.
    void firstEmittedWins_data()
    {
        QTest::addColumn<QList<int>>("emitted");
        QTest::addColumn<int>("expected");
        QTest::newRow("first in the list") << QList<int>{0, 1, 2} << 0;
        QTest::newRow("last in the list") << QList<int>{2, 0} << 2;
        QTest::newRow("one with arguments") << QList<int>{1, 2} << 1;
    }

    void firstEmittedWins()
    {
        QFETCH(QList<int>, emitted);
        QFETCH(int, expected);
        Sender a;
        Sender b;
        const QList<SignalOf> sources{SignalOf(&a, &Sender::plain),
                                      SignalOf(&b, &Sender::withValue),
                                      SignalOf(&b, &Sender::plain)};
        QTimer::singleShot(0, this, [&] {
            for (int index : emitted) {
                if (index == 0)
                    Q_EMIT a.plain();
                else if (index == 1)
                    Q_EMIT b.withValue(42);
                else
                    Q_EMIT b.plain();
            }
        });
        QCOMPARE(awaitTask(firstOf(-1, sources), QuillmereTryMs), expected);
    }

    void noneWithinTheLimit()
    {
        Sender a;
        const QList<SignalOf> sources{SignalOf(&a, &Sender::plain)};
        QCOMPARE(awaitTask(firstOf(0, sources), QuillmereTryMs), -1);
    }

    // A signal emitted before the limit wins over the limit.
    void signalBeforeTheLimit()
    {
        Sender a;
        const QList<SignalOf> sources{SignalOf(&a, &Sender::plain)};
        QTimer::singleShot(0, &a, &Sender::plain);
        QCOMPARE(awaitTask(firstOf(60000, sources), QuillmereTryMs), 0);
    }

    // A sender that goes before it says anything is left out; the others still count.
    void senderGoneBeforeItSpoke()
    {
        auto gone = std::make_unique<Sender>();
        Sender staying;
        const QList<SignalOf> sources{SignalOf(gone.get(), &Sender::plain),
                                      SignalOf(&staying, &Sender::plain)};
        QTimer::singleShot(0, this, [&] {
            gone.reset();
            Q_EMIT staying.plain();
        });
        QCOMPARE(awaitTask(firstOf(-1, sources), QuillmereTryMs), 1);
    }

    // A sender destroyed mid-wait may itself be one of the signals (QObject::destroyed).
    void destructionCounts()
    {
        auto sender = std::make_unique<Sender>();
        const QList<SignalOf> sources{SignalOf(sender.get(), &Sender::plain),
                                      SignalOf(sender.get(), &QObject::destroyed)};
        QTimer::singleShot(0, this, [&] { sender.reset(); });
        QCOMPARE(awaitTask(firstOf(-1, sources), QuillmereTryMs), 1);
    }
};

QTEST_GUILESS_MAIN(TestFirstOf)
#include "tst_firstof.moc"
