#pragma once

#include "model/Host.h"
#include "terminal/PaneEdges.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class Defaults;
class HostStore;
class PaneLayout;
class PaneView;
class QSplitter;
class QuillmereTerminalView;
class QVBoxLayout;
class TerminalSession;
class WindowPanes;
struct Pane;

// The panes of one terminal window drawn as their tree: a split is a QSplitter (a vertical
// one stacks its children top to bottom, else they stand side by side), a pane its PaneView.
// Every edit of the tree is drawn again from the same widgets: a pane's view is made once and
// kept while the pane stays in the tree, wherever it moves, so its session goes on; a split's
// splitter is kept while the split keeps its identity. A split made anew divides its space
// evenly; where the user drags a divider afterwards is not kept anywhere else.
//
// The views are handed what the window knows of their pane (live server, corners, typing into
// all panes and the views typing goes along to, whether it may close, its passwords, the
// window's control socket for its server) and kept up to date; what a pane asks of the window
// goes to the panes, or out through the signals. A pane that leaves the tree has had its
// terminal ended by the window (on WindowPanes::paneEnding, before the tree changes); its view
// goes on the next turn of the event loop, as it may be the one asking for the close. The
// panes, the settings and the store must outlive the area. Main thread only.
class PaneArea : public QWidget {
    Q_OBJECT
public:
    // The window's control socket for a server, entered as the window's before the first ssh
    // starts on it; none when the connection can't be shared.
    using ControlPath = std::function<std::optional<QString>(const Host &)>;

    PaneArea(WindowPanes &panes, ControlPath controlPath, const Defaults &settings,
             HostStore &store, QWidget *parent = nullptr);
    ~PaneArea() override;

    // The window sides the area touches (all of them unless the file panel stands beside).
    PaneEdges edges() const { return m_edges; }
    void setEdges(const PaneEdges &edges);
    // The radius of the window's bottom corners, given to the panes in those corners.
    double windowCorner() const { return m_windowCorner; }
    void setWindowCorner(double radius);

    // The view of the pane id; none for a pane not in the tree.
    PaneView *paneView(const QUuid &id) const;
    // The terminal view of the pane id; none for a pane not in the tree or without one.
    QuillmereTerminalView *terminalView(const QUuid &id) const;
    // The terminal view that draws session in one of the panes; none when none does.
    QuillmereTerminalView *terminalView(const TerminalSession *session) const;
    // The pane whose view holds widget (or is it); a null id when none does.
    QUuid paneAt(const QWidget *widget) const;

Q_SIGNALS:
    // A pane's menu asks for the snippets' settings.
    void manageSnippets();
    // The password bar of pane: fill reference in at its prompt.
    void passwordChosen(const QUuid &pane, const QString &reference);
    // The password bar of pane asks for a password to paste.
    void autofillRequested(const QUuid &pane);

private:
    void draw();
    QWidget *draw(const PaneLayout &layout, const PaneEdges &edges, QList<QSplitter *> &made,
                  QSet<QUuid> &seen);
    QSplitter *newSplitter(const PaneLayout &layout, QList<QSplitter *> &made);
    PaneView *makeView(const Pane &pane);
    void discard(QWidget *widget);
    void updateCorners();
    void updateTypingAlong();
    void updateHosts();
    void updatePasswords();

    WindowPanes &m_panes;
    ControlPath m_controlPath;
    const Defaults &m_settings;
    HostStore &m_store;
    QVBoxLayout *m_layout;
    QWidget *m_root = nullptr;
    PaneEdges m_edges{true, true, true};
    double m_windowCorner = 0;

    QHash<QUuid, PaneView *> m_views;
    // The server each view was last given, as the store had it.
    QHash<QUuid, Host> m_hosts;
    QHash<QUuid, PaneEdges> m_paneEdges;
    QHash<QUuid, QSplitter *> m_splitters;
};
