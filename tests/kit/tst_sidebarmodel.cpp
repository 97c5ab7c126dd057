/*
 * Checks the flat list that a settings sidebar shows: groups of panes laid out one after another,
 * with a header row before each group that has a title and panes. It also covers what makes two
 * panes or two icons equal, which lookups depend on.
 */
#include "kit/SidebarModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {
SidebarPane pane(const QString &id)
{
    // The title is the id in capitals, so a test can tell which of the two a role returned.
    return SidebarPane{id, id.toUpper(), PaneIcon::general()};
}
} // namespace

class TestSidebarModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rows();
    void emptyGroups();
    void paneIdentity();
    void presets();
};

void TestSidebarModel::rows()
{
    const QList<SidebarGroup> groups{
        {1, std::nullopt, {pane("general"), pane("appearance")}},
        {2, QStringLiteral("Data & <b>more</b>"), {pane("passwords")}},
    };
    SidebarModel model(groups);
    // Examines the model as soon as it is attached and reports broken model rules as failures of
    // this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Two panes, a header and one more pane: rows 0 to 3.
    QCOMPARE(model.rowCount(), 4);
    // A group without title has no header row.
    QCOMPARE(model.index(0).data(SidebarModel::HeaderRole).toBool(), false);
    QCOMPARE(model.index(0).data().toString(), QStringLiteral("GENERAL"));
    QCOMPARE(model.index(2).data(SidebarModel::HeaderRole).toBool(), true);
    QCOMPARE(model.index(2).data().toString(), QStringLiteral("Data & <b>more</b>"));
    QCOMPARE(model.index(2).flags(), Qt::NoItemFlags);
    QVERIFY(!model.index(2).data(SidebarModel::PaneRole).isValid());
    QVERIFY(model.index(3).flags() & Qt::ItemIsSelectable);
    QCOMPARE(model.index(3).data(SidebarModel::PaneRole).value<SidebarPane>().id,
             QStringLiteral("passwords"));

    // Headers count as rows, so passwords, the third pane, is at row 3 and not 2.
    QCOMPARE(model.rowOf(QStringLiteral("appearance")), 1);
    QCOMPARE(model.rowOf(QStringLiteral("passwords")), 3);
    QCOMPARE(model.rowOf(QStringLiteral("missing")), -1);
}

void TestSidebarModel::emptyGroups()
{
    // A group with no panes shows nothing, not even its header.
    SidebarModel model({{1, QStringLiteral("Empty"), {}}, {2, std::nullopt, {}}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);

    SidebarModel none({});
    QCOMPARE(none.rowCount(), 0);
    QCOMPARE(none.rowOf(QStringLiteral("general")), -1);
}

void TestSidebarModel::paneIdentity()
{
    SidebarPane renamed = pane("general");
    renamed.title = QStringLiteral("Allgemein");
    // The id alone decides equality. The hash has to agree, or a renamed pane would be lost in a
    // hash or set.
    QCOMPARE(renamed, pane("general"));
    QCOMPARE(qHash(renamed), qHash(pane("general")));
    QVERIFY(!(pane("general") == pane("files")));
}

void TestSidebarModel::presets()
{
    // Compares addresses: each call returns the same shared object, not a copy.
    QCOMPARE(&PaneIcon::general(), &PaneIcon::general());
    QCOMPARE(PaneIcon::general().symbol, QStringLiteral("gearshape.fill"));
    QCOMPARE(PaneIcon::ai().symbol, QStringLiteral("sparkles"));
    // Files and search share a colour, so the symbol alone tells them apart in the next check.
    QVERIFY(PaneIcon::files() ==
            (PaneIcon{QStringLiteral("folder.fill"), PaneIcon::search().color}));
    QVERIFY(!(PaneIcon::files() == PaneIcon::search()));
    QVERIFY(!(PaneIcon::general() == PaneIcon::keyboard()));
}

QTEST_GUILESS_MAIN(TestSidebarModel)
#include "tst_sidebarmodel.moc"
