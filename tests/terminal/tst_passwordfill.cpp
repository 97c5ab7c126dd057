/*
 * Runs the whole fill-in against a real ssh session: a remote shell reads a line with echo off and
 * saves it, so a test can compare exactly what was typed. A test builds a scene with scene(),
 * brings up the question with ask(), starts a fill-in and then polls the saved file, the busy
 * flag, the error or the sheets. The sshd and the password tools are shared by all tests, and
 * cleanup() resets the tools after each. Most results arrive through the event loop, so they are
 * waited for, while plain checks mark what must hold as soon as a call returns.
 */
#include "PasswordTools.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "model/HostStore.h"
#include "model/Secrets.h"
#include "platform/Defaults.h"
#include "platform/ui/OwnerCheck.h"
#include "terminal/PasswordPrompt.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSettings.h"
#include "terminal/ui/PaneController.h"
#include "terminal/ui/PasswordFill.h"
#include "terminal/ui/PasswordFillView.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/SecretPrompt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// Password fill-in at a real prompt: a pane runs ssh to the fixture's sshd, where the shell
// asks for a password with echo off and writes what it read to a file.
namespace {

// Finds a dialog the test holds no pointer to. The class is matched by its meta-object name, base
// classes included, and hidden widgets are skipped, so a dialog that was closed but not yet
// deleted does not count. Returns null if there is none.
QWidget *topLevel(const char *className)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits(className) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

class TestPasswordFill : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    PasswordTools m_tools;
    // Numbers the output files: the first prompt writes read-1, the next read-2. A test therefore
    // never reads what an earlier prompt left behind.
    int m_files = 0;

    // One pane at a password prompt in a plain window, with the fill-in and its alert and
    // sheets on that window.
    struct Scene {
        // Members are destroyed from the bottom up, so their order matters: the fill-in goes
        // before the pane, the window after both, and the store and settings that the fill-in was
        // given go last.
        TempSettings settings{TempSettings::ProductDefaults};
        HostStore store{settings.defaults()};
        QWidget window;
        std::unique_ptr<PaneController> pane;
        // Not owned here: adding the view to the window's layout makes it a child of the window.
        QuillmereTerminalView *view = nullptr;
        std::unique_ptr<PasswordFill> fill;
        PasswordFillView *sheets = nullptr;
        QString file; // where the remote shell writes what it read

        // Ends the terminal while the view and the window still exist, since members are destroyed
        // only after this body. The pane is null if the scene was never fully set up.
        ~Scene()
        {
            if (pane)
                pane->ref()->end();
        }
        std::shared_ptr<TerminalRef> ref() const { return pane->ref(); }
        // Passing true also accepts a prompt inside a full-screen program; with false such a
        // prompt is not reported.
        bool atPrompt() const
        {
            return PasswordPrompt::isAtPasswordPrompt(view->emulator().get(), true);
        }
        // A file that does not exist yet reads as empty, so tests can poll this before the remote
        // shell has written anything.
        QString written() const
        {
            QFile read(file);
            return read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()) : QString();
        }
    };

    // Connects a pane to the fixture's sshd and shows it, then puts the fill-in and its sheets on
    // top. It returns without waiting for the login; ask() does that.
    std::unique_ptr<Scene> scene()
    {
        auto scene = std::make_unique<Scene>();
        scene->pane = std::make_unique<PaneController>(std::make_shared<TerminalRef>(),
                                                       scene->settings.defaults());
        PaneController &pane = *scene->pane;
        pane.host.user = SshdFixture::testUser();
        pane.host.address = m_sshd.host();
        pane.host.port = m_sshd.port();
        pane.theme = Theme::named(QStringLiteral("Dracula"));
        pane.prefs = TerminalPrefs::fromSettings(scene->settings.defaults(), std::nullopt);
        pane.prefs.keepAlive = 0;
        scene->view = pane.make();
        auto *layout = new QVBoxLayout(&scene->window);
        layout->addWidget(scene->view);
        scene->window.resize(800, 400);
        scene->window.show();

        // The one view there is draws the pane's session.
        scene->fill =
            std::make_unique<PasswordFill>(scene->store, scene->settings.defaults(),
                                           [view = scene->view](const TerminalSession *session) {
                                               return view->session() == session ? view : nullptr;
                                           });
        // The callback holds a weak reference, so the fill-in does not keep the terminal alive
        // once the pane has let go of it.
        const std::weak_ptr<TerminalRef> focused = scene->ref();
        scene->fill->setFocused([focused] { return focused.lock(); });
        scene->sheets = new PasswordFillView(scene->fill.get(), &scene->window);
        return scene;
    }

    // Starts the remote prompt and waits for it; `setup` runs on the server first.
    bool ask(Scene &scene, const QString &setup = {})
    {
        // Typed ahead of the shell's own prompt, the question would share its row.
        const auto shellReady = [&scene] {
            // Any "$" in the terminal's text will do. In a second ask() on the same scene the one
            // from before can satisfy this at once.
            return QString::fromUtf8(scene.view->emulator()->exportText()).contains('$');
        };
        if (!QTest::qWaitFor(shellReady, QuillmereTryMs))
            return false;
        // Every call gets a fresh file, so written() is empty again until the new prompt is
        // answered.
        scene.file = m_sshd.workDir() + QStringLiteral("/read-%1").arg(++m_files);
        // One command line: echo off, ask, read a line, echo on, save it. printf '%s' adds no
        // newline, and the quotes around $x keep inner spaces, so the file can be compared
        // exactly. The setup text is joined on after arg() has run, so a percent sign in it is
        // left alone.
        scene.view->send(setup +
                         QStringLiteral("stty -echo; printf 'Password: '; read x; stty echo; "
                                        "printf '%s' \"$x\" > '%1'\r")
                             .arg(scene.file));
        if (QTest::qWaitFor([&scene] { return scene.atPrompt(); }, QuillmereTryMs))
            return true;
        // Logs the screen on a timeout, since the caller's QVERIFY would show nothing but a false
        // result.
        qWarning().noquote() << scene.view->emulator()->exportText();
        return false;
    }

    int opRuns() const { return m_tools.opRuns(); }

private Q_SLOTS:
    void initTestCase()
    {
        // If this fails, QTest runs none of the tests, and the fixture's own error is shown as the
        // reason.
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_sshd.usePrograms();
        QVERIFY(m_tools.install());
    }

    // Tests compare opRuns() with fixed numbers such as 1, so no run may carry over from the test
    // or data row before.
    void cleanup() { m_tools.reset(); }

    void opReferenceIsTypedAtThePrompt_data()
    {
        // The doubled backslash in the setups leaves \033 for the remote printf to turn into an
        // escape character. ?2004h switches bracketed paste on and ?1049h switches to the
        // alternate screen.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("shell") << QString() << false;
        // Typed, not pasted: a program that asked for paste markers gets none around it.
        QTest::newRow("bracketed paste on") << QStringLiteral("printf '\\033[?2004h'; ") << false;
        // No bar over a full-screen program, but an explicit fill-in still types there.
        QTest::newRow("full-screen program") << QStringLiteral("printf '\\033[?1049h'; ") << true;
    }

    void opReferenceIsTypedAtThePrompt()
    {
        QFETCH(QString, setup);
        QFETCH(bool, fullScreen);
        auto scene = this->scene();
        QVERIFY(ask(*scene, setup));
        // ask() has already found the prompt with full-screen programs allowed. With them
        // excluded, it must be found in every row but the full-screen one.
        QCOMPARE(PasswordPrompt::isAtPasswordPrompt(scene->view->emulator().get(), false),
                 !fullScreen);
        // With no pause, busy ends soon after typing and the wait below stays short.
        scene->fill->setPause(std::chrono::milliseconds(0));
        scene->fill->typePassword(QStringLiteral("op://vault/login/password"), false, scene->ref());
        // Busy is set before typePassword() returns, while the secret is still to come.
        QVERIFY(scene->fill->busy());
        // The expected text is the same in every row, so paste markers around the secret would
        // make the comparison fail.
        QTRY_COMPARE_WITH_TIMEOUT(scene->written(), QStringLiteral("hunter2"), QuillmereTryMs);
        QTRY_VERIFY(!scene->fill->busy());
        QVERIFY(!scene->fill->error());
        QVERIFY(!scene->sheets->alert());
        QCOMPARE(opRuns(), 1);
    }

    // Without the carriage return the program still waits: what is typed next joins it.
    void passwordEnterOffSendsNoReturn()
    {
        auto scene = this->scene();
        // The fill-in was already built by scene(), so it has to pick the setting up after its
        // construction.
        scene->settings->set(Settings::PasswordEnter, false);
        QVERIFY(ask(*scene));
        scene->fill->setPause(std::chrono::milliseconds(0));
        QSignalSpy busy(scene->fill.get(), &PasswordFill::busyChanged);
        scene->fill->typePassword(QStringLiteral("op://vault/login/password"), false, scene->ref());
        // The file cannot be waited for here, because the remote read has not ended. Two changes
        // of busy mean the secret has been typed.
        QTRY_COMPARE_WITH_TIMEOUT(busy.size(), 2, QuillmereTryMs); // on, then off
        QVERIFY(!scene->fill->error());
        scene->view->send(QStringLiteral("+typed\r"));
        // The secret and "+typed" arrive as one line, "hunter2+typed". Had a return been sent, the
        // file would hold just "hunter2".
        QTRY_COMPARE_WITH_TIMEOUT(scene->written(), QStringLiteral("hunter2+typed"),
                                  QuillmereTryMs);
    }

    // While one fill-in runs, and during its pause after typing, others are ignored.
    void aSecondFillInIsIgnored()
    {
        auto scene = this->scene();
        QVERIFY(ask(*scene));
        // An hour outlasts the test, so once the secret is typed the fill-in stays busy to the
        // end.
        scene->fill->setPause(std::chrono::hours(1));
        scene->fill->typePassword(QStringLiteral("op://vault/login/password"), false, scene->ref());
        scene->fill->typePassword(QStringLiteral("op://vault/login/password"), false, scene->ref());
        QTRY_COMPARE_WITH_TIMEOUT(scene->written(), QStringLiteral("hunter2"), QuillmereTryMs);
        // The secret has reached the program, so it is the pause alone that keeps this set.
        QVERIFY(scene->fill->busy());
        // The next prompt stands, but the pause after the last secret is not over.
        scene->file.clear();
        // Puts up a real second prompt, so the calls below are ignored for being busy and not for
        // lack of a prompt.
        QVERIFY(ask(*scene));
        scene->fill->typePassword(QStringLiteral("op://vault/login/password"), false, scene->ref());
        scene->fill->autofill();
        QVERIFY(!scene->fill->error());
        QVERIFY(!scene->fill->prompt());
        // Three calls to typePassword() and a single run of op: the second and third never got as
        // far as reading the secret.
        QCOMPARE(opRuns(), 1);
        // The window goes during the pause: the task ends without it.
        scene->fill.reset();
    }

    void promptGoneMeanwhile_data()
    {
        QTest::addColumn<bool>("paneEnds");
        QTest::newRow("other output moved the cursor") << false;
        QTest::newRow("the pane ended") << true;
    }

    void promptGoneMeanwhile()
    {
        QFETCH(bool, paneEnds);
        auto scene = this->scene();
        QVERIFY(ask(*scene));
        scene->fill->setPause(std::chrono::milliseconds(0));
        // The read of this reference is held back until letSlowGo(), which leaves time to change
        // the terminal in between.
        scene->fill->typePassword(QStringLiteral("op://vault/slow"), false, scene->ref());
        // Waits until op has really started. Otherwise the prompt could vanish before the fill-in
        // had got past its first look at it.
        QTRY_COMPARE_WITH_TIMEOUT(opRuns(), 1, QuillmereTryMs);
        // Both ways leave no prompt when the secret arrives. The printed text only moves the local
        // cursor off the question; the remote program goes on reading.
        if (paneEnds)
            scene->ref()->end();
        else
            scene->ref()->session()->printText(QStringLiteral("\r\nsomething else\r\n"));
        QVERIFY(m_tools.letSlowGo());
        QTRY_VERIFY_WITH_TIMEOUT(!scene->fill->busy(), QuillmereTryMs);
        // The secret did arrive, so the prompt must be looked for again just before typing.
        QCOMPARE(scene->fill->error(),
                 std::optional<QString>(QStringLiteral("The password prompt is gone.")));
        QTRY_VERIFY(scene->sheets->alert());
        QCOMPARE(scene->sheets->alert()->windowTitle(), QStringLiteral("Password"));
        QCOMPARE(scene->sheets->alert()->text(), QStringLiteral("The password prompt is gone."));
        // Closing the alert is what clears the error, as the next line waits to see.
        scene->sheets->alert()->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!scene->fill->error());
        if (paneEnds)
            return;
        // Nothing was typed: the program still reads, and gets only this.
        scene->view->send(QStringLiteral("typed\r"));
        QTRY_COMPARE_WITH_TIMEOUT(scene->written(), QStringLiteral("typed"), QuillmereTryMs);
    }

    void noPromptNoFillIn()
    {
        auto scene = this->scene();
        // Waits for the shell but skips ask(), so the terminal is connected and simply shows no
        // password question.
        QVERIFY(QTest::qWaitFor(
            [&scene] {
                return QString::fromUtf8(scene->view->emulator()->exportText()).contains('$');
            },
            QuillmereTryMs));
        scene->fill->typePassword(QStringLiteral("op://vault/login/password"), false, scene->ref());
        // The refusal is there as soon as the call returns, so nothing is waited for.
        QCOMPARE(scene->fill->error(), std::optional<QString>(PasswordFill::noPrompt()));
        QCOMPARE(*scene->fill->error(),
                 QStringLiteral("No password prompt found. First type, for example, su - and "
                                "wait for Password:."));
        // Clears the first error so that the next check can pass only if autofill() sets its own.
        scene->fill->clearError();
        scene->fill->autofill();
        QCOMPARE(scene->fill->error(), std::optional<QString>(PasswordFill::noPrompt()));
        QVERIFY(!scene->fill->prompt());
        QVERIFY(!scene->fill->busy());
        // The prompt is checked before the tool is started, so no secret is read without a place
        // to type it.
        QCOMPARE(opRuns(), 0);
    }

    // The owner dialog cancelled: no alert, nothing typed.
    void keyringReferenceWithTheOwnerCheckCancelled()
    {
        auto scene = this->scene();
        QVERIFY(ask(*scene));
        scene->fill->typePassword(QStringLiteral("keychain://web1"), false, scene->ref());
        QTRY_VERIFY(topLevel("OwnerCheck"));
        // The fill-in counts as busy while the owner dialog is open.
        QVERIFY(scene->fill->busy());
        qobject_cast<QDialog *>(topLevel("OwnerCheck"))->reject();
        QTRY_VERIFY(!scene->fill->busy());
        QVERIFY(!scene->fill->error());
        QVERIFY(!scene->sheets->alert());
        // The program is still reading. If anything had been typed before, it would stand in front
        // of "typed" in the file.
        scene->view->send(QStringLiteral("typed\r"));
        QTRY_COMPARE_WITH_TIMEOUT(scene->written(), QStringLiteral("typed"), QuillmereTryMs);
    }

    void pastedPasswordIsTyped()
    {
        auto scene = this->scene();
        QVERIFY(ask(*scene));
        scene->fill->setPause(std::chrono::milliseconds(0));
        // autofill() is given no terminal; the target comes from the focus callback set in
        // scene().
        scene->fill->autofill();
        QVERIFY(scene->fill->prompt());
        // A pasted password has no reference, so the prompt goes by this fixed identity.
        QCOMPARE(scene->fill->prompt()->identity(), QStringLiteral("autofill"));
        SecretPrompt *sheet = scene->sheets->sheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("title"))->text(),
                 QStringLiteral("Fill In Password"));
        sheet->findChild<QLineEdit *>()->setText(QStringLiteral("pasted secret"));
        sheet->findChild<QPushButton *>(QStringLiteral("fillIn"))->click();
        // Submitting clears the prompt at once, before the text has reached the program.
        QVERIFY(!scene->fill->prompt());
        QTRY_COMPARE_WITH_TIMEOUT(scene->written(), QStringLiteral("pasted secret"),
                                  QuillmereTryMs);
        QTRY_VERIFY(!scene->fill->busy());
        QVERIFY(!scene->fill->error());
    }

    // Without a session the master password is asked for; a wrong one says why and types
    // nothing, the right one types at once without asking the owner.
    void bitwardenIsUnlockedFirst()
    {
        auto scene = this->scene();
        QVERIFY(ask(*scene));
        scene->fill->setPause(std::chrono::milliseconds(0));
        const QString reference = QStringLiteral("bw://github");

        scene->fill->typePassword(reference, false, scene->ref());
        // While the master password is being asked for, the open prompt marks the state and busy
        // stays off.
        QVERIFY(!scene->fill->busy());
        QCOMPARE(scene->fill->prompt()->kind, PasswordFill::Prompt::Kind::Bitwarden);
        QCOMPARE(scene->fill->prompt()->identity(), reference);
        // The terminal is remembered along with the prompt, because the typing happens only after
        // the unlock.
        QCOMPARE(scene->fill->bitwardenTarget(), scene->ref());
        SecretPrompt *sheet = scene->sheets->sheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("title"))->text(),
                 QStringLiteral("Unlock Bitwarden"));
        sheet->findChild<QLineEdit *>()->setText(QStringLiteral("wrong"));
        sheet->findChild<QPushButton *>(QStringLiteral("fillIn"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(scene->fill->error(), QuillmereTryMs);
        // The message is compared with its line break, so it must be passed on untrimmed.
        QCOMPARE(*scene->fill->error(), QStringLiteral("Invalid master password.\n"));
        // A failed unlock must store no session, or the next fill-in would skip the question.
        QVERIFY(!scene->store.bitwardenSession);
        QVERIFY(!scene->fill->busy());
        QTRY_VERIFY(scene->sheets->alert());
        scene->sheets->alert()->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!scene->fill->error());
        // The wrong attempt left the remote prompt waiting, so the second one can use it without
        // another ask().
        QVERIFY(scene->atPrompt());

        scene->fill->typePassword(reference, false, scene->ref());
        // Fetched again, since the pointer from the first attempt may belong to a sheet that is
        // gone.
        sheet = scene->sheets->sheet();
        QVERIFY(sheet && sheet->isVisible());
        sheet->findChild<QLineEdit *>()->setText(QStringLiteral("correct horse"));
        // Return in the field has to submit just as the button did in the first attempt.
        QTest::keyClick(sheet->findChild<QLineEdit *>(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(scene->written(), QStringLiteral("bw secret"), QuillmereTryMs);
        // The session is kept in the store, where a later fill-in can find it.
        QCOMPARE(scene->store.bitwardenSession,
                 std::optional<QString>(QStringLiteral("session-key")));
        QVERIFY(!topLevel("OwnerCheck"));
        QTRY_VERIFY(!scene->fill->busy());
        QVERIFY(!scene->fill->error());
    }

    // A failed read forgets the session: the next fill-in asks for the master password again.
    void aFailedBitwardenReadForgetsTheSession()
    {
        auto scene = this->scene();
        QVERIFY(ask(*scene));
        scene->fill->setPause(std::chrono::milliseconds(0));
        // A session is put in place by hand, so the fill-in goes straight to the read and fails
        // there, without asking for the master password.
        scene->store.bitwardenSession = QStringLiteral("expired");
        scene->fill->typePassword(QStringLiteral("bw://github"), true, scene->ref());
        QTRY_VERIFY_WITH_TIMEOUT(!scene->fill->busy(), QuillmereTryMs);
        QCOMPARE(scene->fill->error(),
                 std::optional<QString>(QStringLiteral("Vault is locked.\n")));
        // Dropping the session is what makes the second call below open the prompt instead of
        // failing the same way again.
        QVERIFY(!scene->store.bitwardenSession);
        scene->fill->clearError();
        scene->fill->typePassword(QStringLiteral("bw://github"), true, scene->ref());
        QVERIFY(scene->fill->prompt());
        QCOMPARE(scene->fill->prompt()->kind, PasswordFill::Prompt::Kind::Bitwarden);
    }

    void secretPromptSheet()
    {
        // The sheet is used on its own here, with no terminal or fill-in behind it.
        SecretPrompt sheet(QStringLiteral("Title"), QStringLiteral("Message"));
        QSignalSpy submitted(&sheet, &SecretPrompt::submitted);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.width(), 380);
        auto *field = sheet.findChild<QLineEdit *>();
        auto *fillIn = sheet.findChild<QPushButton *>(QStringLiteral("fillIn"));
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(field->placeholderText(), QStringLiteral("Password"));
        QVERIFY(!fillIn->isEnabled());
        // Return on an empty field must neither close the sheet nor submit an empty password.
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(sheet.isVisible());
        QCOMPARE(submitted.size(), 0);
        QTest::keyClicks(field, QStringLiteral("s3cret"));
        QVERIFY(fillIn->isEnabled());
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(submitted.size(), 1);
        QCOMPARE(submitted.at(0).at(0).toString(), QStringLiteral("s3cret"));
        // The field is emptied on submitting, so the secret does not stay in a sheet that is
        // merely hidden.
        QVERIFY(field->text().isEmpty());
        QVERIFY(!sheet.isVisible());

        // Escape cancels and hands nothing on.
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // The sheet is shown a second time and given text, so there is something that Escape could
        // wrongly hand on.
        QTest::keyClicks(field, QStringLiteral("x"));
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        // Still the one submission from before: cancelling added none.
        QCOMPARE(submitted.size(), 1);
    }
};

QTEST_MAIN(TestPasswordFill)
#include "tst_passwordfill.moc"
