/*
 * Tests the helper that puts ssh's questions to the user, first through its plain functions, then
 * through its dialog driven by simulated keys and clicks, and last as the built program in a
 * process of its own. The two login tests put a wrapper script in ssh's place, so that the
 * fixture's server has to ask for a password. They change this process's environment before
 * connecting, because ssh and the helper inherit it, and scope guards put it back even when a
 * check fails and returns early. The outcome of a login comes back through variables that the test
 * watches while the event loop runs.
 */
#include "AwaitTask.h"
#include "ProcessRun.h"
#include "SshdFixture.h"
#include "model/Host.h"
#include "platform/OpenSSH.h"
#include "remote/Askpass.h"
#include "remote/SFTPConnection.h"
#include "remote/ui/AskpassDialog.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The askpass mode: the question read from ssh's arguments, the dialog on the offscreen
// platform, the program itself without a display, and a password login end to end: ssh runs
// the built program as its askpass helper under Xvfb, and xdotool types into its dialog.
class TestAskpass : public QObject {
    Q_OBJECT

    static QString hostKeyQuestion()
    {
        // Worded as ssh asks it, with line breaks inside and a space at the end; the rows that
        // compare the prompt trim their expected text for that reason.
        return QStringLiteral(
            "The authenticity of host '[127.0.0.1]:2222 ([127.0.0.1]:2222)' can't be "
            "established.\nED25519 key fingerprint is SHA256:abc.\nThis key is not known by "
            "any other names.\nAre you sure you want to continue connecting "
            "(yes/no/[fingerprint])? ");
    }

    // Xvfb on a display it picks itself; empty when it can't run.
    QString startXvfb(QProcess &xvfb)
    {
        // With -displayfd 1 the server chooses a free display and writes its number to standard
        // output, where the QProcess can read it.
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1024x768x24")});
        // The wait that follows also ends when the process stops running, so an Xvfb that fails to
        // come up doesn't use up the whole time. A line must still be there afterwards, or the
        // result is empty.
        if (!xvfb.waitForStarted(QuillmereTryMs))
            return {};
        // It writes the display number once it accepts clients.
        if (!QTest::qWaitFor(
                [&] { return xvfb.canReadLine() || xvfb.state() != QProcess::Running; },
                QuillmereTryMs) ||
            !xvfb.canReadLine())
            return {};
        // The number arrives as a line, so "99\n" becomes ":99", the form DISPLAY takes.
        return QLatin1Char(':') + QString::fromLatin1(xvfb.readLine().trimmed());
    }

    // Points the application's ssh at a wrapper that offers the password only (no key), and
    // the askpass helper at the built program.
    static bool passwordOnly(const SshdFixture &sshd, const QTemporaryDir &dir)
    {
        const QString ssh = dir.filePath(QStringLiteral("ssh"));
        QFile wrapper(ssh);
        if (!wrapper.open(QIODevice::WriteOnly))
            return false;
        // An option on ssh's command line wins over the configuration file, so no key is offered
        // whatever that file says. "$@" passes the caller's arguments on unsplit, and exec makes
        // ssh take over the shell's process, so signals and the exit status are ssh's own.
        wrapper.write(QStringLiteral("#!/bin/sh\nexec /usr/bin/ssh -F '%1' -o "
                                     "PubkeyAuthentication=no \"$@\"\n")
                          .arg(sshd.clientConfig())
                          .toUtf8());
        // Closing writes out what is buffered, and Linux refuses to run a file that is still open
        // for writing.
        wrapper.close();
        // The shell has to read the script as well as execute it, so both permissions are needed.
        wrapper.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        // These settings hold for the whole process, so a test makes them before it creates its
        // connection.
        OpenSSH::setPrograms(ssh, sshd.sftpWrapper());
        OpenSSH::setAskpass(QStringLiteral(QUILLMERE_EXECUTABLE));
        return true;
    }

    // Connects without waiting here: the test waits for one of the two outcomes.
    static QCoro::Task<> connectInBackground(SFTPConnection *connection, bool *connected,
                                             std::optional<QString> *failure)
    {
        // A QCoro task starts running when it is called and goes on after the returned object is
        // dropped. The connection and both result variables must therefore outlive it, which holds
        // as long as the test waits for an outcome before it returns.
        try {
            co_await connection->connect(0);
            *connected = true;
        } catch (const Failure &error) {
            *failure = error.message();
        }
    }

    static void stop(QProcess &process)
    {
        // Lets a guard call this for a process that has already ended by itself.
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        // After a kill this collects the process, so that the QProcess isn't destroyed while it
        // runs. If the process had already finished, it returns at once.
        process.waitForFinished(5000);
    }

private Q_SLOTS:
    // The first argument is the program's name and the second is the question. The server's name
    // comes separately and only shapes the title.
    void question_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hostKey");

        QTest::newRow("password") << QStringList{"quillmere", "ann@host's password: "}
                                  << "My server"
                                  << "ann@host's password:"
                                  << "Files on My server" << false;
        // Only the ends are trimmed: the spaces inside the question stay, and the argument after
        // it is ignored.
        QTest::newRow("white space and line breaks trimmed")
            << QStringList{"quillmere", "\n\t Enter passphrase for key '/k': \r\n", "more"} << "s"
            << "Enter passphrase for key '/k':"
            << "Files on s" << false;
        QTest::newRow("host key") << QStringList{"quillmere", hostKeyQuestion()} << "x"
                                  << hostKeyQuestion().trimmed() << "Files on x" << true;
        // The match is case-sensitive, so this question gets a password field rather than a
        // Connect button.
        QTest::newRow("upper case is no host key question")
            << QStringList{"quillmere", "Continue (YES/NO)?"} << "x"
            << "Continue (YES/NO)?"
            << "Files on x" << false;
        // With no second argument the prompt is empty, and with no name the title still ends in
        // its space.
        QTest::newRow("no question, no name") << QStringList{"quillmere"} << ""
                                              << ""
                                              << "Files on " << false;
    }

    void question()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, server);
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QFETCH(bool, hostKey);
        const Askpass::Question question = Askpass::question(arguments, server);
        QCOMPARE(question.prompt, prompt);
        QCOMPARE(question.title, title);
        QCOMPARE(question.hostKey, hostKey);
    }

    void selection()
    {
        QProcessEnvironment environment;
        QVERIFY(!Askpass::isSelected(environment));
        // The variable being there is what selects the mode. Its value is the server's name, which
        // may be empty.
        environment.insert(QStringLiteral("QUILLMERE_ASKPASS"), QString());
        QVERIFY(Askpass::isSelected(environment)); // even empty
    }

    // The platform the dialog shows on, from the variables the helper inherits through ssh
    // (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM; "-": not set). Empty: nowhere.
    void platform_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("inherited");
        QTest::addColumn<QString>("platform");
        const auto row = [](const char *name, const char *display, const char *wayland,
                            const char *inherited, const char *platform) {
            QTest::newRow(name) << display << wayland << inherited << platform;
        };
        row("X11", ":0", "-", "-", "xcb");
        row("Wayland", "-", "wayland-0", "-", "wayland");
        // Qt tries the entries of such a list in order, so Wayland comes first and X11 is the
        // fallback.
        row("Wayland with X11 beside", ":0", "wayland-0", "-", "wayland;xcb");
        // An inherited platform that shows nothing on a screen gives way to the display that is
        // there.
        row("offscreen inherited, X11 there", ":0", "-", "offscreen", "xcb");
        row("minimal inherited, Wayland there", "-", "wayland-0", "minimal", "wayland");
        row("offscreen inherited, no display", "-", "-", "offscreen", "");
        row("minimal inherited, no display", "-", "-", "minimal", "");
        row("vnc inherited, no display", "-", "-", "vnc", "");
        row("nothing", "-", "-", "-", "");
        // Variables that are set but empty count the same as variables that aren't set.
        row("empty display", "", "", "", "");
        // A platform that can show the dialog is kept, even though Wayland would be preferred if
        // nothing had been chosen.
        row("xcb chosen under Wayland stays", ":0", "wayland-0", "xcb", "xcb");
        // The first entry decides, and the list is then kept whole, including the offscreen entry
        // behind it.
        row("a list starting with xcb stays", ":0", "-", "xcb;offscreen", "xcb;offscreen");
        row("wayland-egl chosen stays", "-", "wayland-0", "wayland-egl", "wayland-egl");
        // X11 was chosen but has no display, so the choice falls to the one that exists; the next
        // row is the reverse.
        row("xcb without its display", "-", "wayland-0", "xcb", "wayland");
        row("wayland without its display", ":0", "-", "wayland", "xcb");
    }

    void platform()
    {
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, inherited);
        QFETCH(QString, platform);
        QProcessEnvironment environment;
        // A "-" leaves the variable out altogether, while an empty string sets it to nothing. The
        // "empty display" row depends on that difference.
        const auto set = [&](const char *name, const QString &value) {
            if (value != QLatin1String("-"))
                environment.insert(QLatin1String(name), value);
        };
        set("DISPLAY", display);
        set("WAYLAND_DISPLAY", wayland);
        set("QT_QPA_PLATFORM", inherited);
        // No platform at all compares as an empty string, which is how the rows write "nowhere".
        QCOMPARE(Askpass::platform(environment).value_or(QString()), platform);
    }

    void noDisplayLine()
    {
        // The name holds a line feed and a Unicode line separator. Both must turn into spaces, or
        // the message would spread over several lines and could not be recognised as one.
        const QByteArray line = Askpass::noDisplayLine(QStringLiteral("a\nb\u2028c"));
        QVERIFY(line.endsWith('\n'));
        QCOMPARE(line.count('\n'), 1);
        QVERIFY(line.contains("a b c"));
        // The line has to be found in the midst of ssh's own output, whose lines end in "\r\n".
        QVERIFY(Askpass::saidNoDisplay(
            QString::fromUtf8("debug1: x\r\n" + line + "Permission denied (password).\r\n")));
        // A plain refusal by the server must not be taken for a missing display.
        QVERIFY(
            !Askpass::saidNoDisplay(QStringLiteral("Permission denied (publickey,password).\r\n")));
    }

    void output()
    {
        // No answer writes nothing, while an empty password writes a bare line feed. This keeps a
        // cancelled question apart from one answered with nothing.
        QCOMPARE(Askpass::output(std::nullopt), QByteArray());
        QCOMPARE(Askpass::output(QString()), QByteArray("\n"));
        // The answer goes out as UTF-8, where "ä" is the two bytes C3 A4, and the space inside it
        // is kept.
        QCOMPARE(Askpass::output(QStringLiteral("pä ss")), QByteArray("p\xc3\xa4 ss\n"));
    }

    void dialog_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("finish"); // return, escape, ok, cancel, close
        // An absent value means that the question was given up; an empty string is an answer.
        QTest::addColumn<std::optional<QString>>("answer");

        QTest::newRow("password, Return") << "pw?"
                                          << "s3cret pw"
                                          << "return" << std::optional<QString>("s3cret pw");
        QTest::newRow("password, OK") << "pw?"
                                      << "x"
                                      << "ok" << std::optional<QString>("x");
        // Return on an empty field accepts it, so the answer is present but empty, unlike in the
        // three rows that follow.
        QTest::newRow("empty password") << "pw?"
                                        << ""
                                        << "return" << std::optional<QString>(QString());
        QTest::newRow("Escape") << "pw?"
                                << "typed"
                                << "escape" << std::optional<QString>();
        QTest::newRow("Cancel") << "pw?"
                                << "typed"
                                << "cancel" << std::optional<QString>();
        QTest::newRow("closed by the window manager") << "pw?"
                                                      << "typed"
                                                      << "close" << std::optional<QString>();
        // Return presses the default button. Nothing is typed, as this dialog has no field, and
        // the answer is the "yes" that ssh waits for.
        QTest::newRow("host key, Return") << hostKeyQuestion() << ""
                                          << "return" << std::optional<QString>("yes");
        QTest::newRow("host key, Connect") << hostKeyQuestion() << ""
                                           << "ok" << std::optional<QString>("yes");
        QTest::newRow("host key, Escape") << hostKeyQuestion() << ""
                                          << "escape" << std::optional<QString>();
    }

    void dialog()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, typed);
        QFETCH(QString, finish);
        QFETCH(std::optional<QString>, answer);

        // The question is made by the same parsing the helper uses, so the prompt's text alone
        // decides which form of dialog is tested.
        const Askpass::Question question =
            Askpass::question({QStringLiteral("quillmere"), prompt}, QStringLiteral("Srv"));
        AskpassDialog dialog(question);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Files on Srv"));
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        // There is no close button to offer, yet a window manager can still close the window,
        // which is what the "close" rows stand for.
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(dialog.promptLabel()->text(), question.prompt);
        QCOMPARE(dialog.defaultButton()->text(),
                 question.hostKey ? QStringLiteral("Connect") : QStringLiteral("OK"));
        // There is a password field exactly when the question isn't about a host key.
        QCOMPARE(dialog.passwordField() == nullptr, question.hostKey);

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The field can take the focus only in an active window, so this comes before the wait for
        // the focus.
        dialog.activateWindow();
        if (dialog.passwordField()) {
            QTRY_VERIFY(dialog.passwordField()->hasFocus());
            QCOMPARE(dialog.passwordField()->echoMode(), QLineEdit::Password);
            QCOMPARE(dialog.passwordField()->placeholderText(), QStringLiteral("Password"));
            // The keys go to whatever has the focus, as they would for a user, rather than
            // straight to the field.
            QTest::keyClicks(QApplication::focusWidget(), typed);
        }
        // Without a focused widget the key goes to the dialog itself, which handles Return and
        // Escape as well.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
        if (finish == QLatin1String("return"))
            QTest::keyClick(target, Qt::Key_Return);
        else if (finish == QLatin1String("escape"))
            QTest::keyClick(target, Qt::Key_Escape);
        else if (finish == QLatin1String("ok"))
            QTest::mouseClick(dialog.defaultButton(), Qt::LeftButton);
        else if (finish == QLatin1String("cancel"))
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        else
            QVERIFY(dialog.close());
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.answer(), answer);
        // The dialog's result has to agree with the answer: accepted with one, even an empty one,
        // and rejected without.
        QCOMPARE(dialog.result(), answer ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }

    void promptIsPlainWrappedText()
    {
        // The tags would turn bold if the label guessed the format; as plain text they are shown
        // as they are. The text is also too long for one line.
        const QString prompt = QStringLiteral("<b>Password</b> for a very long user name on a "
                                              "server whose question goes on and on and on:");
        AskpassDialog dialog(Askpass::question({QStringLiteral("q"), prompt}, QString()));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Files on "));
        QCOMPARE(dialog.promptLabel()->textFormat(), Qt::PlainText);
        QVERIFY(dialog.promptLabel()->wordWrap());
        // Selectable text lets the user copy, for example, a host key's fingerprint to compare it.
        QVERIFY(dialog.promptLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.promptLabel()->width(), 400);
        // Taller than one line of its font at the fixed width of 400 proves that the text wraps
        // rather than being cut off.
        QVERIFY(dialog.promptLabel()->height() > dialog.promptLabel()->fontMetrics().height());
    }

    // With nowhere to show the question, also on an inherited platform that shows nothing
    // ("offscreen" waited for ever), the helper ends at once and says why on standard error.
    void noDisplayEndsAtOnce_data()
    {
        QTest::addColumn<QString>("inherited");
        QTest::newRow("no platform") << QString();
        QTest::newRow("offscreen") << QStringLiteral("offscreen");
        QTest::newRow("minimal") << QStringLiteral("minimal");
    }

    void noDisplayEndsAtOnce()
    {
        QFETCH(QString, inherited);
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removes what this test program itself runs with, its own offscreen platform included, so
        // that only the row's value reaches the helper.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        if (!inherited.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), inherited);
        environment.insert(QStringLiteral("QUILLMERE_ASKPASS"), QStringLiteral("Srv"));
        // Both variables point into an empty directory, so any settings file the helper wrote
        // would show up there in the last check.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        environment.insert(QStringLiteral("HOME"), home.path());
        const ProcessRun run =
            ProcessRun::run(QStringLiteral(QUILLMERE_EXECUTABLE), {QStringLiteral("pw?")}, {},
                            QuillmereTryMs, environment);
        QVERIFY(run.started);
        // Tells a helper that ended by itself from one that sat waiting for an answer nobody could
        // give.
        QVERIFY(!run.timedOut);
        QCOMPARE(run.exitCode, 1);
        // ssh reads the answer from standard output, so the explanation must not appear there.
        QCOMPARE(run.out, QByteArray());
        // The whole of standard error is compared, so nothing else may be printed beside the line,
        // such as a complaint from Qt about the platform.
        QCOMPARE(run.err, Askpass::noDisplayLine(QStringLiteral("Srv")));
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList()); // no settings written
    }

    // A password login whose question can't be shown anywhere fails at once, and the
    // connection says why rather than ssh's "Permission denied".
    void connectionReportsNoDisplay()
    {
        SshdFixture sshd;
        QVERIFY2(sshd.start(), qPrintable(sshd.error()));
        // A short path, because the connection's socket lies in this directory and the path of a
        // Unix socket is limited to about a hundred bytes.
        QTemporaryDir dir(QStringLiteral("/tmp/qm-askpass-XXXXXX"));
        QVERIFY(passwordOnly(sshd, dir));
        // The askpass child inherits this environment: offscreen, and no display.
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        // A variable that isn't set gives a null array and an empty one doesn't, so the guard can
        // restore a display only where there was one.
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        const auto restore = qScopeGuard([&] {
            qputenv("QT_QPA_PLATFORM", platform);
            if (!display.isNull())
                qputenv("DISPLAY", display);
            if (!wayland.isNull())
                qputenv("WAYLAND_DISPLAY", wayland);
        });

        const Host host = sshd.server(QStringLiteral("Fixture"));
        SFTPConnection connection(host, dir.filePath(QStringLiteral("sock")));
        bool connected = false;
        std::optional<QString> failure;
        // Returns as soon as the connection has to wait; the rest runs in the event loop during
        // the timed wait below.
        connectInBackground(&connection, &connected, &failure);
        QTRY_VERIFY_WITH_TIMEOUT(connected || failure, QuillmereTryMs);
        QVERIFY(!connected);
        // The message must be the helper's own, with the server's name, which shows that its line
        // was picked out of ssh's output.
        QCOMPARE(*failure, Askpass::noDisplayMessage(QStringLiteral("Fixture")));
        // A failed login must leave no running connection behind.
        QVERIFY(!connection.isRunning());
    }

    // The helper shows on the display it inherits, also when this program runs offscreen.
    void passwordLoginEndToEnd_data()
    {
        QTest::addColumn<QString>("inherited");
        QTest::newRow("no platform") << QString();
        QTest::newRow("offscreen") << QStringLiteral("offscreen");
    }

    void passwordLoginEndToEnd()
    {
        QFETCH(QString, inherited);
        SshdFixture sshd;
        QVERIFY2(sshd.start(), qPrintable(sshd.error()));
        QProcess xvfb;
        const QString display = startXvfb(xvfb);
        QVERIFY2(!display.isEmpty(), "Xvfb did not start: the test command installs xvfb");
        // Guards and objects go in reverse order, so the connection and xdotool are gone before
        // their X server is stopped.
        const auto stopXvfb = qScopeGuard([&] { stop(xvfb); });

        QTemporaryDir dir(QStringLiteral("/tmp/qm-askpass-XXXXXX"));
        QVERIFY(passwordOnly(sshd, dir));

        // The askpass child inherits this environment: a real display.
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        // An empty row stands for a variable that isn't set, which differs from one set to an
        // empty string.
        if (inherited.isEmpty())
            qunsetenv("QT_QPA_PLATFORM");
        else
            qputenv("QT_QPA_PLATFORM", inherited.toLatin1());
        qputenv("DISPLAY", display.toLatin1());
        const auto restore = qScopeGuard([&] {
            qputenv("QT_QPA_PLATFORM", platform);
            qunsetenv("DISPLAY");
        });

        // Taken after DISPLAY was changed above, so xdotool works on the same Xvfb as the dialog.
        QProcessEnvironment xEnvironment = QProcessEnvironment::systemEnvironment();
        QProcess xdotool;
        xdotool.setProcessEnvironment(xEnvironment);
        // Started before the login: --sync makes the search wait until a window with this exact
        // title appears, then focuses it and types the password. The title has to match the name
        // "Fixture" given to the host below.
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--sync"),
                       QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^Files on Fixture$"), QStringLiteral("windowfocus"),
                       QStringLiteral("--sync"), QStringLiteral("type"), QStringLiteral("--delay"),
                       QStringLiteral("5"), SshdFixture::testPassword()});
        QVERIFY2(xdotool.waitForStarted(), "xdotool is missing: the test command installs it");
        const auto stopXdotool = qScopeGuard([&] { stop(xdotool); });

        const Host host = sshd.server(QStringLiteral("Fixture"));
        const QString socket = dir.filePath(QStringLiteral("sock"));
        SFTPConnection connection(host, socket);
        bool connected = false;
        std::optional<QString> failure;
        connectInBackground(&connection, &connected, &failure);
        // "type" takes the rest of its command line as text: Return is a command of its own.
        QTRY_VERIFY_WITH_TIMEOUT(xdotool.state() == QProcess::NotRunning, QuillmereTryMs);
        // A zero status means that the window was found and the typing went through, so Return can
        // follow.
        QCOMPARE(xdotool.exitCode(), 0);
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(xdotool.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(connected || failure, QuillmereTryMs);
        QVERIFY2(connected, qPrintable(failure.value_or(QString())));
        // Running a command on the server shows that the login works and belongs to the test user,
        // not just that connect() returned.
        QCOMPARE(awaitTask(connection.shell(QStringLiteral("id -un"))), SshdFixture::testUser());
        QTRY_VERIFY(xdotool.state() == QProcess::NotRunning);
        QCOMPARE(xdotool.exitCode(), 0);
        connection.close();
        // "-O exit" asks the shared ssh process behind the socket to quit, so that it doesn't
        // outlive the test and the directory its socket is in.
        ProcessRun::run(sshd.sshWrapper(),
                        QStringList{QStringLiteral("-O"), QStringLiteral("exit")} +
                            Host::shared(socket) + QStringList{host.destination()});
    }
};

// The dialog is made of widgets, so this test needs a full QApplication, unlike one that only uses
// the core library.
QTEST_MAIN(TestAskpass)
#include "tst_askpass.moc"
