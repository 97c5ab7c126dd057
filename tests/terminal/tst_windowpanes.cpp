/*
 * Tests the tree of panes in a terminal window: opening it from a session's saved layout,
 * splitting and closing panes, and what that does to focus, broadcast, muting and titles. Most
 * tests build a window with window(), which records each new pane under a letter in m_notation,
 * then compare the tree written as text, such as "row(A,col(B,C))". The windows read the store
 * that init() makes for each test, and as locals of the tests they are gone before cleanup() takes
 * it away.
 */
#include "PaneNotation.h"
#include "TempSettings.h"
#include "TestHosts.h"
#include "model/HostStore.h"
#include "model/Session.h"
#include "terminal/TerminalRef.h"
#include "terminal/WindowPanes.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using TestHosts::server;

// Keeps the order of the panes and repeats a name when two panes show the same server.
QStringList names(const QList<Pane> &panes)
{
    QStringList result;
    for (const Pane &pane : panes)
        result.append(pane.host.name);
    return result;
}

} // namespace

class WindowPanesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensTheSavedLayout_data();
    void opensTheSavedLayout();
    void splitAddsNextToTheFocusedPane_data();
    void splitAddsNextToTheFocusedPane();
    void splitTakesTheServer();
    void splitBehindFiles();
    void closeDissolvesTheInnerSplit();
    void closeLastButOne_data();
    void closeLastButOne();
    void closeChangesNothing_data();
    void closeChangesNothing();
    void currentFallsBackToTheFirstPane();
    void joiningLeavesOutMutedPanes();
    void liveServersFromTheStore();

private:
    // A window of one pane "A"; each letter of splits is one side-by-side (lowercase) or
    // top-and-bottom (uppercase) split of the focused pane, the new pane named after it.
    std::unique_ptr<WindowPanes> window(const QString &splits = {});
    QString text(const WindowPanes &panes);

    // Declared before m_store, so that destruction in reverse order also lets the store go before
    // the settings it was built on.
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<HostStore> m_store;
    PaneNotation m_notation;
};

void WindowPanesTest::init()
{
    m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
    m_store = std::make_unique<HostStore>(m_settings->defaults());
    // Forgets the panes of the previous test or data row, since each window names its panes from
    // "A" on again.
    m_notation = PaneNotation();
}

void WindowPanesTest::cleanup()
{
    // The store goes first because it was built on the defaults of m_settings.
    m_store.reset();
    m_settings.reset();
}

// Applies the letters from left to right, each to the pane made by the one before, because a split
// moves the focus to its new pane. With "bC", B goes beside A, then C goes below B:
// row(A,col(B,C)).
std::unique_ptr<WindowPanes> WindowPanesTest::window(const QString &splits)
{
    Session session;
    session.host = server(QStringLiteral("A"));
    auto panes = std::make_unique<WindowPanes>(session, *m_store, &PaneNotation::newRef);
    m_notation.name(QStringLiteral("A"), panes->current());
    for (const QChar letter : splits) {
        // Servers are named in uppercase whichever way the split goes, so "b" and "B" both make a
        // pane called B.
        const QString name = letter.toUpper();
        panes->split(letter.isUpper(), server(name), false);
        // Has to happen before the next split, while current() is still the pane just made.
        m_notation.name(name, panes->current());
    }
    return panes;
}

QString WindowPanesTest::text(const WindowPanes &panes)
{
    return m_notation.text(panes.layout());
}

void WindowPanesTest::opensTheSavedLayout_data()
{
    QTest::addColumn<std::optional<SavedLayout>>("saved");
    QTest::addColumn<QStringList>("panes");
    QTest::addColumn<bool>("asSaved");

    const SavedLayout a = SavedLayout::pane(server("A"));
    const SavedLayout b = SavedLayout::pane(server("B"));
    QTest::newRow("none: one pane of the server")
        << std::optional<SavedLayout>() << QStringList{"S"} << false;
    QTest::newRow("two servers") << std::optional(SavedLayout::split(false, {a, b}))
                                 << QStringList{"A", "B"} << true;
    // A split in a split with only B at the bottom: one pane opens, yet saved() must still equal
    // the nested layout that was given.
    QTest::newRow("one-child splits")
        << std::optional(SavedLayout::split(true, {SavedLayout::split(false, {b})}))
        << QStringList{"B"} << true;
    // Splits without a pane leave nothing to open, so the session's own server S is used, and
    // saved() gives that single pane instead of the empty tree.
    QTest::newRow("no pane in it: one pane of the server")
        << std::optional(SavedLayout::split(false, {SavedLayout::split(true, {})}))
        << QStringList{"S"} << false;
}

void WindowPanesTest::opensTheSavedLayout()
{
    QFETCH(std::optional<SavedLayout>, saved);
    QFETCH(QStringList, panes);
    QFETCH(bool, asSaved);

    Session session;
    session.host = server("S");
    session.layout = saved;
    const WindowPanes window(session, *m_store, &PaneNotation::newRef);
    QCOMPARE(names(window.panes()), panes);
    // The focus starts on the first pane, whatever the layout.
    QCOMPARE(window.focused(), window.panes().constFirst().id);
    QCOMPARE(window.current(), window.panes().constFirst());
    if (asSaved)
        QVERIFY(window.saved() == *saved);
    else
        QVERIFY(window.saved() == SavedLayout::pane(session.host));
    QVERIFY(!window.broadcast());
}

void WindowPanesTest::splitAddsNextToTheFocusedPane_data()
{
    QTest::addColumn<QString>("splits");
    QTest::addColumn<QString>("expected");

    QTest::newRow("side by side") << "b"
                                  << "row(A,B)";
    QTest::newRow("again side by side: one row") << "bc"
                                                 << "row(A,B,C)";
    QTest::newRow("then top and bottom: nested") << "bC"
                                                 << "row(A,col(B,C))";
    QTest::newRow("top and bottom") << "B"
                                    << "col(A,B)";
}

void WindowPanesTest::splitAddsNextToTheFocusedPane()
{
    QFETCH(QString, splits);
    QFETCH(QString, expected);

    // Makes all splits but the last, so that the spies and the root id taken below frame exactly
    // one split. For "bC" the window starts as row(A,B) and C is the split under test.
    const std::unique_ptr<WindowPanes> panes = window(splits.left(splits.size() - 1));
    const QUuid before = panes->layout().id();
    QSignalSpy layoutChanged(panes.get(), &WindowPanes::layoutChanged);
    QSignalSpy focusedChanged(panes.get(), &WindowPanes::focusedChanged);
    const QString last = splits.right(1);
    panes->split(last.at(0).isUpper(), server(last.toUpper()), false);
    m_notation.name(last.toUpper(), panes->current());

    QCOMPARE(text(*panes), expected);
    QCOMPARE(panes->current().host.name, last.toUpper());
    QCOMPARE(panes->focused(), panes->current().id);
    QCOMPARE(layoutChanged.size(), 1);
    QCOMPARE(focusedChanged.size(), 1);
    // With one letter the root was pane A itself, so the split has to become a new root with
    // another id. With two, the root is already a row and keeps its id, whether C joins that row
    // ("bc") or is nested in a column inside it ("bC").
    if (splits.size() == 1)
        QVERIFY(panes->layout().id() != before); // a new split around the single pane
    else
        QCOMPARE(panes->layout().id(), before);
}

void WindowPanesTest::splitTakesTheServer()
{
    const std::unique_ptr<WindowPanes> panes = window("b");
    // Without a server the new pane takes that of the focused pane, here B, not the session's
    // server A.
    panes->split(false, std::nullopt, false);
    QCOMPARE(names(panes->panes()), QStringList({"A", "B", "B"}));
    const Pane made = panes->current();
    // The two panes share the server but nothing else: each has its own id and its own terminal.
    QVERIFY(made.id != m_notation.pane("B").id);
    QVERIFY(made.ref && made.ref != m_notation.pane("B").ref);
    QVERIFY(!made.ref->hiddenBehindFiles());

    // The focus is on the second B by now, so X comes after it.
    panes->split(true, server("X"), false);
    QCOMPARE(names(panes->panes()), QStringList({"A", "B", "B", "X"}));
}

void WindowPanesTest::splitBehindFiles()
{
    const std::unique_ptr<WindowPanes> panes = window();
    // The last argument concerns the new pane's terminal alone; A, which was there before, must
    // stay as it was.
    panes->split(false, std::nullopt, true);
    QVERIFY(panes->current().ref->hiddenBehindFiles());
    QVERIFY(!m_notation.pane("A").ref->hiddenBehindFiles());
}

void WindowPanesTest::closeDissolvesTheInnerSplit()
{
    const std::unique_ptr<WindowPanes> panes = window("bC");
    // The outer row has to survive: closing C leaves B alone in the inner column, and only that
    // column gives way to its remaining pane.
    const QUuid outer = panes->layout().id();
    // A copy, because the id and the terminal are still needed for the checks after the pane has
    // left the tree.
    const Pane c = m_notation.pane("C");
    // Gives C a title and a mute, so that the checks below can tell whether close() forgets what
    // was kept under its id.
    panes->setTitle(c.id, "top");
    panes->toggleMute(c.id);
    panes->setBroadcast(true);

    QSignalSpy ending(panes.get(), &WindowPanes::paneEnding);
    // The listener ends the session through the pane that the signal carries, so that pane must
    // still have its ref when paneEnding is sent.
    connect(panes.get(), &WindowPanes::paneEnding, this, [](const Pane &pane) { pane.ref->end(); });
    c.ref->openSession();
    QVERIFY(c.ref->session());
    panes->close(c.id);

    QCOMPARE(text(*panes), QStringLiteral("row(A,B)"));
    QCOMPARE(panes->layout().id(), outer);
    QCOMPARE(ending.size(), 1);
    QCOMPARE(ending.at(0).at(0).value<Pane>(), c);
    QVERIFY(!c.ref->session());
    QVERIFY(!panes->titles().contains(c.id));
    QVERIFY(!panes->isMuted(c.id));
    // C had the focus. It passes to the first pane of the window, A, not to C's neighbour B.
    QCOMPARE(panes->focused(), m_notation.pane("A").id);
    QVERIFY(panes->broadcast()); // two panes are left
}

void WindowPanesTest::closeLastButOne_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("the focused pane") << "B";
    QTest::newRow("another pane") << "A";
}

// B is closed in both rows, once with the focus and once without. A then becomes the root itself,
// with no split around it, and broadcast goes off because a single pane has no other to share its
// input with.
void WindowPanesTest::closeLastButOne()
{
    QFETCH(QString, focus);
    const std::unique_ptr<WindowPanes> panes = window("b");
    panes->setFocused(m_notation.pane(focus).id);
    panes->setBroadcast(true);
    // Made after broadcast is switched on, so the one signal counted is the switching off by
    // close().
    QSignalSpy broadcastChanged(panes.get(), &WindowPanes::broadcastChanged);

    panes->close(m_notation.pane("B").id);
    QVERIFY(panes->layout().isPane());
    QCOMPARE(text(*panes), QStringLiteral("A"));
    QVERIFY(!panes->broadcast());
    QCOMPARE(broadcastChanged.size(), 1);
    QCOMPARE(panes->focused(), m_notation.pane("A").id);
}

void WindowPanesTest::closeChangesNothing_data()
{
    QTest::addColumn<QString>("splits");
    QTest::addColumn<bool>("unknown");
    // No letters means a window of just A, which close() refuses to take away.
    QTest::newRow("the only pane") << "" << false;
    QTest::newRow("a pane not in the tree") << "b" << true;
}

void WindowPanesTest::closeChangesNothing()
{
    QFETCH(QString, splits);
    QFETCH(bool, unknown);
    const std::unique_ptr<WindowPanes> panes = window(splits);
    // Broadcast can be on even with a single pane. A close that removes nothing must leave it on,
    // unlike one that goes from two panes to one.
    panes->setBroadcast(true);
    const PaneLayout before = panes->layout();
    const QUuid focused = panes->focused();
    QSignalSpy layoutChanged(panes.get(), &WindowPanes::layoutChanged);
    QSignalSpy ending(panes.get(), &WindowPanes::paneEnding);

    panes->close(unknown ? QUuid::createUuid() : panes->current().id);
    QVERIFY(panes->layout() == before);
    QCOMPARE(panes->focused(), focused);
    QVERIFY(panes->broadcast());
    QCOMPARE(layoutChanged.size(), 0);
    QCOMPARE(ending.size(), 0);
}

void WindowPanesTest::currentFallsBackToTheFirstPane()
{
    const std::unique_ptr<WindowPanes> panes = window("bc");
    panes->setFocused(m_notation.pane("B").id);
    QCOMPARE(panes->current(), m_notation.pane("B"));
    // An id that belongs to no pane is no error: current() answers with the first pane, A, instead
    // of B.
    panes->setFocused(QUuid::createUuid());
    QCOMPARE(panes->current(), m_notation.pane("A"));

    // A split then goes next to the pane that counts as current.
    panes->split(false, server("N"), false);
    m_notation.name("N", panes->current());
    QCOMPARE(text(*panes), QStringLiteral("row(A,N,B,C)"));
    // The split also ends the fallback, as the focus is now the id of a pane in the tree.
    QCOMPARE(panes->focused(), m_notation.pane("N").id);
}

void WindowPanesTest::joiningLeavesOutMutedPanes()
{
    const std::unique_ptr<WindowPanes> panes = window("bC");
    panes->setBroadcast(true);
    panes->setFocused(m_notation.pane("A").id);
    QCOMPARE(names(panes->joining()), QStringList({"A", "B", "C"}));

    QSignalSpy mutedChanged(panes.get(), &WindowPanes::mutedChanged);
    panes->toggleMute(m_notation.pane("B").id);
    QVERIFY(panes->isMuted(m_notation.pane("B").id));
    QCOMPARE(names(panes->joining()), QStringList({"A", "C"})); // the one typed in, too

    // Unmuted, B returns to its place between A and C, not to the end.
    panes->toggleMute(m_notation.pane("B").id);
    QVERIFY(!panes->isMuted(m_notation.pane("B").id));
    QCOMPARE(names(panes->joining()), QStringList({"A", "B", "C"}));
    QCOMPARE(mutedChanged.size(), 2);
}

// A pane keeps the Host value it was made with, while live() looks that host up in the store. The
// lookup still succeeds after a rename, so it does not go by the name.
void WindowPanesTest::liveServersFromTheStore()
{
    Host one = server("One");
    Host two = server("Two");
    m_store->setHosts({one, two});
    Session session;
    session.host = one;
    session.layout = SavedLayout::split(false, {SavedLayout::pane(one), SavedLayout::pane(two)});
    const WindowPanes panes(session, *m_store, &PaneNotation::newRef);
    QCOMPARE(names(panes.panes()), QStringList({"One", "Two"}));
    QVERIFY(panes.saved() == *session.layout);

    two.name = QStringLiteral("Two, renamed");
    m_store->save(two);
    QCOMPARE(panes.panes().at(1).host.name, QStringLiteral("Two")); // as it was when made
    QCOMPARE(panes.live(panes.panes().at(1).host), two);
    // Expects the layout with the second server as it was just saved, not with the copy the pane
    // holds.
    QVERIFY(panes.saved() ==
            SavedLayout::split(false, {SavedLayout::pane(one), SavedLayout::pane(two)}));

    // A server the store does not have comes back unchanged, so live() has an answer for it too.
    const Host gone = server("Gone");
    QCOMPARE(panes.live(gone), gone);
}

QTEST_GUILESS_MAIN(WindowPanesTest)
#include "tst_windowpanes.moc"
