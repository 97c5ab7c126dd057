#pragma once

#include "kit/ui/FindTarget.h"

#include <QMainWindow>
#include <QStringList>

class Defaults;
class HostEditor;
class HostStore;
class ListOverlay;
class OpenWindows;
class QAction;
class QLineEdit;
class QTimer;
class QUndoStack;
class Reachability;
class ServerListModel;
class ServerListView;
class ServerMenu;
struct Host;
struct Session;

// The application's main window: the stored servers by group with a search field that also
// connects to a typed user@server. Rows connect, open files, duplicate and delete (undone with
// the window's Undo); they are dragged to a new place in their group while the search field
// is empty. On its first showing in the process it reopens the terminal windows saved at the
// last quit ("restoreWindows"), and while "showStatus" is on it shows which servers answer.
// It opens where it was at the last start (whole on the screen showing it), else in the middle
// of the screen under the pointer. Find (Ctrl+F) goes to the search field.
// The store, the settings and the open-windows record must outlive it. Main thread only.
class HostListWindow : public QMainWindow, public FindTarget {
    Q_OBJECT
public:
    HostListWindow(HostStore &store, Defaults &settings, OpenWindows &openWindows,
                   QWidget *parent = nullptr);
    ~HostListWindow() override;

    // Whether the saved windows have been taken in this process (at most once).
    static bool restored();

    QLineEdit *searchField() const { return m_search; }
    ServerListView *list() const { return m_list; }
    ServerListModel &model() const { return *m_model; }
    ListOverlay *overlay() const { return m_overlay; }
    QUndoStack *undoStack() const { return m_undo; }
    Reachability &reachability() const { return *m_reachability; }
    QAction *newServerAction() const { return m_newServer; }
    QAction *settingsAction() const { return m_settingsLink; }
    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }
    // Opens Quick Open, for connecting without this list.
    QAction *quickOpenAction() const { return m_quickOpenAction; }

    // Return in the search field: the one shown server, or with none the typed server.
    void submitSearch();
    // The menu of a server row, ready to pop up (it goes when it closes).
    ServerMenu *menuFor(const QModelIndex &index);
    // "New Server": the editor sheet on a new server with the default key source.
    void newServer();
    // The editor sheet on a server, open over this window; saving stores the server.
    HostEditor *edit(const Host &host);
    // Show: the keyboard goes to the search field, its text selected.
    void performFind(FindTarget::Action action) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void open(const Session &session);
    void connectTo(const QModelIndex &index);
    void quickConnect(bool save);
    void updateOverlay();
    // Starts a reachability check when what it follows changed (or always with `force`).
    void refreshReachability(bool force);
    void restoreOnce();
    // Stores where the window is, to open there at the next start.
    void rememberFrame();

    HostStore &m_store;
    Defaults &m_settings;
    OpenWindows &m_openWindows;
    Reachability *m_reachability;
    ServerListModel *m_model;
    ServerListView *m_list;
    ListOverlay *m_overlay;
    QLineEdit *m_search;
    QUndoStack *m_undo;
    QAction *m_newServer;
    QAction *m_settingsLink;
    QAction *m_undoAction;
    QAction *m_redoAction;
    QAction *m_quickOpenAction;
    // What the last reachability check followed.
    QStringList m_reachabilityKey;
    // Moves and resizes are stored once they have settled.
    QTimer *m_frameSettled;
};
