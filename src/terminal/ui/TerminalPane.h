#pragma once

#include "model/Host.h"
#include "model/Snippet.h"
#include "model/Theme.h"
#include "terminal/TerminalPrefs.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class BroadcastGroup;
class Defaults;
class QMenu;
class QuillmereTerminalView;
class TerminalRef;
class TerminalSession;

namespace QCoro {
template <typename T> class Task;
}

// One appearance of a pane in a terminal window: one ssh session in the application's
// terminal view. make() builds the view, or adopts the one the pane's TerminalRef already
// holds (the session goes on untouched), relays the session's events and the context menu's
// choices as this pane's signals, applies theme and preferences and, for a new session, opens
// the session log and starts ssh (SshStart: on the window's shared connection, once it is its
// turn). update() re-applies everything. The views it makes read the pane's settings as they
// go (they must outlive those views).
//
// Only the pane that made the view last relays: a new pane's make() (a rebuild of the
// interface) and TerminalRef::end() cut the last one off, so the window connects to each new
// pane's signals and drops the old pane with its connections.
class TerminalPane : public QObject {
    Q_OBJECT
public:
    TerminalPane(std::shared_ptr<TerminalRef> ref, const Defaults &settings,
                 QObject *parent = nullptr);
    ~TerminalPane() override;

    // What make() and update() apply.
    Host host;
    Theme theme;
    QFont font;
    TerminalPrefs prefs;
    QList<Snippet> snippets;                 // offered in the context menu
    QPointer<BroadcastGroup> broadcastGroup; // the window's, which a paste goes along to

    const std::shared_ptr<TerminalRef> &ref() const { return m_ref; }

    QuillmereTerminalView *make();
    void update();
    // Stops relaying the session's events and the menu's choices; make() wires them again.
    void detach();

    // The environment ssh runs with: the application's, with TERM for a 256-colour terminal.
    static QStringList sshEnvironment();

Q_SIGNALS:
    // A snippet's command was chosen in the context menu.
    void snippetChosen(const QString &command);
    void manageSnippets();
    // ssh ended: its exit code, none after a signal. The view shows "[Connection closed]".
    void closed(std::optional<int> exitCode);
    void titleChanged(const QString &title);
    // A bell (bell true, whatever the bell style) or a notification the program asked for.
    void alert(const QString &text, bool bell);
    // Output arrived: at most one signal per burst.
    void output();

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

    std::shared_ptr<TerminalRef> m_ref;
    const Defaults &m_settings;
    // What this pane relays while it is wired.
    QPointer<TerminalSession> m_session;
    QPointer<QMenu> m_menu;
    // The view whose new session is still to start.
    QPointer<QuillmereTerminalView> m_startView;
};
