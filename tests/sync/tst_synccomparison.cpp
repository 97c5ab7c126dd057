/*
 * Drives a comparison through its public calls, with a function that returns a ready tree in place
 * of a server scan. Each test gets a comparison that has already been started, changes its
 * direction or deleting, and lets the event loop run until a plan is there. The summary test then
 * puts the result into the list model and reads its rows back as text; the other test follows one
 * comparison through a change of direction and counts the scans.
 */
#include "SyncTrees.h"
#include "TempSettings.h"
#include "kit/AppLanguage.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "sync/SyncComparison.h"
#include "sync/SyncSettings.h"
#include "sync/SyncSummaryModel.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tree is taken by value, so it lives in the coroutine's own frame; a lambda written as a
// coroutine would depend on its captures outliving it.
QCoro::Task<SyncTree> fixedTree(SyncTree tree, QString, const Cancellation *)
{
    co_return tree;
}

} // namespace

// Lets a direction be stored in a column of the test table and fetched from it.
Q_DECLARE_METATYPE(SyncDirection)

// What the synchronize sheet shows, decided without its widgets: the comparison of an empty
// local folder with a server tree, its plan for the chosen direction and deleting, and the
// summary list's rows.
class TestSyncComparison : public QObject {
    Q_OBJECT

    std::unique_ptr<TempSettings> m_settings;
    // Stays empty, so whatever the server tree holds exists on the server alone.
    QTemporaryDir m_dir;
    // Counts the calls for the server's tree; init() sets it back.
    int m_scans = 0;

    // Returns with the comparison already started, so what a test sets next may come before the
    // scan is done. The comparison's function uses this object's counter, and it is given the
    // defaults of m_settings, so it must be dropped before either goes.
    std::unique_ptr<SyncComparison> comparison(const QString &server)
    {
        const SyncRequest request{QUuid::createUuid(), m_dir.path(), QStringLiteral("/srv/site")};
        auto made = std::make_unique<SyncComparison>(
            request,
            [this, tree = SyncTrees::tree(server)](QString below,
                                                   const Cancellation *cancellation) {
                ++m_scans;
                return fixedTree(tree, std::move(below), cancellation);
            },
            m_settings->defaults());
        made->start();
        return made;
    }

    // Every row of the summary list as shown.
    static QStringList rows(const SyncSummaryModel &model)
    {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.index(row).data().toString());
        return shown;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The English forms of the texts with a count.
        TempSettings language;
        AppLanguage::install(language.defaults());
    }
    void init()
    {
        // New settings for every table row too: a direction is stored when it is set and would
        // otherwise carry over into the next row.
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        m_scans = 0;
    }
    // Runs after the test function has returned, when its local comparison is already destroyed.
    void cleanup() { m_settings.reset(); }

    void summary_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<SyncDirection>("direction");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<bool>("deletingTaken");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("runnable");
        QTest::newRow("the same trees")
            << "" << SyncDirection::ToServer << false << false << QStringList() << false;
        // The header counts the folder and the file in it, and a folder is shown with a slash at
        // its end.
        QTest::newRow("to this computer")
            << "s:d:0:0; s/x:f:1:1000000" << SyncDirection::ToLocal << false << false
            << QStringList{"To this computer (2)", "s/", "s/x"} << true;
        // Deleting a folder takes its contents along, so old/x is neither counted nor listed.
        QTest::newRow("deleting on the server")
            << "old:d:0:0; old/x:f:1:1000000" << SyncDirection::ToServer << true << true
            << QStringList{"Deleted on the server (1)", "old"} << true;
        QTest::newRow("left on the server without deleting")
            << "old:f:1:1000000" << SyncDirection::ToServer << false << false << QStringList()
            << false;
        // Asking to delete has no effect when syncing both ways; the server's file is fetched
        // instead.
        QTest::newRow("both ways: deleting not taken")
            << "down:f:1:1000000" << SyncDirection::Both << true << false
            << QStringList{"To this computer (1)", "down"} << true;
    }
    void summary()
    {
        QFETCH(QString, server);
        QFETCH(SyncDirection, direction);
        QFETCH(bool, deleting);
        QFETCH(bool, deletingTaken);
        QFETCH(QStringList, shown);
        QFETCH(bool, runnable);
        auto c = comparison(server);
        c->setDirection(direction);
        c->setDeleting(deleting);
        // Read before any waiting: whether deleting is taken is settled at once, not when the plan
        // arrives.
        QCOMPARE(c->deleting(), deletingTaken);
        QTRY_COMPARE(c->state(), SyncComparison::State::Compared);
        // The plan is optional and must be waited for before it is dereferenced below.
        QTRY_VERIFY(c->plan().has_value());
        QCOMPARE(SyncComparison::runnable(*c->plan()), runnable);
        SyncSummaryModel model;
        // Attached before the summary is set, so that it also watches the model change; a broken
        // model rule then fails this test.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSummary(c->summary());
        QCOMPARE(rows(model), shown);
        // Headers are no rows to pick.
        if (model.rowCount() > 0)
            QVERIFY(!(model.index(0).flags() & Qt::ItemIsSelectable));
    }

    // A change of direction is stored, turns deleting off and plans again without a new scan.
    void directionTurnsDeletingOff()
    {
        auto c = comparison(QStringLiteral("old:f:1:1000000"));
        QTRY_VERIFY(c->plan().has_value());
        c->setDeleting(true);
        // The change replaces the plan, so there may be none for a moment; has_value() has to be
        // tested first.
        QTRY_VERIFY(c->plan().has_value() && !c->plan()->deleteOnServer.isEmpty());
        // Made only now, so that it doesn't record the signal from switching deleting on above.
        QSignalSpy deletingChanged(c.get(), &SyncComparison::deletingChanged);
        c->setDirection(SyncDirection::ToLocal);
        QVERIFY(!c->deleting());
        QVERIFY(!deletingChanged.isEmpty());
        QCOMPARE(m_settings->defaults().get(Settings::SyncDirection), SyncDirection::ToLocal);
        QTRY_VERIFY(c->plan().has_value());
        // The same file that was to be deleted on the server is now to be fetched.
        QCOMPARE(c->plan()->download, QStringList{"old"});
        QCOMPARE(m_scans, 1);
    }
};

QTEST_GUILESS_MAIN(TestSyncComparison)
#include "tst_synccomparison.moc"
