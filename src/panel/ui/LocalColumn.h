#pragma once

#include "model/Host.h"

#include <QWidget>

class Defaults;
class FilePanelState;
class FileTable;
class LocalActions;
class LocalMenus;
class PanelRequests;
class PathBar;
class ProblemLine;
class QToolButton;

// The local list of a file panel: the bar titled "Local" with the folder the user can edit
// (a typed "~" is the home folder, a relative path is taken from the shown folder), "Home
// Folder" before it and "Show in File Manager", Filter and More after it; the problem line,
// which offers to show a file that was not opened; the filter line; and the table of the
// local folder, whose folders expand in place, whose rows have their menus and keys
// (LocalMenus), and which goes back and forward through the list's history. Main thread only.
class LocalColumn : public QWidget {
    Q_OBJECT
public:
    // state must show a local list.
    LocalColumn(FilePanelState &state, PanelRequests &requests, Defaults &settings,
                QWidget *parent = nullptr);

    PathBar *pathBar() const { return m_bar; }
    QToolButton *homeButton() const { return m_home; }
    QToolButton *revealButton() const { return m_reveal; }
    QToolButton *filterButton() const { return m_filter; }
    QToolButton *moreButton() const { return m_more; }
    LocalActions &actions() const { return *m_actions; }
    LocalMenus &menus() const { return *m_menus; }
    ProblemLine *problemLine() const { return m_problem; }
    FileTable *table() const { return m_table; }

    // The folder a path typed in the bar names: "~" expanded, relative to folder.
    static QString typedFolder(const QString &typed, const QString &folder);

Q_SIGNALS:
    // A server was chosen to show in the local list's place.
    void showServerInstead(const Host &server);

private:
    void showFolder();
    void showProblem();
    void showFilter();
    void open(const QString &folder);

    FilePanelState &m_state;
    Defaults &m_settings;
    QToolButton *m_home = nullptr;
    QToolButton *m_reveal = nullptr;
    QToolButton *m_filter = nullptr;
    QToolButton *m_more = nullptr;
    PathBar *m_bar;
    ProblemLine *m_problem;
    FileTable *m_table;
    LocalActions *m_actions;
    LocalMenus *m_menus;
};
