#pragma once

#include "files/ListCompare.h"
#include "files/ui/EmptySpaceMenu.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QTreeView>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class EmptyPlaceholder;
class FileListModel;
class QMimeData;
struct RemoteFile;

// The one table of a file list, over the list's model: it draws the indent and the chevrons,
// names with their icons, link badges and compare marks, and the other five columns. It keeps
// only view state (the column layout it was given, the compare marks); every action on files is
// asked for with a signal carrying the row identifiers concerned. Main thread only.
class FileTable : public QTreeView {
    Q_OBJECT
public:
    explicit FileTable(FileListModel *model, QWidget *parent = nullptr);
    ~FileTable() override;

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

    // What a drag of rows carries: the owner makes it from the dragged rows, in the list's
    // order; none (or no provider) and nothing is dragged.
    using DragProvider = std::function<std::unique_ptr<QMimeData>(const QList<RemoteFile> &)>;
    void setDragProvider(DragProvider provider);

    // The header's menu: a checkable entry per column that can be hidden, then the two
    // commands that fit the columns.
    QMenu *headerMenu();

    // This table's key in the registries of its mouse buttons, column fitting and empty-space
    // menu.
    QUuid menuId() const { return m_menuId; }
    // The width the content of the column with this header title wants, measured over the
    // rows; 0 without rows, none for a title that is not one of the columns'.
    std::optional<int> idealWidth(const QString &title) const;
    // The menu of a right-click below or beside the rows.
    void setEmptyMenu(EmptySpaceMenu::Items items);

Q_SIGNALS:
    // The user moved, hid, showed or resized a column: the layout to save.
    void columnsChanged(const QByteArray &layout);
    // Back (true) or forward (false) in the folder history.
    void go(bool back);
    void deleteRows(const QSet<QString> &ids);
    void previewRows(const QSet<QString> &ids);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void startDrag(Qt::DropActions supported) override;

private:
    void applyColumns();
    void saveColumns();
    // Gives the table's current window and payloads to the filters behind its mouse buttons,
    // column fitting and empty-space menu.
    void registerEvents();
    // Fits the columns to the table's width the first time it shows rows.
    void fitOnce();

    FileListModel *m_model;
    QByteArray m_columns;
    ListCompare::Marks m_marks;
    // Set while the layout is being applied: the header's signals then are not the user's.
    bool m_applying = false;
    QMenu *m_headerMenu = nullptr;
    DragProvider m_dragProvider;
    const QUuid m_menuId = QUuid::createUuid();
    // The columns were fitted to the width once; later listings keep the user's widths.
    bool m_fitted = false;
    EmptySpaceMenu::Items m_emptyMenu;
    EmptyPlaceholder *m_placeholder;
};
