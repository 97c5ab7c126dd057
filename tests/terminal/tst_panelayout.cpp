/*
 * Checks the tree of rows, columns and panes that makes up a terminal tab: loading it from and
 * saving it to its stored form, looking panes up, splitting one and removing one. Trees are
 * written as text such as "row(A,col(B,C))", built into layouts, changed, and written back as text
 * to compare. A layout is a value, so splitting() and removing() return a new tree, while the
 * nodes they keep carry their ids and their shared terminal handles over. A split left with a
 * single child by a removal gives way to that child.
 */
#include "PaneNotation.h"
#include "TestHosts.h"
#include "model/Session.h"
#include "terminal/PaneLayout.h"
#include "terminal/TerminalRef.h"

#include <QSet>
#include <QTest>

namespace {

using TestHosts::server;

// A saved layout written like the pane notation, each letter a server of that name.
SavedLayout savedTree(const QString &text, int &at)
{
    // Recursive descent with one shared position: each call starts at its own node and leaves the
    // position just behind it. For "row(A,B)" it goes from 0 to 4, reads A, steps over the comma
    // at 5, reads B at 6, and the bracket at 7 ends the loop.
    if (text.mid(at, 4) == QLatin1String("row(") || text.mid(at, 4) == QLatin1String("col(")) {
        const bool vertical = text.mid(at, 3) == QLatin1String("col");
        at += 4;
        std::vector<SavedLayout> children;
        while (at < text.size() && text[at] != u')') {
            children.push_back(savedTree(text, at));
            if (at < text.size() && text[at] == u',')
                ++at;
        }
        // Steps over the closing bracket, so that the caller finds the comma or bracket that
        // follows this split.
        ++at;
        return SavedLayout::split(vertical, std::move(children));
    }
    // The letter is taken at the old position and the position moves on by one in the same
    // expression.
    return SavedLayout::pane(server(text.mid(at++, 1)));
}

SavedLayout savedTree(const QString &text)
{
    int at = 0;
    return savedTree(text, at);
}

// The tree's shape with each pane written as its server's name.
QString shape(const PaneLayout &layout)
{
    // A split is written with its brackets even around one child, so "row(A)" and "A" stay
    // distinct in the comparisons.
    if (layout.isPane())
        return layout.pane().host.name;
    QStringList children;
    for (const PaneLayout &child : layout.children())
        children.append(shape(child));
    return (layout.vertical() ? QStringLiteral("col(") : QStringLiteral("row(")) +
           children.join(u',') + u')';
}

// Gathers the ids of splits as well as panes, parents first, so that an id used by both a split
// and a pane would show up as a duplicate.
void collectIds(const PaneLayout &layout, QList<QUuid> &ids)
{
    ids.append(layout.id());
    for (const PaneLayout &child : layout.children())
        collectIds(child, ids);
}

} // namespace

class PaneLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromSavedKeepsTheShape_data();
    void fromSavedKeepsTheShape();
    void savedPassesServersThroughTransform();
    void panesInTreeOrder();
    void splitting_data();
    void splitting();
    void splittingKeepsSplitIdentities();
    void removing_data();
    void removing();
    void removingKeepsTheOuterSplit();
    void copiesShareTheTerminal();
};

void PaneLayoutTest::fromSavedKeepsTheShape_data()
{
    QTest::addColumn<QString>("saved");
    QTest::newRow("one pane") << "A";
    QTest::newRow("two servers side by side") << "row(A,B)";
    QTest::newRow("nested") << "row(A,col(B,C),D)";
    // Splits with one child are legal in a saved layout and are loaded as they stand; they are not
    // folded into the child.
    QTest::newRow("one-child split") << "row(A)";
    QTest::newRow("one-child split inside") << "col(A,row(B))";
    QTest::newRow("split of one-child splits") << "row(col(A),col(row(B)))";
}

void PaneLayoutTest::fromSavedKeepsTheShape()
{
    QFETCH(QString, saved);
    const SavedLayout input = savedTree(saved);
    int made = 0;
    // The factory is called for a terminal handle per pane. Counting the calls shows that splits
    // do not ask for one: made must equal the number of panes.
    const PaneLayout layout = PaneLayout::fromSaved(input, [&made](bool hidden) {
        ++made;
        return PaneNotation::newRef(hidden);
    });

    QCOMPARE(shape(layout), saved);
    // With a transform that returns the server unchanged, saving gives back exactly what was
    // loaded.
    QVERIFY(layout.saved([](const Host &host) { return host; }) == input);

    // Every node new and distinct, every pane its own new, empty terminal handle.
    QList<QUuid> ids;
    collectIds(layout, ids);
    // A set drops duplicates, so equal sizes mean that no id occurs twice.
    QCOMPARE(QSet<QUuid>(ids.cbegin(), ids.cend()).size(), ids.size());
    QVERIFY(!ids.contains(QUuid()));
    const QList<Pane> panes = layout.panes();
    QCOMPARE(made, panes.size());
    QSet<TerminalRef *> refs;
    for (const Pane &pane : panes) {
        QVERIFY(pane.ref);
        QVERIFY(!pane.ref->session());
        QVERIFY(!pane.ref->hiddenBehindFiles());
        QVERIFY(!pane.ref->logFolder());
        refs.insert(pane.ref.get());
    }
    // Handles are compared by address: two panes sharing one would leave the set smaller than the
    // list.
    QCOMPARE(refs.size(), panes.size());

    // Opened again, the same saved form gives new identities.
    const PaneLayout again = PaneLayout::fromSaved(input, &PaneNotation::newRef);
    QVERIFY(again.id() != layout.id());
    QVERIFY(again.panes().constFirst().id != panes.constFirst().id);
}

void PaneLayoutTest::savedPassesServersThroughTransform()
{
    const PaneLayout layout =
        PaneLayout::fromSaved(savedTree("row(A,col(B,A))"), &PaneNotation::newRef);
    // The lambda takes its own copy of the server and marks the name, so a name without the mark
    // in the result would be one that bypassed the transform. A stands in the tree twice and must
    // be marked both times.
    const SavedLayout saved = layout.saved([](Host host) {
        host.name += QStringLiteral("'");
        return host;
    });
    QCOMPARE(saved.kind, SavedLayout::Kind::Split);
    QCOMPARE(saved.vertical, false);
    QCOMPARE(saved.children.size(), size_t(2));
    QCOMPARE(saved.children[0].host.name, QStringLiteral("A'"));
    QCOMPARE(saved.children[1].vertical, true);
    QCOMPARE(saved.children[1].children[0].host.name, QStringLiteral("B'"));
    QCOMPARE(saved.children[1].children[1].host.name, QStringLiteral("A'"));
}

void PaneLayoutTest::panesInTreeOrder()
{
    PaneNotation notation;
    const PaneLayout layout = notation.tree("row(A,col(B,row(C,D)),E)");
    QStringList names;
    for (const Pane &pane : layout.panes())
        names.append(pane.host.name);
    QCOMPARE(names, QStringList({"A", "B", "C", "D", "E"}));
    // The notation hands out the same pane for the same letter, so D can be looked up by the id it
    // has in the tree.
    QCOMPARE(layout.pane(notation.pane("D").id), notation.pane("D"));
    QVERIFY(!layout.pane(QUuid::createUuid()));
    QVERIFY(!layout.pane(layout.id())); // a split is no pane
}

void PaneLayoutTest::splitting_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QString>("expected");

    // The new pane N goes right after its target. Where the target's parent already runs the
    // wanted way, N joins it as a sibling; otherwise a new split holding target and N takes the
    // target's place.
    QTest::newRow("one pane side by side") << "A"
                                           << "A" << false << "row(A,N)";
    QTest::newRow("one pane top and bottom") << "A"
                                             << "A" << true << "col(A,N)";
    QTest::newRow("again the same way: one flat row") << "row(A,B)"
                                                      << "B" << false << "row(A,B,N)";
    QTest::newRow("right after the target") << "row(A,B)"
                                            << "A" << false << "row(A,N,B)";
    QTest::newRow("the other way: nested") << "row(A,B)"
                                           << "B" << true << "row(A,col(B,N))";
    QTest::newRow("deep, same way") << "row(A,col(B,C))"
                                    << "C" << true << "row(A,col(B,C,N))";
    QTest::newRow("deep, other way") << "row(A,col(B,C))"
                                     << "C" << false << "row(A,col(B,row(C,N)))";
    QTest::newRow("one-child split, same way") << "row(A)"
                                               << "A" << false << "row(A,N)";
    // The column runs the other way, so it stays with its single child, which is now the row of A
    // and N.
    QTest::newRow("one-child split, other way") << "col(A)"
                                                << "A" << false << "col(row(A,N))";
    // The notation makes a pane for X that is not in the tree, so its id matches nothing and the
    // tree comes back unchanged.
    QTest::newRow("no such pane") << "row(A,B)"
                                  << "X" << false << "row(A,B)";
}

void PaneLayoutTest::splitting()
{
    QFETCH(QString, tree);
    QFETCH(QString, target);
    QFETCH(bool, vertical);
    QFETCH(QString, expected);

    PaneNotation notation;
    const PaneLayout layout = notation.tree(tree);
    const Pane added = notation.pane(QStringLiteral("N"));
    const PaneLayout result = layout.splitting(notation.pane(target).id, added, vertical);
    QCOMPARE(notation.text(result), expected);
    QCOMPARE(notation.text(layout), tree); // a value: the old tree stays as it was
}

void PaneLayoutTest::splittingKeepsSplitIdentities()
{
    PaneNotation notation;
    const PaneLayout layout = notation.tree("row(A,col(B,C))");
    // The id of the column, kept to follow it through both changes below.
    const QUuid inner = layout.children()[1].id();

    // Joining a row keeps that row.
    const PaneLayout flat = layout.splitting(notation.pane("A").id, notation.pane("N"), false);
    QCOMPARE(flat.id(), layout.id());
    // N went in behind A, which moves the column from index 1 to index 2.
    QCOMPARE(flat.children()[2].id(), inner);

    // A new split around the target is new; the splits above it keep theirs.
    const PaneLayout nested = layout.splitting(notation.pane("C").id, notation.pane("M"), false);
    QCOMPARE(nested.id(), layout.id());
    QCOMPARE(nested.children()[1].id(), inner);
    // The tree is now row(A,N?) no further than its column: col(B,row(C,M)), whose second child is
    // the split just made.
    const QUuid made = nested.children()[1].children()[1].id();
    QVERIFY(made != inner && made != layout.id() && made != notation.pane("C").id);
}

void PaneLayoutTest::removing_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected"); // empty: no tree left

    QTest::newRow("the only pane") << "A"
                                   << "A"
                                   << "";
    // One child is left, so the row itself goes and the tree is a lone pane.
    QTest::newRow("two: the other stays alone") << "row(A,B)"
                                                << "B"
                                                << "A";
    QTest::newRow("three: the row stays") << "row(A,B,C)"
                                          << "B"
                                          << "row(A,C)";
    QTest::newRow("inner split dissolves") << "row(A,col(B,C))"
                                           << "C"
                                           << "row(A,B)";
    // The row is left with just the column, which therefore becomes the root.
    QTest::newRow("both levels dissolve") << "row(A,col(B,C))"
                                          << "A"
                                          << "col(B,C)";
    // Folding goes on downwards: without A the row gives way to col(B), and that one-child column
    // gives way to B.
    QTest::newRow("one-child split left") << "row(A,col(B))"
                                          << "A"
                                          << "B";
    // Here it works upwards: without B the column is empty and goes, which leaves the row with A
    // alone, so the row goes too.
    QTest::newRow("pane of a one-child split") << "row(A,col(B))"
                                               << "B"
                                               << "A";
    QTest::newRow("no such pane") << "row(A,col(B,C))"
                                  << "X"
                                  << "row(A,col(B,C))";
}

void PaneLayoutTest::removing()
{
    QFETCH(QString, tree);
    QFETCH(QString, target);
    QFETCH(QString, expected);

    PaneNotation notation;
    const PaneLayout layout = notation.tree(tree);
    const std::optional<PaneLayout> result = layout.removing(notation.pane(target).id);
    // Removing the last pane gives no layout, written here as an empty text; the optional is
    // tested before it is dereferenced.
    QCOMPARE(result ? notation.text(*result) : QString(), expected);
}

void PaneLayoutTest::removingKeepsTheOuterSplit()
{
    PaneNotation notation;
    const PaneLayout layout = notation.tree("row(A,col(B,C),D)");
    const std::optional<PaneLayout> result = layout.removing(notation.pane("C").id);
    QVERIFY(result);
    QCOMPARE(result->id(), layout.id());
    // The column had B left and dissolved, so B itself, with its own id, stands at index 1. The
    // row still has three children and stays.
    QCOMPARE(result->children()[1].id(), notation.pane("B").id);

    const std::optional<PaneLayout> fewer = layout.removing(notation.pane("A").id);
    QVERIFY(fewer);
    QCOMPARE(fewer->id(), layout.id());
    // With A gone the column moves to index 0 with its id kept; the row has two children left and
    // so remains.
    QCOMPARE(fewer->children()[0].id(), layout.children()[1].id());
}

void PaneLayoutTest::copiesShareTheTerminal()
{
    PaneNotation notation;
    const PaneLayout layout = notation.tree("row(A,B)");
    // This gives row(col(A,N),B). Taking N out again dissolves the column, which must lead back to
    // a tree equal to the first.
    const PaneLayout split = layout.splitting(notation.pane("A").id, notation.pane("N"), true);
    const std::optional<PaneLayout> removed = split.removing(notation.pane("N").id);
    QVERIFY(removed);
    // The terminal handle is the same object in the split tree and in the one after the removal,
    // so a running session would survive both edits.
    QCOMPARE(removed->panes().constFirst().ref.get(), notation.pane("A").ref.get());
    QCOMPARE(split.panes().constFirst().ref.get(), notation.pane("A").ref.get());
    QVERIFY(*removed == layout);
}

QTEST_GUILESS_MAIN(PaneLayoutTest)
#include "tst_panelayout.moc"
