/*
 * Checks which panes a snippet goes to, and then what arrives there. The targets() test works on
 * the pane list alone, where broadcast, muted panes and focus decide the choice. The
 * typesIntoTheTargets() test starts real programs in the panes, types one snippet through
 * TerminalViews and compares the bytes each pane was sent. Both write panes as letters, A to C for
 * indices 0 to 2, in their tables and expectations.
 */
#include "LocalPanes.h"
#include "terminal/SnippetTargets.h"
#include "terminal/ui/TerminalViews.h"

#include <QTest>

namespace {

// A raw terminal that shows what it is sent, control characters as ^X.
const QString Cat = QStringLiteral("stty -icanon; exec cat -v");
// A program asking for a password, echo off as such programs do.
const QString Prompt = QStringLiteral("stty -echo; printf 'Password: '; read x; exec cat");

// Goes through the panes in the order given, so the result shows the order of the targets as well
// as their choice: panes with the ids of window panes 0 and 2 give "AC".
QString letters(const LocalPanes &window, const QList<Pane> &panes)
{
    QString result;
    for (const Pane &pane : panes) {
        for (int i = 0; i < 3; ++i) {
            // Panes are matched by id, so a pane that is not one of the window's three adds no
            // letter.
            if (window.pane(i).id == pane.id)
                result += QLatin1Char('A' + i);
        }
    }
    return result;
}

} // namespace

class SnippetTargetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void targets_data();
    void targets();
    void typesIntoTheTargets_data();
    void typesIntoTheTargets();
};

// Three panes A, B, C side by side, B focused unless said otherwise.
void SnippetTargetsTest::targets_data()
{
    QTest::addColumn<bool>("broadcast");
    QTest::addColumn<QString>("muted");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one pane's own") << false << ""
                                    << "B"
                                    << "B";
    QTest::newRow("all panes") << true << ""
                               << "B"
                               << "ABC";
    QTest::newRow("all but the left-out") << true << "C"
                                          << "B"
                                          << "AB";
    // Muting the focused pane takes it out of the broadcast, and the snippet then stays with it
    // alone instead of going to A and C.
    QTest::newRow("focused left out: its own") << true << "B"
                                               << "B"
                                               << "B";
    QTest::newRow("no focus: the first") << false << ""
                                         << ""
                                         << "A";
    // Without a focused pane the broadcast still reaches the panes that are not muted: A is out, B
    // and C remain.
    QTest::newRow("no focus, all panes") << true << "A"
                                         << ""
                                         << "BC";
}

void SnippetTargetsTest::targets()
{
    QFETCH(bool, broadcast);
    QFETCH(QString, muted);
    QFETCH(QString, focused);
    QFETCH(QString, expected);

    LocalPanes window(3);
    for (QChar letter : muted)
        window.panes().toggleMute(window.pane(letter.unicode() - 'A').id);
    // A fresh random id belongs to no pane, which is how an empty "focused" column sets up a
    // window without focus.
    window.panes().setFocused(focused.isEmpty() ? QUuid::createUuid()
                                                : window.pane(focused.at(0).unicode() - 'A').id);
    window.panes().setBroadcast(broadcast);
    QCOMPARE(letters(window, SnippetTargets::of(window.panes())), expected);
}

// A has bracketed paste on; a pane "-" in views has no terminal view.
void SnippetTargetsTest::typesIntoTheTargets_data()
{
    QTest::addColumn<bool>("broadcast");
    QTest::addColumn<QString>("muted");
    QTest::addColumn<QString>("views");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("expected");

    QTest::newRow("focused only") << false << ""
                                  << "ABC" << false << "B";
    QTest::newRow("focused only, Return") << false << ""
                                          << "ABC" << true << "B";
    QTest::newRow("all with Return") << true << ""
                                     << "ABC" << true << "ABC";
    QTest::newRow("all but the left-out") << true << "A"
                                          << "ABC" << false << "BC";
    QTest::newRow("focused left out") << true << "B"
                                      << "ABC" << true << "B";
    QTest::newRow("a pane without view") << true << ""
                                         << "A-C" << false << "AC";
    // Without broadcast there is no second choice: B is the target, has no view, and nothing is
    // typed anywhere.
    QTest::newRow("focused without view") << false << ""
                                          << "A-C" << true << "";
    // "P": that pane's program asks for a password. A snippet goes along only to the panes
    // in the focused pane's state, as keys do.
    QTest::newRow("not to a password prompt") << true << ""
                                              << "ABP" << true << "AB";
    // B has the focus and is at a prompt, so A, also at a prompt, gets the text and C does not.
    QTest::newRow("from a password prompt, to prompts only") << true << ""
                                                             << "PPC" << false << "AB";
    // B has the focus but no view whose state could be compared; the text then goes to A and still
    // not to the prompt in C.
    QTest::newRow("no view in focus: not to a prompt") << true << ""
                                                       << "A-P" << false << "A";
}

void SnippetTargetsTest::typesIntoTheTargets()
{
    QFETCH(bool, broadcast);
    QFETCH(QString, muted);
    QFETCH(QString, views);
    QFETCH(bool, enter);
    QFETCH(QString, expected);

    LocalPanes window(3);
    for (int i = 0; i < 3; ++i) {
        // A pane marked "-" is not started, so window.view(i) stays null for it and the loops
        // below have to check for that.
        if (views.at(i) != QLatin1Char('-'))
            window.start(i, views.at(i) == QLatin1Char('P') ? Prompt : Cat);
    }
    for (int i = 0; i < 3; ++i) {
        if (window.view(i))
            QTRY_VERIFY(window.view(i)->session()->isRunning());
        // The script turns echo off before it prints, so once "Password:" is on the screen the
        // pane is in the state the test needs.
        if (views.at(i) == QLatin1Char('P'))
            QTRY_VERIFY(window.screen(i).contains(QStringLiteral("Password:")));
    }
    // Printed as if it were program output, the sequence switches bracketed paste on in pane A; B
    // and C keep plain typing.
    if (window.view(0))
        window.view(0)->session()->printText(QStringLiteral("\x1b[?2004h")); // as if asked
    for (QChar letter : muted)
        window.panes().toggleMute(window.pane(letter.unicode() - 'A').id);
    window.panes().setFocused(window.pane(1).id);
    window.panes().setBroadcast(broadcast);

    // The snippet holds an escape character that the expected bytes lack: "ls\x1b -l" must arrive
    // as "ls -l", or it could break out of the paste markers.
    TerminalViews::typeSnippet(
        window.panes(), [&window](const Pane &pane) { return window.viewOf(pane); },
        QStringLiteral("ls\x1b -l"), enter);

    // Return is compared as a carriage return after the closing marker, outside the pasted text:
    // with enter set, A gets ESC[200~ls -l ESC[201~ and then "\r".
    const QByteArray tail = enter ? QByteArray("\r") : QByteArray();
    for (int i = 0; i < 3; ++i) {
        if (!window.view(i))
            continue;
        const bool receives = expected.contains(QLatin1Char('A' + i));
        const QByteArray text = i == 0 ? QByteArray("\x1b[200~ls -l\x1b[201~") : "ls -l";
        QTRY_COMPARE(window.sent(i), receives ? text + tail : QByteArray());
        // The program really reads it, escape characters only from the markers (a password
        // prompt shows nothing).
        if (receives && views.at(i) != QLatin1Char('P'))
            QTRY_VERIFY2(window.screen(i).contains(i == 0 ? "^[[200~ls -l^[[201~" : "ls -l"),
                         qPrintable(window.screen(i)));
    }
}

QTEST_MAIN(SnippetTargetsTest)
#include "tst_snippettargets.moc"
