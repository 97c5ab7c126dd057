/*
 * Checks which sessions typed input goes to while typing into all panes is on. The table test sets
 * a BroadcastGroup by hand with three sessions, whose printed text puts each at a password prompt
 * or a command line, and asks alongWith for the receivers. The other test lets WindowPanes keep
 * the group and watches its members and its changed signal while panes are left out, restarted and
 * closed. Neither needs a window, and lists are compared by session pointer and order.
 */
#include "TempSettings.h"
#include "model/HostStore.h"
#include "model/Session.h"
#include "terminal/BroadcastGroup.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/WindowPanes.h"

#include <QSignalSpy>
#include <QTest>
#include <array>

namespace {

// Makes the terminal of each pane WindowPanes creates; the test hands it over as a callback, so
// its signature has to fit.
std::shared_ptr<TerminalRef> newRef(bool hidden)
{
    auto ref = std::make_shared<TerminalRef>();
    ref->setHiddenBehindFiles(hidden);
    return ref;
}

using Sessions = QList<TerminalSession *>;

} // namespace

// Which sessions typing goes to while typing into all panes is on, without a window.
class BroadcastGroupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alongWith_data();
    void alongWith();
    void followsTheWindowsPanes();
};

void BroadcastGroupTest::alongWith_data()
{
    // Three sessions: "p" stands at a password prompt, "-" at a command line. members and
    // expected list sessions by number, in order.
    QTest::addColumn<QString>("states");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("members");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all at a command line") << "---" << true << "012" << 0 << "012";
    QTest::newRow("a prompt is left out") << "--p" << true << "012" << 0 << "01";
    // The source's own state decides who goes along: session 2 is at a prompt, so 0, also at one,
    // stays, and 1, at a command line, drops out.
    QTest::newRow("from a prompt, only prompts") << "p-p" << true << "012" << 2 << "02";
    QTest::newRow("alone at a prompt") << "p--" << true << "012" << 0 << "0";
    QTest::newRow("in the group's order") << "---" << true << "210" << 1 << "210";
    QTest::newRow("source left out") << "---" << true << "12" << 0 << "";
    QTest::newRow("off") << "---" << false << "012" << 0 << "";
}

void BroadcastGroupTest::alongWith()
{
    QFETCH(QString, states);
    QFETCH(bool, active);
    QFETCH(QString, members);
    QFETCH(int, source);
    QFETCH(QString, expected);
    std::array<TerminalSession, 3> sessions;
    for (int i = 0; i < 3; ++i)
        sessions[size_t(i)].printText(states.at(i) == u'p' ? QStringLiteral("Password: ")
                                                           : QStringLiteral("me@box:~$ "));
    // Turns digits into pointers, in the order given: "210" becomes sessions 2, 1 and 0. They
    // point into the array above, so the array must outlive the lists.
    const auto list = [&](const QString &numbers) {
        Sessions result;
        for (QChar number : numbers)
            result << &sessions[size_t(number.digitValue())];
        return result;
    };
    // Declared after the sessions, so it is destroyed before the sessions it refers to.
    BroadcastGroup group;
    group.set(active, list(members));
    QCOMPARE(group.alongWith(&sessions[size_t(source)]), list(expected));
}

// The window's panes keep their group up to date: on and off, panes left out, sessions
// opened, restarted and closed.
void BroadcastGroupTest::followsTheWindowsPanes()
{
    TempSettings settings(TempSettings::ProductDefaults);
    HostStore store(settings.defaults());
    Session session;
    session.host.name = QStringLiteral("A");
    session.host.address = QStringLiteral("a.example");
    WindowPanes panes(session, store, &newRef);
    connect(&panes, &WindowPanes::paneEnding, this, [](const Pane &pane) { pane.ref->end(); });
    panes.split(false, std::nullopt, false);
    panes.split(false, std::nullopt, false);
    // The first pane and two splits. The list is a copy, so its ids and refs can still be used
    // below after panes are closed.
    const QList<Pane> all = panes.panes();
    QCOMPARE(all.size(), 3);

    BroadcastGroup &group = panes.broadcastGroup();
    QSignalSpy changed(&group, &BroadcastGroup::changed);
    // Tells whether changed came since the signals were last cleared, and clears them. Several
    // signals for one step count as one.
    const auto told = [&changed] {
        const bool any = !changed.isEmpty();
        changed.clear();
        return any;
    };
    TerminalSession *a = all[0].ref->openSession();
    TerminalSession *b = all[1].ref->openSession();
    TerminalSession *c = all[2].ref->openSession();
    QVERIFY(!group.active());
    // The three open sessions are not members yet: the group stays empty until typing into all
    // panes is on.
    QCOMPARE(group.members(), Sessions());

    panes.setBroadcast(true);
    QVERIFY(told());
    QVERIFY(group.active());
    QCOMPARE(group.members(), (Sessions{a, b, c}));

    panes.toggleMute(all[1].id);
    QVERIFY(told());
    QCOMPARE(group.members(), (Sessions{a, c}));
    // A pane left out is no source either: what is typed in b goes to no group member, not even b
    // itself.
    QCOMPARE(group.alongWith(b), Sessions());

    // A restart ends the pane's session and opens its next one in its place.
    all[2].ref->end();
    QVERIFY(told());
    QCOMPARE(group.members(), (Sessions{a}));
    TerminalSession *next = all[2].ref->openSession();
    QVERIFY(told());
    QCOMPARE(group.members(), (Sessions{a, next}));

    panes.toggleMute(all[1].id);
    QCOMPARE(group.members(), (Sessions{a, b, next}));
    panes.close(all[0].id);
    QVERIFY(told());
    QCOMPARE(group.members(), (Sessions{b, next}));

    panes.setBroadcast(false);
    QVERIFY(told());
    QVERIFY(!group.active());
    QCOMPARE(group.members(), Sessions());
}

QTEST_GUILESS_MAIN(BroadcastGroupTest)
#include "tst_broadcastgroup.moc"
