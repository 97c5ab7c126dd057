#pragma once

#include "model/Host.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

class Defaults;
class WindowPanes;
struct Session;

// What a terminal window shows: its terminal, its files beside the terminal, or its files
// in place of the terminal.
enum class ViewMode { Terminal, TerminalAndFiles, Files };

// The stored text of a mode: "terminal", "both", "files".
QString viewModeText(ViewMode mode);
// The mode stored as text; none for a text that names none.
std::optional<ViewMode> viewModeFrom(const QString &text);

// The state of one terminal window that its parts show and change: the view mode, the second
// server shown in place of the local list, the user each pane's prompt showed last, and the
// server being edited, each with a signal when it changes; and, from the window's panes, the
// server of the focused pane and the titles. The panes must outlive this object. Main thread
// only.
class WindowState : public QObject {
    Q_OBJECT
public:
    WindowState(WindowPanes &panes, ViewMode view, QObject *parent = nullptr);

    // The mode a window of session opens in: its own, else the user's choice for new windows,
    // else the terminal. A mode this version doesn't know opens as the terminal rather than as
    // nothing.
    static ViewMode opening(const Session &session, const Defaults &settings);

    ViewMode view() const { return m_view; }
    void setView(ViewMode view);

    // The second server shown in place of the local list in "files".
    std::optional<Host> besideServer() const { return m_besideServer; }
    void setBesideServer(const std::optional<Host> &host);

    // The user name last read from each pane's prompt, even an empty one, by pane.
    QHash<QUuid, QString> promptUsers() const { return m_promptUsers; }
    void setPromptUser(const QUuid &pane, const QString &user);

    // The server shown in the server editor.
    std::optional<Host> editingHost() const { return m_editingHost; }
    void setEditingHost(const std::optional<Host> &host);

    // The server of the focused pane as the store has it now.
    Host host() const;
    // The window title: the server's name, or its address; one line of plain text.
    QString title() const;
    // The focused pane's terminal title; empty in "files".
    QString subtitle() const;

Q_SIGNALS:
    void viewChanged();
    void besideServerChanged();
    void promptUsersChanged();
    void editingHostChanged();

private:
    WindowPanes &m_panes;
    ViewMode m_view;
    std::optional<Host> m_besideServer;
    QHash<QUuid, QString> m_promptUsers;
    std::optional<Host> m_editingHost;
};
