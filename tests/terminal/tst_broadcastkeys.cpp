/*
 * Runs real programs in a window of four panes and checks which panes get a key typed into one of
 * them. Each test builds a Window, waits for ready, turns typing into all panes on with typeInAll,
 * sends events to the view it returns and compares the bytes each pane has sent. Those bytes are
 * forgotten at the end of typeInAll, so the comparisons cover only the test's own input. Programs
 * and emulators work on their own time, so expected results are polled for.
 */
#include "LocalPanes.h"
#include "terminal/PasswordPrompt.h"
#include "terminal/ui/BroadcastKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

namespace {

// An interactive shell, and a program asking for a password (echo off, as such programs do).
const QString Shell = QStringLiteral("export PS1='shell$ '; exec /bin/sh -i");
// After the password line is read, cat takes over and keeps the pane's program running.
const QString Prompt = QStringLiteral("stty -echo; printf 'Password: '; read x; exec cat");

// A window's panes: two shells (0, 1) and two password prompts (2, 3), with its key monitor
// typing into all panes.
struct Window {
    // Members are destroyed in reverse order, so this must stay above owner: the monitor, which is
    // handed owner, uses the group and the views of these panes.
    LocalPanes local{4};
    QObject owner;
    BroadcastKeys *keys;

    // The view lookup captures this, so the monitor depends on the Window staying where it was
    // built.
    Window()
        : keys(new BroadcastKeys(
              local.panes().broadcastGroup(),
              [this](const TerminalSession *session) { return local.viewOf(session); }, &owner))
    {
        for (int i = 0; i < 4; ++i)
            local.start(i, i < 2 ? Shell : Prompt);
    }

    // Tells whether all four programs have got as far as the tests need. It is meant to be polled,
    // as the programs start at their own pace.
    bool ready()
    {
        for (int i = 0; i < 4; ++i) {
            const bool atPrompt =
                PasswordPrompt::isAtPasswordPrompt(local.view(i)->emulator().get(), true);
            // Panes 2 and 3 must be at a password prompt, 0 and 1 must not. A shell that has
            // printed nothing yet is not at a password prompt either, so the shells must also show
            // their "$".
            if (atPrompt != (i >= 2) || (i < 2 && !local.screen(i).contains(QStringLiteral("$"))))
                return false;
        }
        return true;
    }

    // Turns typing into all panes on and gives pane source the focus in the active window.
    QuillmereTerminalView *typeInAll(int source)
    {
        local.panes().setBroadcast(true);
        local.window().activateWindow();
        // Without an active window the view can't hold the keyboard focus. Callers check for the
        // null pointer before they type.
        if (!QTest::qWaitForWindowActive(&local.window()))
            return nullptr;
        local.view(source)->setFocus(Qt::OtherFocusReason);
        // Last, so that whatever the panes sent while starting or gaining focus doesn't count as
        // typed.
        local.forgetSent();
        return local.view(source);
    }

    // Each digit is a pane number, so "23" leaves out panes 2 and 3. It toggles: the same digit
    // twice would bring the pane back.
    void mute(const QString &indexes)
    {
        for (QChar index : indexes)
            local.panes().toggleMute(local.pane(index.digitValue()).id);
    }
};

} // namespace

class BroadcastKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void relay_data();
    void relay();
    void viewKeysStayInTheView();
    void inputMethodCommits();
    void otherWindowsKeepTheirKeys();
    void monitorGoes_data();
    void monitorGoes();
};

// The receivers column lists the panes that must send the same bytes as the source; the others
// must send nothing. Shells go with shells and prompts with prompts: a key typed in pane 2 is
// expected in 3, not in 0 or 1.
void BroadcastKeysTest::relay_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("muted");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("receivers");

    // Held as int because the type of each value must match its column, and Qt's enums and flags
    // would not.
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier,
              shift = Qt::ShiftModifier;
    QTest::newRow("text at a shell") << 0 << "" << int(Qt::Key_X) << none << "1";
    QTest::newRow("text at a prompt") << 2 << "" << int(Qt::Key_X) << none << "3";
    QTest::newRow("Return at a shell") << 1 << "" << int(Qt::Key_Return) << none << "0";
    QTest::newRow("arrow at a prompt") << 3 << "" << int(Qt::Key_Left) << none << "2";
    QTest::newRow("from a left-out pane") << 0 << "0" << int(Qt::Key_X) << none << "";
    QTest::newRow("to a left-out pane") << 0 << "1" << int(Qt::Key_X) << none << "";
    QTest::newRow("to a left-out prompt") << 2 << "3" << int(Qt::Key_X) << none << "";
    QTest::newRow("others left out") << 0 << "23" << int(Qt::Key_X) << none << "1";
    QTest::newRow("Ctrl key") << 0 << "" << int(Qt::Key_U) << ctrl << "1";
    QTest::newRow("Alt key") << 0 << "" << int(Qt::Key_B) << alt << "1";
    QTest::newRow("Ctrl+Alt key") << 0 << "" << int(Qt::Key_B) << (ctrl | alt) << "1";
    QTest::newRow("Ctrl+Shift key") << 0 << "" << int(Qt::Key_X) << (ctrl | shift) << "";
    QTest::newRow("Ctrl+Shift at a prompt") << 2 << "" << int(Qt::Key_X) << (ctrl | shift) << "";
    QTest::newRow("Ctrl+Shift+Alt key") << 0 << "" << int(Qt::Key_X) << (ctrl | shift | alt) << "";
    QTest::newRow("Ctrl+Alt command") << 0 << "" << int(Qt::Key_I) << (ctrl | alt) << "";
    // The file lists' function keys are the program's in a terminal, as Delete is.
    QTest::newRow("Refresh key") << 0 << "" << int(Qt::Key_F5) << none << "1";
    QTest::newRow("Rename key") << 0 << "" << int(Qt::Key_F2) << none << "1";
}

// Compares panes with each other instead of with fixed bytes, so the table needs no knowledge of
// how a key is encoded.
void BroadcastKeysTest::relay()
{
    QFETCH(int, source);
    QFETCH(QString, muted);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, receivers);

    Window window;
    QTRY_VERIFY(window.ready());
    window.mute(muted);
    QuillmereTerminalView *typedIn = window.typeInAll(source);
    QVERIFY(typedIn);
    QTest::keyClick(typedIn, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    for (int i = 0; i < 4; ++i) {
        // The source is what the others are measured against, so it is not checked itself.
        if (i == source)
            continue;
        if (receivers.contains(QString::number(i))) {
            // A key the modes encode may wait for a busy emulator a moment.
            QTRY_VERIFY(!window.local.sent(source).isEmpty());
            // The wait for the source above has to come first: two panes that have both sent
            // nothing yet would compare equal at once.
            QTRY_COMPARE(window.local.sent(i), window.local.sent(source));
        } else {
            QCOMPARE(window.local.sent(i), QByteArray());
        }
    }
    // The key went to the others without moving the focus.
    QCOMPARE(QApplication::focusWidget(), typedIn);
}

// The view's own keys: Shift+Insert pastes (the paste goes along by itself), Shift+PageUp
// scrolls only the view typed in.
void BroadcastKeysTest::viewKeysStayInTheView()
{
    Window window;
    QTRY_VERIFY(window.ready());
    QuillmereTerminalView *typedIn = window.typeInAll(0);
    QVERIFY(typedIn);
    QuillmereTerminalView *other = window.local.view(1);
    // Gives the other view lines to scroll back over. Without them it would stay at 0 even if
    // Shift+PageUp reached it.
    other->session()->printText(QStringLiteral("line\r\n").repeated(100));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClick(typedIn, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(typedIn, Qt::Key_PageUp, Qt::ShiftModifier);
    QTRY_VERIFY(window.local.sent(0).contains("pasted"));
    // Had the key event itself been passed on, the other view would have pasted the clipboard too.
    QCOMPARE(window.local.sent(1), QByteArray());
    QCOMPARE(other->scrolledBack(), 0);
    // The same keys in the other view do what they do.
    QTest::keyClick(other, Qt::Key_PageUp, Qt::ShiftModifier);
    // Shows that this view can scroll back, so the 0 above means that the key did not arrive.
    QVERIFY(other->scrolledBack() > 0);
}

// Dead keys and compose arrive as committed text: it goes along like typed text.
void BroadcastKeysTest::inputMethodCommits()
{
    Window window;
    QTRY_VERIFY(window.ready());
    QuillmereTerminalView *typedIn = window.typeInAll(0);
    QVERIFY(typedIn);
    // Preedit text without a commit string: the accent is still being composed, so nothing may go
    // to the other pane yet.
    QInputMethodEvent composing(QStringLiteral("´"), {});
    QApplication::sendEvent(typedIn, &composing);
    QCOMPARE(window.local.sent(1), QByteArray());
    // Its preedit text is empty, so sending it ends the composing and delivers the character in
    // one step.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("é"));
    QApplication::sendEvent(typedIn, &committed);
    QTRY_COMPARE(window.local.sent(0), QStringLiteral("é").toUtf8());
    QTRY_COMPARE(window.local.sent(1), QStringLiteral("é").toUtf8());
    QCOMPARE(window.local.sent(2), QByteArray());
    // The shell's echo after its prompt shows that the character reached the program whole, both
    // of its UTF-8 bytes.
    QTRY_VERIFY2(window.local.screen(1).contains(QStringLiteral("shell$ é")),
                 qPrintable(window.local.screen(1)));
    QCOMPARE(QApplication::focusWidget(), typedIn);
}

// Two windows typing into all their panes: a key stays in its own window, and each copy
// arrives once.
void BroadcastKeysTest::otherWindowsKeepTheirKeys()
{
    Window first;
    Window second;
    QTRY_VERIFY(first.ready() && second.ready());
    // Turned on directly, not with typeInAll, which would also activate this window and take the
    // focus.
    second.local.panes().setBroadcast(true);
    QuillmereTerminalView *typedIn = first.typeInAll(0);
    QVERIFY(typedIn);
    second.local.forgetSent();
    QTest::keyClicks(typedIn, QStringLiteral("ab"));
    // The exact bytes matter: if both windows' monitors passed each key on, pane 1 would get more
    // than "ab".
    QTRY_COMPARE(first.local.sent(1), QByteArray("ab"));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(second.local.sent(i), QByteArray());
}

// The event names the branch monitorGoes takes. relayed serves for two checks: whether the monitor
// still watches afterwards and whether a key still reaches pane 1.
void BroadcastKeysTest::monitorGoes_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("relayed");

    QTest::newRow("typing into all panes off") << "off" << false;
    QTest::newRow("down to one pane") << "one pane" << false;
    QTest::newRow("window gone") << "gone" << false;
    QTest::newRow("off and on again") << "off and on" << true;
}

void BroadcastKeysTest::monitorGoes()
{
    QFETCH(QString, event);
    QFETCH(bool, relayed);

    Window window;
    QTRY_VERIFY(window.ready());
    QuillmereTerminalView *typedIn = window.typeInAll(0);
    QVERIFY(typedIn);
    QVERIFY(window.keys->watching());
    // Turns null when the monitor is deleted, so the check below can ask it in every row; the
    // plain pointer in window would dangle after "gone".
    const QPointer<BroadcastKeys> keys = window.keys;
    WindowPanes &panes = window.local.panes();
    if (event == QLatin1String("off")) {
        panes.setBroadcast(false);
    } else if (event == QLatin1String("one pane")) {
        // Closes 3, 2 and 1 and leaves pane 0, whose view is typed into below.
        for (int i = 3; i > 0; --i)
            panes.close(window.local.pane(i).id);
    } else if (event == QLatin1String("gone")) {
        // A QObject deleted by hand leaves its parent's list of children, so it is not deleted
        // again along with the window.
        delete keys.data();
    } else {
        panes.setBroadcast(false);
        panes.setBroadcast(true);
        keys->watch(true); // once per window, however often asked
    }
    QCOMPARE(keys && keys->watching(), relayed);
    QTest::keyClick(typedIn, Qt::Key_X);
    // Exactly one "x" is expected after off and on again: a monitor that watched twice would send
    // it twice.
    QTRY_COMPARE(window.local.sent(1), relayed ? QByteArray("x") : QByteArray());
}

QTEST_MAIN(BroadcastKeysTest)
#include "tst_broadcastkeys.moc"
