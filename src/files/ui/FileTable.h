#pragma once

#include "files/FileDrop.h"
#include "files/FileListModel.h"
#include "files/ListCompare.h"
#include "files/ui/ContentWidths.h"
#include "files/ui/EmptySpaceMenu.h"
#include "kit/ui/EditTarget.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QTreeView>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class ColumnFill;
template <typename T> class QFuture;
class EmptyPlaceholder;
class FileDropDelegate;
class QMimeData;
class RowMark;
struct RemoteFile;

// The one table of a file list, over the list's model: it draws the indent and the chevrons,
// names with their icons, link badges and compare marks, and the other five columns. It keeps
// only view state (the column layout it was given, the compare marks); every action on files is
// asked for with a signal carrying the row identifiers concerned. Main thread only.
class FileTable : public QTreeView, public EditTarget {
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
    // The least width of a column (FileListModel::Column): the Size and Modified columns'
    // keeps their widest texts whole.
    int leastWidth(int column) const { return m_least.value(column); }
    // Measures every column's content off the main thread when the table shows many rows, so
    // that idealWidth() then answers at once; ends at once for a few rows, which idealWidth()
    // measures when asked.
    QFuture<void> measureContents();
    // The menu of a right-click below or beside the rows.
    void setEmptyMenu(EmptySpaceMenu::Items items);
    // The folder row (a folder or a link to a folder) under a point of the viewport, with its
    // index: what a drop there goes into. None over a file row, below the last row and
    // outside the viewport.
    std::optional<FileDrop::Hit> folderAt(const QPoint &at) const;

    // Drags over the list follow these rules from now on: a drop onto the list or onto one of
    // its folder rows, that row drawn as the target. Without them the table takes drags as a
    // plain tree view does.
    void setFileDrop(FileDrop drop);
    // The drop targeting while rules are set (its target and active state), else null.
    FileDropDelegate *fileDrop() const { return m_drop; }
    // The row drawn as the target of a drop.
    RowMark *rowMark() const { return m_rowMark; }

    // The menu bar's Copy, Paste and Delete act as the keys do; Select All selects every row.
    bool canEdit(Action action) const override;
    void edit(Action action) override;
    using QTreeView::edit;

Q_SIGNALS:
    // The user moved, hid, showed or resized a column: the layout to save.
    void columnsChanged(const QByteArray &layout);
    // Back (true) or forward (false) in the folder history.
    void go(bool back);
    void deleteRows(const QSet<QString> &ids);
    void previewRows(const QSet<QString> &ids);
    // Return, or a double-click on a row: the rows' primary action (open a folder, a file).
    void primaryRows(const QSet<QString> &ids);
    // The Copy and Paste keys while the table has the focus.
    void copyRows(const QSet<QString> &ids);
    void paste();
    // The Refresh key: the list's folder, as shown, listed again.
    void refresh();
    // The Rename key on a selection: the owner renames it when it is one row.
    void renameRows(const QSet<QString> &ids);
    // A right-click on rows: the owner fills the menu for these rows (connected directly);
    // a menu left empty is not shown.
    void rowMenu(QMenu *menu, const QSet<QString> &ids);

protected:
    bool event(QEvent *event) override;
    // The rows' width changed: the columns fill it again.
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void startDrag(Qt::DropActions supported) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;

private:
    // Every column's content width, measured off the main thread for these rows and marks.
    struct Measured {
        std::shared_ptr<const FileListModel::Shown> shown;
        ListCompare::Marks marks;
        QList<int> widths;
    };

    ContentWidths::Rows contentRows() const;
    void applyColumns();
    void saveColumns();
    // Gives the table's current window and payloads to the filters behind its mouse buttons,
    // column fitting and empty-space menu.
    void registerEvents();
    // Fits the columns to the table's width the first time it shows rows.
    void fitOnce();
    // Each column's least width: Size and Modified as wide as the widest texts their cells
    // can show, so that no width of the list cuts them.
    QList<int> readableLeast() const;
    // The rows an action on this row concerns: the whole selection when the row is selected,
    // else the row alone.
    QSet<QString> concerned(const QModelIndex &row) const;
    // Right (open) or Left (close, or up to the folder): whether the table took the key.
    bool arrowKey(bool right, const QSet<QString> &selection);
    // Follows a drag near the viewport's edges by scrolling.
    void scrollForDrag(const QPoint &at);

    FileListModel *m_model;
    QByteArray m_columns;
    // The columns fill the rows' width, the name column taking what the others leave.
    ColumnFill *m_fill = nullptr;
    QList<int> m_least;
    ListCompare::Marks m_marks;
    std::shared_ptr<const Measured> m_measured;
    // Set while the layout is being applied: the header's signals then are not the user's.
    bool m_applying = false;
    QMenu *m_headerMenu = nullptr;
    DragProvider m_dragProvider;
    const QUuid m_menuId = QUuid::createUuid();
    // The columns were fitted to the width once; later listings keep the user's widths.
    bool m_fitted = false;
    EmptySpaceMenu::Items m_emptyMenu;
    EmptyPlaceholder *m_placeholder;
    FileDropDelegate *m_drop = nullptr;
    RowMark *m_rowMark;
    // Set while the tree opens or closes a folder because its list did.
    bool m_followingList = false;
};
