/*
 * Checks how test functions are found in a test object and dealt out to shards. Sample is never
 * run; its slots are only there to be listed, and the sharding works on plain lists of names.
 */
#include "TestShards.h"

#include <QObject>
#include <QTest>

// What QtTest would run of it: three test functions among slots of every other kind.
class Sample : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void publicSlot() {}

private Q_SLOTS:
    void initTestCase() {}
    void initTestCase_data() {}
    void init() {}
    void first_data() {}
    void first() {}
    void second() {}
    void withArgument(int) {}
    void third() {}
    void cleanup() {}
    void cleanupTestCase() {}

protected Q_SLOTS:
    void protectedSlot() {}
};

class TestTestShards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void functionsAsQtTestFindsThem()
    {
        Sample sample;
        QCOMPARE(TestShards::functions(sample),
                 (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                              QStringLiteral("third")}));
    }

    // Every function is in exactly one shard, whatever the count.
    void shardsPartition()
    {
        const QStringList all{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                              QStringLiteral("d"), QStringLiteral("e")};
        // Goes to six shards for five names, so one shard stays empty and must do no harm.
        for (int n = 1; n <= 6; ++n) {
            QStringList seen;
            for (int k = 1; k <= n; ++k)
                seen += TestShards::shard(all, k, n);
            // Shards take names in turns, so joined they are out of order; sorting still shows a
            // name lost or repeated.
            seen.sort();
            QCOMPARE(seen, all);
        }
        // Shards count from 1: the second of two takes b and d, the first a, c and e.
        QCOMPARE(TestShards::shard(all, 2, 2),
                 (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
    }
};

QTEST_GUILESS_MAIN(TestTestShards)
#include "tst_testshards.moc"
