/*
 * Feeds made-up paths to the sync's batching and to its path checks, with no server and no files
 * involved. The batching test cuts numbered paths, names each batch and joins the batches again to
 * compare them with the input. The path test puts one questionable path beside a good one in every
 * list of a plan and looks at what is left and how many messages were given.
 */
#include "TempSettings.h"
#include "kit/AppLanguage.h"
#include "sync/SyncBatches.h"
#include "sync/SyncChecks.h"
#include "sync/SyncPlan.h"

#include <QTest>

// How a sync cuts its copies into transfer entries and names them, and which plan paths a
// run may turn into locations.
class TestSyncBatches : public QObject {
    Q_OBJECT

    static QStringList numbered(int count)
    {
        QStringList paths;
        // Numbers start at 0, so the last of 401 paths is d/f400.
        for (int i = 0; i < count; ++i)
            paths.append(QStringLiteral("d/f%1").arg(i));
        return paths;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Batch names and messages are compared as English text below, so the language is set from
        // fresh settings and not from the user's own.
        TempSettings language;
        AppLanguage::install(language.defaults());
    }

    void batches_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("none") << 0 << QList<int>() << QStringList();
        // A batch of one is named after its file without the folder: d/f0 gives f0. Larger ones
        // are named by their count.
        QTest::newRow("one") << 1 << QList<int>{1} << QStringList{"f0"};
        QTest::newRow("two") << 2 << QList<int>{2} << QStringList{"2 files"};
        QTest::newRow("exactly one batch") << 200 << QList<int>{200} << QStringList{"200 files"};
        // The rest after a full batch becomes a batch of its own, here a single file and so named
        // like one.
        QTest::newRow("one over") << 201 << QList<int>{200, 1} << QStringList{"200 files", "f200"};
        QTest::newRow("401") << 401 << QList<int>{200, 200, 1}
                             << QStringList{"200 files", "200 files", "f400"};
    }
    void batches()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, sizes);
        QFETCH(QStringList, names);
        const QStringList paths = numbered(count);
        const QList<QStringList> cut = SyncBatches::batches(paths, 200);
        QList<int> cutSizes;
        QStringList cutNames;
        QStringList joined;
        for (const QStringList &batch : cut) {
            cutSizes.append(int(batch.size()));
            cutNames.append(SyncBatches::batchName(batch));
            joined.append(batch);
        }
        QCOMPARE(cutSizes, sizes);
        QCOMPARE(cutNames, names);
        // Sizes and names could be right with the wrong paths inside; this shows that none is
        // lost, repeated or moved.
        QCOMPARE(joined, paths);
    }

    // A path that would leave its folder is left out of every list, with a message; a name
    // that can't name a local item is left out where it would.
    void kept_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("localName");
        QTest::newRow("up a level") << "../x" << false << false;
        QTest::newRow("up past the top") << "a/../../x" << false << false;
        QTest::newRow("absolute") << "/etc/passwd" << false << false;
        QTest::newRow("empty component") << "a//b" << false << false;
        QTest::newRow("dot") << "./a" << false << false;
        QTest::newRow("trailing dot dot") << "a/.." << false << false;
        QTest::newRow("empty") << "" << false << false;
        // Stays within the folder, so the server may have it, but it can't become a local name:
        // the one row where the two columns differ.
        QTest::newRow("control character") << "a/b\x01" << true << false;
        QTest::newRow("plain") << "a/b c.txt" << true << true;
        // Two dots count as a step up only when they are the whole component.
        QTest::newRow("dots in a name") << "a/..b/c.." << true << true;
    }
    void kept()
    {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        QFETCH(bool, localName);
        SyncPlan plan;
        const QString good = QStringLiteral("ok/fine");
        // The good path comes second in each list, so a check that dropped a whole list, or
        // stopped at the bad path, would fail too.
        for (QStringList *list : {&plan.upload, &plan.download, &plan.serverFolders,
                                  &plan.localFolders, &plan.deleteOnServer, &plan.deleteLocally})
            *list = QStringList{path, good};
        plan.serverRemovals = {{path, false}, {good, true}};

        QStringList messages;
        const SyncPlan checked = SyncChecks::kept(plan, &messages);
        const auto expect = [&](bool keeps) {
            return keeps ? QStringList{path, good} : QStringList{good};
        };
        QCOMPARE(checked.upload, expect(inside));
        QCOMPARE(checked.serverFolders, expect(inside));
        QCOMPARE(checked.deleteOnServer, expect(inside));
        QCOMPARE(checked.deleteLocally, expect(inside));
        // Downloads and new local folders take the server's names.
        QCOMPARE(checked.download, expect(localName));
        QCOMPARE(checked.localFolders, expect(localName));
        // The good removal is last whether or not the other was kept, so the next line holds in
        // both cases.
        QCOMPARE(checked.serverRemovals.size(), inside ? 2 : 1);
        QCOMPARE(checked.serverRemovals.constLast().path, good);
        // One message for each list that lost the path. A path outside the folder is dropped from
        // all seven, 5 + 2; the control character only from downloads and local folders, 0 + 2; a
        // plain one from none.
        QCOMPARE(messages.size(), (inside ? 0 : 5) + (localName ? 0 : 2));
        if (!inside)
            QVERIFY2(messages.constFirst().contains(QStringLiteral("outside the folder")),
                     qPrintable(messages.constFirst()));
    }
};

QTEST_GUILESS_MAIN(TestSyncBatches)
#include "tst_syncbatches.moc"
