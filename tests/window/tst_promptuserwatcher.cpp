#include "TempSettings.h"
#include "model/HostStore.h"
#include "model/Session.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/WindowPanes.h"
#include "terminal/WindowState.h"
#include "vt/TerminalEmulator.h"
#include "window/PromptReading.h"
#include "window/PromptUserWatcher.h"

#include <QTest>

namespace {

// A window's panes and state without any widget, each pane's terminal a local shell on a
// pseudo terminal.
struct Window {
    TempSettings settings{TempSettings::ProductDefaults};
    HostStore store{settings.defaults()};
    WindowPanes panes{session(), store, [](bool) { return std::make_shared<TerminalRef>(); }};
    WindowState state;

    explicit Window(ViewMode view) : state(panes, view) {}
    ~Window()
    {
        for (const Pane &pane : panes.panes())
            pane.ref->end();
    }

    // Starts an interactive shell in pane, prompting with prompt.
    static TerminalSession *start(const Pane &pane, const QString &prompt)
    {
        TerminalSession *session = pane.ref->openSession();
        session->start(QStringLiteral("/bin/sh"), {},
                       {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color"),
                        QStringLiteral("HOME=/tmp"), QStringLiteral("PS1=") + prompt},
                       24, 80);
        return session;
    }

    // The user the prompt on the cursor's row shows now.
    static std::optional<QString> shown(const Pane &pane)
    {
        return PromptReading::userAtCursor(pane.ref->session()->emulator()->snapshot());
    }

    std::optional<QString> read(const Pane &pane) const
    {
        const QHash<QUuid, QString> users = state.promptUsers();
        return users.contains(pane.id) ? std::optional(users.value(pane.id)) : std::nullopt;
    }

    static Session session()
    {
        Session session;
        session.host.name = QStringLiteral("A");
        session.host.address = QStringLiteral("a.example");
        return session;
    }
};

const std::optional<QString> me(QStringLiteral("me"));
const std::optional<QString> root(QStringLiteral("root"));

} // namespace

// The user the focused pane's prompt shows is kept in the window's state while the files show,
// as the shell changes its prompt and as the focus moves.
class TestPromptUserWatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsTheFocusedPanesPrompt()
    {
        Window window(ViewMode::TerminalAndFiles);
        const Pane first = window.panes.current();
        TerminalSession *shell = Window::start(first, QStringLiteral("$ "));
        PromptUserWatcher watcher(window.panes, window.state);

        // A plain prompt names no user: an empty one.
        QTRY_COMPARE_WITH_TIMEOUT(window.read(first), std::optional(QString()), QuillmereTryMs);
        // su -: the prompt ends in #.
        shell->send(QStringLiteral("PS1='box:~# '\r"));
        QTRY_COMPARE_WITH_TIMEOUT(window.read(first), root, QuillmereTryMs);

        // Another pane takes the focus: its own prompt is read, the first keeps its user.
        window.panes.split(false, std::nullopt, false);
        const Pane second = window.panes.current();
        QVERIFY(second.id != first.id);
        Window::start(second, QStringLiteral("me@box:~$ "));
        QTRY_COMPARE_WITH_TIMEOUT(window.read(second), me, QuillmereTryMs);
        QCOMPARE(window.read(first), root);

        // Back on the first pane, whose prompt changed meanwhile.
        shell->send(QStringLiteral("PS1='me@box:~$ '\r"));
        QTRY_COMPARE_WITH_TIMEOUT(Window::shown(first), me, QuillmereTryMs);
        QCOMPARE(window.read(first), root);
        window.panes.setFocused(first.id);
        QTRY_COMPARE_WITH_TIMEOUT(window.read(first), me, QuillmereTryMs);
    }

    // Nothing is read while the window shows only its terminal, nor once the watcher stopped.
    void readsOnlyWhileTheFilesShow()
    {
        Window window(ViewMode::Terminal);
        const Pane pane = window.panes.current();
        TerminalSession *shell = Window::start(pane, QStringLiteral("me@box:~$ "));
        PromptUserWatcher watcher(window.panes, window.state);
        QTRY_COMPARE_WITH_TIMEOUT(Window::shown(pane), me, QuillmereTryMs);
        watcher.read();
        QCOMPARE(window.read(pane), std::optional<QString>());

        window.state.setView(ViewMode::Files);
        QTRY_COMPARE_WITH_TIMEOUT(window.read(pane), me, QuillmereTryMs);

        watcher.stop();
        shell->send(QStringLiteral("PS1='box:~# '\r"));
        QTRY_COMPARE_WITH_TIMEOUT(Window::shown(pane), root, QuillmereTryMs);
        watcher.read();
        QCOMPARE(window.read(pane), me);
    }
};

QTEST_GUILESS_MAIN(TestPromptUserWatcher)
#include "tst_promptuserwatcher.moc"
