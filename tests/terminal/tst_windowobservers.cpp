/*
 * Checks that a WindowObservers leaves its signal connections working until dropAll() cuts them in
 * one call, and that destroying the holder does not cut them. Renaming a timer serves as the
 * event.
 */
#include "terminal/WindowObservers.h"

#include <QTest>
#include <QTimer>

class TestWindowObservers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The window's closing handler drops them all at once; until then they all hear.
    void dropsEveryConnectionAtOnce()
    {
        QTimer moved;
        QTimer resized;
        int heard = 0;
        WindowObservers observers;
        observers.add(connect(&moved, &QTimer::objectNameChanged, this, [&] { ++heard; }));
        // Adds 10 where the other adds 1, so 11 shows that each connection fired exactly once.
        observers.add(connect(&resized, &QTimer::objectNameChanged, this, [&] { heard += 10; }));
        QCOMPARE(observers.list().size(), 2);
        moved.setObjectName(QStringLiteral("a"));
        resized.setObjectName(QStringLiteral("a"));
        QCOMPARE(heard, 11);
        observers.dropAll();
        QVERIFY(observers.list().isEmpty());
        // The name must differ from "a": setObjectName() emits nothing for an unchanged name, and
        // the count would stay 11 even with live connections.
        moved.setObjectName(QStringLiteral("b"));
        resized.setObjectName(QStringLiteral("b"));
        QCOMPARE(heard, 11);
    }

    // Going away is not dropping: that is the closing handler's job.
    void goingAwayKeepsThem()
    {
        QTimer moved;
        // Outside the inner block because the lambda, which outlives the holder, captures it by
        // reference.
        int heard = 0;
        {
            WindowObservers observers;
            observers.add(connect(&moved, &QTimer::objectNameChanged, this, [&] { ++heard; }));
        }
        moved.setObjectName(QStringLiteral("a"));
        QCOMPARE(heard, 1);
    }
};

QTEST_GUILESS_MAIN(TestWindowObservers)
#include "tst_windowobservers.moc"
