#pragma once

#include "model/Host.h"
#include "model/Snippet.h"
#include "model/Theme.h"
#include "terminal/TerminalPrefs.h"
#include "terminal/ui/TypingAlong.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class Defaults;
class HostStore;
class PaneState;
class QMenu;
class QuillmereTerminalView;
class TerminalRef;
class TerminalSession;

namespace QCoro {
template <typename T> class Task;
}

// What stands between one pane's ssh session and the view that draws it. make() builds the
// view, or adopts the one the pane's TerminalRef already holds (the session goes on untouched),
// applies theme and preferences to it and, for a new session, opens the session log and starts
// ssh (SshStart: on the window's shared connection, once it is its turn). It relays the
// session's events as its own signals and feeds them to the pane's PaneState, which decides
// what an ending, a reconnection, a password prompt and a notification lead to; a restart ends
// the TerminalRef and makes a new view (viewReplaced), which starts a new ssh. It builds the
// context menu and types the snippet chosen there into the panes typing goes to.
//
// What make() and update() apply is set on the public members, or taken from the settings and
// the store once followSettings() was called, and again whenever one of them changes. The
// views it makes read the settings as they go (the settings must outlive those views).
//
// Only the controller that made the view last relays: a new controller's make() (a rebuild of
// the interface) and TerminalRef::end() cut the last one off, so the window connects to each
// new controller's signals and drops the old one with its connections.
class PaneController : public QObject {
    Q_OBJECT
public:
    PaneController(std::shared_ptr<TerminalRef> ref, const Defaults &settings,
                   QObject *parent = nullptr);
    ~PaneController() override;

    // What make() and update() apply.
    Host host;
    Theme theme;
    QFont font;
    TerminalPrefs prefs;
    QList<Snippet> snippets; // offered in the context menu
    TypingAlong typingAlong; // the window's: where a paste or snippet goes along

    // From now on host, theme, font, prefs and snippets come from host, the settings and the
    // store (which must outlive this), and are applied again when one of them changes.
    // controlPath: the window's control socket for this server.
    void followSettings(HostStore &store, const Host &host,
                        const std::optional<QString> &controlPath);
    // The live server record; the session takes it at its next restart, theme and colour now.
    void setHost(const Host &host);
    // The window's control socket for this server, from the next restart on.
    void setControlPath(const std::optional<QString> &controlPath);
    void setTypingAlong(const TypingAlong &along);

    const std::shared_ptr<TerminalRef> &ref() const { return m_ref; }
    PaneState *state() const { return m_state; }
    // The view make() made or adopted last; none before, and once it went.
    QuillmereTerminalView *view() const { return m_view; }

    QuillmereTerminalView *make();
    void update();
    // Stops relaying the session's events and the menu's choices; make() wires them again.
    void detach();
    // Restarts the session now (the closed bar's Reconnect, the reconnect key).
    void reconnect(bool resetAttempts);
    // Types a snippet's command into the panes that typing goes to, else only here.
    void typeSnippet(const QString &command);

    // The environment ssh runs with: the application's, with TERM for a 256-colour terminal.
    static QStringList sshEnvironment();

Q_SIGNALS:
    void manageSnippets();
    // ssh ended: its exit code, none after a signal. The view shows "[Connection closed]".
    void closed(std::optional<int> exitCode);
    // The program's title; empty when a new session starts.
    void titleChanged(const QString &title);
    // A bell (bell true, whatever the bell style) or a notification the program asked for.
    void alert(const QString &text, bool bell);
    // Output arrived: at most one signal per burst.
    void output();
    // A restart made a new view in place of old, which is the caller's to remove.
    void viewReplaced(QuillmereTerminalView *old, QuillmereTerminalView *view);
    // Something that make() and update() apply changed (the settings, the server).
    void applied();

protected:
    void customEvent(QEvent *event) override;

private:
    void wire(TerminalSession *session, QuillmereTerminalView *view);
    void apply(QuillmereTerminalView *view) const;
    void buildMenu(QMenu *menu);
    void start(TerminalSession *session);
    static QCoro::Task<void> startSsh(QPointer<TerminalSession> session,
                                      std::weak_ptr<TerminalRef> handle, Host host, int keepAlive,
                                      std::optional<QString> controlPath);
    // Starts the session make() left to start, unless it ended meanwhile.
    void startPending();
    void restartSession();
    // Takes what is applied from the settings again, when they are followed.
    void refill();
    void watchOutput();
    void notify(const QString &text, bool isBell);

    std::shared_ptr<TerminalRef> m_ref;
    const Defaults &m_settings;
    PaneState *m_state;
    HostStore *m_store = nullptr; // set while the settings are followed
    std::optional<QString> m_controlPath;
    QPointer<QuillmereTerminalView> m_view;
    // What this controller relays while it is wired.
    QPointer<TerminalSession> m_session;
    QPointer<QMenu> m_menu;
    // The view whose new session is still to start.
    QPointer<QuillmereTerminalView> m_startView;
};
