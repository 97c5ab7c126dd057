/*
 * Runs PasswordFiller against a real /bin/sh and checks what reaches the terminal, what the shell
 * reads and which error or sheet is left. A test builds a pane with pane(), brings its shell to a
 * question with ask(), starts a fill-in and then polls, because the shell, the password tools and
 * the owner's answer all progress on the event loop. The closures given to the filler read flags
 * in Pane at the time of the call, so a test can change focus, visibility or the owner's answer
 * midway. The fake tools are shared by the tests and reset after each run, which the run counts
 * depend on.
 */
#include "PasswordTools.h"
#include "TempSettings.h"
#include "model/HostStore.h"
#include "platform/Cancellation.h"
#include "platform/Defaults.h"
#include "terminal/PasswordFiller.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSettings.h"
#include "vt/TerminalEmulator.h"
#include "vt/TerminalScreen.h"
#include "vt/TerminalText.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// What a fill-in decides, without a display: a pane's session runs a local shell that asks
// for a password with echo off and writes what it read to a file; the fill-in types into it
// through a keyboard that records each piece. The owner's confirmation answers as the test
// says.
namespace {

enum class Owner { Confirms, Cancels, Fails };

const QString FailedConfirmation = QStringLiteral("Authentication failed.");

// Owns one pane's world. `store` is built from `settings`, so `settings` has to stay declared
// above it. The filler's closures hold this object's address, so a Pane is kept on the heap and
// not copied or moved.
struct Pane {
    TempSettings settings{TempSettings::ProductDefaults};
    HostStore store{settings.defaults()};
    std::shared_ptr<TerminalRef> ref = std::make_shared<TerminalRef>();
    std::unique_ptr<PasswordFiller> fill;
    QStringList typed;   // every piece the fill-in typed, in order
    bool shown = true;   // something shows the pane and takes its keys
    bool focused = true; // the pane is the focused one
    Owner owner = Owner::Confirms;
    int confirmations = 0; // owner confirmations asked for
    QString file;          // where the shell writes what it read
    int asked = 0;         // questions the shell was made to ask

    // The filler goes first, while `typed`, `store` and the flags its closures reach are still
    // alive. Left to member order, `typed` would be destroyed before `fill`. The terminal is ended
    // only once nothing can type into it.
    ~Pane()
    {
        fill.reset();
        ref->end();
    }
    // Valid only after openSession() has been called on `ref`, which pane() does; there is no null
    // check here.
    TerminalSession &session() const { return *ref->session(); }
    // Text of the row the cursor is on, without trailing blanks: the shell prints `Password for
    // try1: ` and the tests compare with `Password for try1:`.
    QString cursorRow() const
    {
        auto emulator = session().emulator();
        return TerminalText::line(emulator->screen(),
                                  emulator->screen().line(emulator->cursor().row));
    }
    // Gives an empty string while the file does not exist yet, so a test can start polling before
    // the shell has answered.
    QString written() const
    {
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()) : QString();
    }
};

// Stands in for the owner's dialog. A normal return means confirmed; the other answers leave by
// exception. The pane is used again after the wait, so it has to outlive the task.
QCoro::Task<void> confirmation(Pane *pane)
{
    // Counted before the wait and before the answer is looked at, so cancelled and failed
    // confirmations count too.
    ++pane->confirmations;
    // Answered later, as a dialog is.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    // The exception type carries the difference: Cancelled ends the fill-in without an error,
    // while the text of a Failure becomes the filler's error.
    if (pane->owner == Owner::Cancels)
        throw Cancelled();
    if (pane->owner == Owner::Fails)
        throw Failure(FailedConfirmation);
}

// The secret and the Return reach the keyboard as separate pieces, so `hunter2` is recorded as the
// list `hunter2`, `\r`.
QStringList typedWithReturn(const QString &text)
{
    return {text, QStringLiteral("\r")};
}

} // namespace

// Lets QTest store an Owner in a data column and fetch it back. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Owner)

class TestPasswordFiller : public QObject {
    Q_OBJECT
    PasswordTools m_tools;
    QTemporaryDir m_dir; // what the shells read
    // Keeps counting across panes and tests, so a question's file is a new one and written()
    // cannot return an earlier answer.
    int m_files = 0;

    // Builds a pane with its filler wired up and its shell started. A shell that fails to start is
    // only logged here; the test itself fails later, when the expected prompt does not show up.
    std::unique_ptr<Pane> pane()
    {
        auto pane = std::make_unique<Pane>();
        // The closures below take this plain pointer. Returning the unique_ptr hands over
        // ownership but leaves the Pane at the same address, so the pointer stays good.
        Pane *at = pane.get();
        // An empty function tells the filler that there is no way to type into this pane.
        // Otherwise a piece is recorded first and then sent on to the shell.
        const auto keyboardOf = [at](TerminalSession &session) -> PasswordFiller::Keyboard {
            if (!at->shown)
                return {};
            return [at, &session](const QString &text) {
                at->typed << text;
                session.send(text);
            };
        };
        pane->fill = std::make_unique<PasswordFiller>(
            pane->store, pane->settings.defaults(), [at] { return confirmation(at); }, keyboardOf);
        // Without a pause the filler stops being busy soon after typing, which most tests wait
        // for. The test about the pause sets a long one itself.
        pane->fill->setPause(std::chrono::milliseconds(0));
        pane->fill->setFocused([at] { return at->focused ? at->ref : nullptr; });
        // A fixed environment keeps the developer's own shell setup out of the test. PS1 matters
        // most: shellReady() looks for its `$`.
        const QStringList environment{QStringLiteral("PATH=/usr/bin:/bin"),
                                      QStringLiteral("TERM=xterm-256color"),
                                      QStringLiteral("PS1=$ "), QStringLiteral("HOME=/tmp")};
        if (!pane->ref->openSession()->start(QStringLiteral("/bin/sh"), {}, environment, 24, 100))
            qWarning().noquote() << pane->session().errorString();
        return pane;
    }

    // Has the shell ask for a password (`setup` runs first) and waits for the question.
    bool ask(Pane &pane, const QString &setup = {})
    {
        // Typed ahead of the shell's own prompt, the question would share its row.
        if (!shellReady(pane))
            return false;
        pane.file = m_dir.filePath(QStringLiteral("read-%1").arg(m_files++));
        // The number makes a pane's questions differ: first `Password for try1:`, then `Password
        // for try2:`.
        const QString question = QStringLiteral("Password for try%1:").arg(++pane.asked);
        // `setup` is put directly before `stty`, so it has to end with its own separator. Echo is
        // off before the question appears and comes back once `read` has its line. The quoted `$x`
        // and `printf '%s'` write the answer without splitting it or adding a newline, so the file
        // can be compared with the secret exactly.
        pane.session().send(setup + QStringLiteral("stty -echo; printf '%1 '; read x; stty echo; "
                                                   "printf '%s' \"$x\" > '%2'\r")
                                        .arg(question, pane.file));
        // The whole row has to match. The shell also echoes the command line, which contains the
        // question's text, and a looser search could take that for the question.
        if (QTest::qWaitFor([&pane, &question] { return pane.cursorRow() == question; },
                            QuillmereTryMs))
            return true;
        qWarning().noquote() << pane.session().emulator()->exportText();
        return false;
    }

    // Waits for the shell's own prompt at the cursor, where no password is asked for (after
    // an answer typed without echo, it shares the question's row).
    static bool shellReady(Pane &pane)
    {
        // Checks only the end of the row, since other text may stand before the prompt.
        return QTest::qWaitFor([&pane] { return pane.cursorRow().endsWith(QLatin1Char('$')); },
                               QuillmereTryMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tools.install());
        QVERIFY(m_dir.isValid());
    }

    // QTest calls this after each test function and each data row, so the expected opRuns() values
    // hold for a single row.
    void cleanup() { m_tools.reset(); }

    void typesAtThePrompt_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QStringList>("typed");
        const QString secret = QStringLiteral("hunter2");
        QTest::newRow("shell") << QString() << true << typedWithReturn(secret);
        // The pane's own watch raises no bar there, but an explicit fill-in still types.
        QTest::newRow("full-screen program")
            << QStringLiteral("printf '\\033[?1049h'; ") << true << typedWithReturn(secret);
        QTest::newRow("passwordEnter off") << QString() << false << QStringList{secret};
    }

    void typesAtThePrompt()
    {
        QFETCH(QString, setup);
        QFETCH(bool, enter);
        QFETCH(QStringList, typed);
        auto pane = this->pane();
        // Set after the filler was constructed, so the test also needs the filler to pick up the
        // setting's current value.
        pane->settings->set(Settings::PasswordEnter, enter);
        QVERIFY(ask(*pane, setup));
        // Connected before the fill-in starts; otherwise the change to busy, which happens inside
        // typePassword(), would be missed.
        QSignalSpy busy(pane->fill.get(), &PasswordFiller::busyChanged);
        pane->fill->typePassword(QStringLiteral("op://vault/login/password"), false, pane->ref);
        QVERIFY(pane->fill->busy());
        QTRY_COMPARE_WITH_TIMEOUT(busy.size(), 2, QuillmereTryMs); // on, then off
        QCOMPARE(pane->typed, typed);
        QVERIFY(!pane->fill->error());
        QCOMPARE(pane->confirmations, 0);
        QCOMPARE(m_tools.opRuns(), 1);
        if (!enter) // the program still waits: what is typed next joins the password
            pane->session().send(QStringLiteral("+typed\r"));
        // With Return off the shell reads `hunter2+typed`. Had a Return been sent after the
        // secret, `read` would have ended there and the file would hold just `hunter2`.
        QTRY_COMPARE_WITH_TIMEOUT(pane->written(),
                                  enter ? typed.first() : typed.first() + QStringLiteral("+typed"),
                                  QuillmereTryMs);
    }

    // Keyring and Bitwarden references ask the owner first unless the caller verified them;
    // 1Password approves its own. A cancelled confirmation says nothing; any other failure is
    // said, and a failed Bitwarden fill-in forgets the session.
    void whatTheReadComesTo_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<Owner>("owner");
        QTest::addColumn<QString>("session"); // empty: none
        QTest::addColumn<int>("confirmations");
        QTest::addColumn<QString>("secret"); // empty: nothing is typed
        QTest::addColumn<QString>("error");  // empty: none
        QTest::addColumn<QString>("sessionAfter");

        const QString op = QStringLiteral("op://vault/login/password");
        const QString keyring = QStringLiteral("keychain://web1");
        const QString bw = QStringLiteral("bw://github");
        const QString key = QStringLiteral("session-key");
        const QString bwSecret = QStringLiteral("bw secret");
        // Cancels is chosen on purpose: if the owner were asked after all, nothing would be typed
        // and the row would fail on more than the count.
        QTest::newRow("1Password is not confirmed here")
            << op << false << Owner::Cancels << QString() << 0 << QStringLiteral("hunter2")
            << QString() << QString();
        // The tool's message is expected unchanged, including its final newline.
        QTest::newRow("a failed 1Password read is said")
            << QStringLiteral("op://vault/missing") << false << Owner::Confirms << QString() << 0
            << QString() << QStringLiteral("unknown reference\n") << QString();
        QTest::newRow("keyring, cancelled") << keyring << false << Owner::Cancels << QString() << 1
                                            << QString() << QString() << QString();
        QTest::newRow("keyring, confirmation failed")
            << keyring << false << Owner::Fails << QString() << 1 << QString() << FailedConfirmation
            << QString();
        QTest::newRow("Bitwarden, confirmed")
            << bw << false << Owner::Confirms << key << 1 << bwSecret << QString() << key;
        QTest::newRow("Bitwarden, cancelled: the session stays")
            << bw << false << Owner::Cancels << key << 1 << QString() << QString() << key;
        QTest::newRow("Bitwarden, confirmation failed: the session goes")
            << bw << false << Owner::Fails << key << 1 << QString() << FailedConfirmation
            << QString();
        QTest::newRow("Bitwarden, verified")
            << bw << true << Owner::Cancels << key << 0 << bwSecret << QString() << key;
        // Marked as verified so that no confirmation comes in between: the error can only come
        // from the read with the `expired` session.
        QTest::newRow("Bitwarden, read failed: the session goes")
            << bw << true << Owner::Confirms << QStringLiteral("expired") << 0 << QString()
            << QStringLiteral("Vault is locked.\n") << QString();
    }

    void whatTheReadComesTo()
    {
        QFETCH(QString, reference);
        QFETCH(bool, verified);
        QFETCH(Owner, owner);
        QFETCH(QString, session);
        QFETCH(int, confirmations);
        QFETCH(QString, secret);
        QFETCH(QString, error);
        QFETCH(QString, sessionAfter);
        auto pane = this->pane();
        pane->owner = owner;
        // An empty column leaves the optional unset instead of storing an empty session. A
        // Bitwarden reference without a session would open the sheet, which this test rules out
        // below.
        if (!session.isEmpty())
            pane->store.bitwardenSession = session;
        QVERIFY(ask(*pane));
        pane->fill->typePassword(reference, verified, pane->ref);
        QVERIFY(pane->fill->busy());
        QVERIFY(!pane->fill->prompt());
        QTRY_VERIFY_WITH_TIMEOUT(!pane->fill->busy(), QuillmereTryMs);
        QCOMPARE(pane->confirmations, confirmations);
        QCOMPARE(pane->fill->error().value_or(QString()), error);
        QCOMPARE(pane->store.bitwardenSession.value_or(QString()), sessionAfter);
        if (secret.isEmpty()) {
            QCOMPARE(pane->typed, QStringList());
            // The cursor still stands at the question, so nothing was entered. The number is 1
            // because the pane is new and was asked once.
            QCOMPARE(pane->cursorRow(), QStringLiteral("Password for try1:"));
        } else {
            QCOMPARE(pane->typed, typedWithReturn(secret));
            // Typing is over before the shell has necessarily written its file, so this needs a
            // wait of its own.
            QTRY_COMPARE_WITH_TIMEOUT(pane->written(), secret, QuillmereTryMs);
        }
    }

    void noPromptTakesNoFillIn_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("the shell's own prompt") << QStringLiteral("shell");
        QTest::newRow("a pane that nothing shows") << QStringLiteral("not shown");
        QTest::newRow("the program ended") << QStringLiteral("program ended");
        QTest::newRow("the pane ended") << QStringLiteral("pane ended");
        QTest::newRow("no pane has the focus") << QStringLiteral("no focus");
    }

    // Neither a fill-in nor the pasted password's sheet; nothing is read.
    void noPromptTakesNoFillIn()
    {
        QFETCH(QString, situation);
        auto pane = this->pane();
        if (situation == QLatin1String("shell")) {
            QVERIFY(shellReady(*pane));
        } else {
            // The remaining situations start from a real question, so the refusal comes from the
            // one condition changed below and not from a missing prompt.
            QVERIFY(ask(*pane));
            if (situation == QLatin1String("not shown")) {
                pane->shown = false;
            } else if (situation == QLatin1String("program ended")) {
                pane->session().terminate();
                QTRY_VERIFY_WITH_TIMEOUT(!pane->session().isRunning(), QuillmereTryMs);
            } else if (situation == QLatin1String("pane ended")) {
                pane->ref->end();
            } else {
                pane->focused = false;
            }
        }
        // No target: the focused pane's.
        pane->fill->typePassword(QStringLiteral("op://vault/login/password"), false);
        // Checked without waiting: the refusal is already there when typePassword() returns.
        QCOMPARE(pane->fill->error(), std::optional<QString>(PasswordFiller::noPrompt()));
        QCOMPARE(*pane->fill->error(),
                 QStringLiteral("No password prompt found. First type, for example, su - and "
                                "wait for Password:."));
        // Cleared so that the same error, seen again below, must come from autofill().
        pane->fill->clearError();
        pane->fill->autofill();
        QCOMPARE(pane->fill->error(), std::optional<QString>(PasswordFiller::noPrompt()));
        QVERIFY(!pane->fill->prompt());
        QVERIFY(!pane->fill->busy());
        QCOMPARE(m_tools.opRuns(), 0);
        QCOMPARE(pane->typed, QStringList());
    }

    // While one fill-in runs, and during the pause after its secret went out, others are
    // ignored without a word.
    void aSecondFillInWithinThePauseIsIgnored()
    {
        auto pane = this->pane();
        QVERIFY(ask(*pane));
        // Long enough to keep the filler busy for the rest of the test, even after the secret has
        // been typed.
        pane->fill->setPause(std::chrono::hours(1));
        const QString reference = QStringLiteral("op://vault/login/password");
        pane->fill->typePassword(reference, false, pane->ref);
        pane->fill->typePassword(reference, false, pane->ref);
        QTRY_COMPARE_WITH_TIMEOUT(pane->written(), QStringLiteral("hunter2"), QuillmereTryMs);
        QVERIFY(pane->fill->busy());
        // A fresh question is waiting now, so a fill-in would be possible if not for the pause.
        // That the filler reports no error shows it ignored the call instead of finding no prompt.
        QVERIFY(ask(*pane));
        pane->fill->typePassword(reference, false, pane->ref);
        pane->fill->autofill();
        QVERIFY(!pane->fill->error());
        QVERIFY(!pane->fill->prompt());
        QCOMPARE(m_tools.opRuns(), 1);
        QCOMPARE(pane->typed, typedWithReturn(QStringLiteral("hunter2")));
        // The window goes during the pause: the task ends without it.
        pane->fill.reset();
    }

    void promptGoneWhileTheSecretIsRead_data()
    {
        QTest::addColumn<bool>("programEnds");
        QTest::newRow("other output moved the cursor") << false;
        QTest::newRow("the program ended") << true;
    }

    void promptGoneWhileTheSecretIsRead()
    {
        QFETCH(bool, programEnds);
        auto pane = this->pane();
        QVERIFY(ask(*pane));
        pane->fill->typePassword(QStringLiteral("op://vault/slow"), false, pane->ref);
        // Once the tool has run, the filler has accepted the prompt and is waiting for the secret.
        // Changing the terminal earlier would test the refusal at the start instead.
        QTRY_COMPARE_WITH_TIMEOUT(m_tools.opRuns(), 1, QuillmereTryMs);
        if (programEnds) {
            pane->session().terminate();
            QTRY_VERIFY_WITH_TIMEOUT(!pane->session().isRunning(), QuillmereTryMs);
        } else {
            pane->session().printText(QStringLiteral("\r\nsomething else\r\n"));
        }
        // The slow read is held until here, so the secret arrives only after the prompt has gone.
        QVERIFY(m_tools.letSlowGo());
        QTRY_VERIFY_WITH_TIMEOUT(!pane->fill->busy(), QuillmereTryMs);
        QCOMPARE(pane->fill->error(),
                 std::optional<QString>(QStringLiteral("The password prompt is gone.")));
        QCOMPARE(pane->typed, QStringList());
    }

    // Without a session the master password is asked for; a wrong one says why and types
    // nothing, the right one types at once, without asking the owner, into the pane the sheet
    // was opened for.
    void bitwardenIsUnlockedFirst()
    {
        auto pane = this->pane();
        QVERIFY(ask(*pane));
        const QString reference = QStringLiteral("bw://github");
        pane->fill->typePassword(reference, false, pane->ref);
        // Waiting for the master password does not count as busy; the filler becomes busy at
        // submit().
        QVERIFY(!pane->fill->busy());
        QVERIFY(pane->fill->prompt());
        // A copy, because clearPrompt() empties the filler's own prompt before the sheet is
        // submitted.
        const PasswordFiller::Prompt sheet = *pane->fill->prompt();
        QCOMPARE(sheet.kind, PasswordFiller::Prompt::Kind::Bitwarden);
        QCOMPARE(sheet.identity(), reference);
        QCOMPARE(pane->fill->bitwardenTarget(), pane->ref);

        pane->fill->clearPrompt();
        pane->fill->submit(sheet, QStringLiteral("wrong"));
        QVERIFY(pane->fill->busy());
        QTRY_VERIFY_WITH_TIMEOUT(pane->fill->error(), QuillmereTryMs);
        QCOMPARE(*pane->fill->error(), QStringLiteral("Invalid master password.\n"));
        QVERIFY(!pane->fill->busy());
        QVERIFY(!pane->store.bitwardenSession);
        QCOMPARE(pane->typed, QStringList());
        pane->fill->clearError();

        pane->fill->typePassword(reference, false, pane->ref);
        // The failed attempt left nothing behind: the same reference leads to an equal sheet
        // again.
        QCOMPARE(pane->fill->prompt(), std::optional<PasswordFiller::Prompt>(sheet));
        pane->fill->clearPrompt();
        pane->focused = false; // the focus went elsewhere meanwhile
        pane->fill->submit(sheet, QStringLiteral("correct horse"));
        // With `focused` off the focus callback returns null, so the secret can only have reached
        // this shell through the pane remembered with the request.
        QTRY_COMPARE_WITH_TIMEOUT(pane->written(), QStringLiteral("bw secret"), QuillmereTryMs);
        QCOMPARE(pane->store.bitwardenSession,
                 std::optional<QString>(QStringLiteral("session-key")));
        QCOMPARE(pane->confirmations, 0);
        QCOMPARE(pane->typed, typedWithReturn(QStringLiteral("bw secret")));
        QTRY_VERIFY(!pane->fill->busy());
        QVERIFY(!pane->fill->error());
    }

    void aPastedPasswordIsTypedAtTheFocusedPane()
    {
        auto pane = this->pane();
        QVERIFY(ask(*pane));
        // Takes no reference and no target: the focused pane is used, and the secret comes from
        // the sheet.
        pane->fill->autofill();
        QVERIFY(pane->fill->prompt());
        const PasswordFiller::Prompt sheet = *pane->fill->prompt();
        QCOMPARE(sheet.kind, PasswordFiller::Prompt::Kind::Autofill);
        QCOMPARE(sheet.identity(), QStringLiteral("autofill"));
        pane->fill->clearPrompt();
        pane->fill->submit(sheet, QStringLiteral("pasted secret"));
        QVERIFY(pane->fill->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!pane->fill->busy(), QuillmereTryMs);
        QCOMPARE(pane->typed, typedWithReturn(QStringLiteral("pasted secret")));
        QTRY_COMPARE_WITH_TIMEOUT(pane->written(), QStringLiteral("pasted secret"), QuillmereTryMs);
        QCOMPARE(pane->confirmations, 0);
        QVERIFY(!pane->fill->error());
    }
};

// Supplies an event loop without a GUI application, which the timers, coroutines and shell output
// here need.
QTEST_GUILESS_MAIN(TestPasswordFiller)
#include "tst_passwordfiller.moc"
