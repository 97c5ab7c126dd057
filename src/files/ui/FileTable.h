#pragma once

#include "files/ListCompare.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QTreeView>

class EmptyPlaceholder;
class FileListModel;

// The one table of a file list, over the list's model: it draws the indent and the chevrons,
// names with their icons, link badges and compare marks, and the other five columns. It keeps
// only view state (the column layout it was given, the compare marks); every action on files is
// asked for with a signal carrying the row identifiers concerned. Main thread only.
class FileTable : public QTreeView {
    Q_OBJECT
public:
    explicit FileTable(FileListModel *model, QWidget *parent = nullptr);

    FileListModel *fileModel() const { return m_model; }

    // The column layout as saved (FileColumns); empty or unreadable: the default columns.
    QByteArray columns() const { return m_columns; }
    void setColumns(const QByteArray &layout);

    const ListCompare::Marks &marks() const { return m_marks; }
    void setMarks(const ListCompare::Marks &marks);

    // A listing is under way: an empty table shows no "Empty Folder" yet.
    bool isLoading() const;
    void setLoading(bool loading);

    // The identifiers of the selected rows.
    QSet<QString> selectedIds() const;
    // The selected rows minus those whose folder is selected too: what a drag carries.
    QStringList draggedIds() const;

    // The header's menu: a checkable entry per column that can be hidden.
    QMenu *headerMenu();

Q_SIGNALS:
    // The user moved, hid, showed or resized a column: the layout to save.
    void columnsChanged(const QByteArray &layout);
    // Back (true) or forward (false) in the folder history.
    void go(bool back);
    void deleteRows(const QSet<QString> &ids);
    void previewRows(const QSet<QString> &ids);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyColumns();
    void saveColumns();

    FileListModel *m_model;
    QByteArray m_columns;
    ListCompare::Marks m_marks;
    // Set while the layout is being applied: the header's signals then are not the user's.
    bool m_applying = false;
    QMenu *m_headerMenu = nullptr;
    EmptyPlaceholder *m_placeholder;
};
