#pragma once

#include <QWidget>

class Defaults;
class FilePanelState;
class FileTable;
class PathBar;
class ProblemLine;

// The local list of a file panel: the bar titled "Local" with the folder the user can edit
// (a typed "~" is the home folder, a relative path is taken from the shown folder), the
// problem line, and the table of the local folder, whose folders expand in place, whose
// double-click opens a folder (a file opens as a document), and which goes back and forward
// through the list's history. Main thread only.
class LocalColumn : public QWidget {
    Q_OBJECT
public:
    // state must show a local list.
    LocalColumn(FilePanelState &state, Defaults &settings, QWidget *parent = nullptr);

    PathBar *pathBar() const { return m_bar; }
    ProblemLine *problemLine() const { return m_problem; }
    FileTable *table() const { return m_table; }

    // The folder a path typed in the bar names: "~" expanded, relative to folder.
    static QString typedFolder(const QString &typed, const QString &folder);

private:
    void showFolder();
    void showProblem();
    void open(const QString &folder);
    void activate(const QSet<QString> &ids);

    FilePanelState &m_state;
    Defaults &m_settings;
    PathBar *m_bar;
    ProblemLine *m_problem;
    FileTable *m_table;
};
