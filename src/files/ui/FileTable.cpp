/*
 * Draws a server or local file list as a tree and turns keys, clicks, menus and drags into signals
 * that carry row identifiers, leaving the work on files to whoever receives them. The list model
 * owns the rows, the selection model and the open folders; the view mirrors expansion both ways,
 * with m_followingList breaking the loop. Column layout runs from saved bytes through
 * applyColumns() to the header and back through saveColumns(), and m_applying tells the table's
 * own changes from the user's. Mouse buttons, column fitting and the empty-space menu are
 * registered under m_menuId for the current window, so they are registered again when that window
 * may have changed. Drags go to m_drop once rules are set, else to the plain tree view.
 */
#include "files/ui/FileTable.h"

#include "files/FileColumns.h"
#include "files/FileDropDelegate.h"
#include "files/FileListModel.h"
#include "files/FileSource.h"
#include "files/RowMark.h"
#include "files/RowSymbol.h"
#include "files/TableRows.h"
#include "files/ui/ColumnFill.h"
#include "files/ui/ColumnFit.h"
#include "files/ui/CompareMark.h"
#include "files/ui/ContentWidths.h"
#include "files/ui/EmptyPlaceholder.h"
#include "files/ui/FileCellDelegate.h"
#include "files/ui/MouseNavigation.h"
#include "files/ui/WidestText.h"
#include "kit/ui/Symbols.h"
#include "platform/Shortcuts.h"
#include "remote/ReadingPool.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFuture>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <utility>

namespace {

// Column widths in pixels, by column. Size and Modified never go below what their widest
// texts need (readableLeast()).
constexpr int Ideal[FileListModel::ColumnCount] = {130, 64, 110, 72, 64, 64};
// Floors for the widths above. For Size and Modified readableLeast() takes the larger of this and
// the measured text: a floor of 50 becomes 61 when the widest text needs 61, and stays 50 when it
// needs 45.
constexpr int Least[FileListModel::ColumnCount] = {100, 50, 70, 64, 44, 44};

} // namespace

FileTable::FileTable(FileListModel *model, QWidget *parent)
    : QTreeView(parent), m_model(model), m_rowMark(new RowMark(this))
{
    setModel(model);
    // Must follow setModel(), which gives the view a fresh selection model of its own; the other
    // way round the model's shared selection would be replaced.
    setSelectionModel(model->selectionModel());
    // Lets the view take one row's height for the rest instead of asking for each, which holds
    // only while the delegate gives all rows the same height.
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    // A double-click means the primary action here (mouseDoubleClickEvent()), so the view must not
    // open the folder in place as well.
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideMiddle);
    setIndentation(ContentWidths::LevelIndent);
    setItemDelegate(new FileCellDelegate(this));
    m_placeholder = new EmptyPlaceholder(this, model);
    setSortingEnabled(true);
    header()->setSortIndicator(FileListModel::NameColumn, Qt::AscendingOrder);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { headerMenu()->popup(header()->mapToGlobal(at)); });
    // Needed before ColumnFill is made, which takes the least widths, and applyColumns() in turn
    // needs m_fill to exist.
    m_least = readableLeast();
    m_fill = new ColumnFill(this, FileListModel::NameColumn, m_least);
    connect(header(), &QHeaderView::sectionMoved, this, &FileTable::saveColumns);
    connect(m_fill, &ColumnFill::widthsChanged, this, &FileTable::saveColumns);
    applyColumns();
    connect(m_rowMark, &RowMark::changed, viewport(), qOverload<>(&QWidget::update));

    // The tree shows the folders its list has open, and asks the list to open or close the
    // ones the user opens or closes here.
    connect(model, &FileListModel::expansionChanged, this,
            [this](const QModelIndex &index, bool expanded) {
                // setExpanded() emits expanded() or collapsed() before it returns; without the
                // flag the two handlers below would send the model's own change back to it.
                m_followingList = true;
                setExpanded(index, expanded);
                m_followingList = false;
            });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (!m_followingList)
            m_model->setExpanded(index, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (!m_followingList)
            m_model->setExpanded(index, false);
    });
    // A list another view has shown may have folders open already.
    m_followingList = true;
    for (const RemoteFile &row : model->rows()) {
        const QModelIndex index = model->indexOf(row.id());
        if (model->isExpanded(index))
            expand(index);
    }
    m_followingList = false;

    // A double-click on a column's edge fits it to what the column filter measures; Qt's own
    // fit to the cells drawn must not act as well when the filter leaves the click alone.
    disconnect(header(), &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    MouseNavigation::watch(this);
    ColumnFit::watch(this);
    EmptySpaceMenu::watch(this);
    // The first rows can come by insertion or by reset, and may come while the table is still
    // hidden. fitOnce() then does nothing, and event() tries again on show, on a new parent and on
    // resize.
    connect(model, &QAbstractItemModel::rowsInserted, this, &FileTable::fitOnce);
    connect(model, &QAbstractItemModel::modelReset, this, &FileTable::fitOnce);
}

FileTable::~FileTable()
{
    // The registered callbacks hold a pointer to this table, so the registrations must not outlive
    // it.
    MouseNavigation::remove(m_menuId);
    ColumnFit::remove(m_menuId);
    EmptySpaceMenu::remove(m_menuId);
}

// Applying a layout does not report it back through columnsChanged(). saveColumns() stores its
// result before it emits, so an owner that hands the reported layout straight back ends at the
// comparison.
void FileTable::setColumns(const QByteArray &layout)
{
    if (layout == m_columns)
        return;
    m_columns = layout;
    applyColumns();
}

// Orders, hides and sizes the header's sections from m_columns. A column's logical number is its
// place in FileColumns::ids(), so that list and the model's columns must keep the same order.
void FileTable::applyColumns()
{
    const FileColumns::Layout layout = FileColumns::layout(m_columns);
    const QStringList &ids = FileColumns::ids();
    m_applying = true;
    QHeaderView *top = header();
    // Places are settled from left to right, and each move shifts only sections not yet settled.
    // From A, B, C to the order C, A, B: C moves from 2 to 0, giving C, A, B, and the other two
    // are then in place already.
    for (int to = 0; to < layout.order.size(); ++to) {
        const int logical = int(ids.indexOf(layout.order.at(to)));
        const int from = top->visualIndex(logical);
        if (from != to)
            top->moveSection(from, to);
    }
    QList<int> widths;
    for (int column = 0; column < FileListModel::ColumnCount; ++column) {
        const QString &id = ids.at(column);
        top->setSectionHidden(column, layout.isHidden(id));
        // saveColumns() stores no width for a hidden column, so after a reload such a column
        // starts again from its Ideal width.
        widths.append(layout.widths.value(id, Ideal[column]));
    }
    m_fill->setWidths(widths);
    m_applying = false;
}

// Reads the header from left to right, so the order of the ids is the visual one, while hidden
// state and width are looked up by logical column. Moves made by applyColumns() are dropped at the
// flag; otherwise a half-applied layout would overwrite the one being applied.
void FileTable::saveColumns()
{
    if (m_applying)
        return;
    const QStringList &ids = FileColumns::ids();
    FileColumns::Layout layout;
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int logical = header()->logicalIndex(visual);
        const QString &id = ids.at(logical);
        layout.order.append(id);
        layout.setHidden(id, header()->isSectionHidden(logical));
        // The column's own width, not what filling the rows' width made of it.
        if (!header()->isSectionHidden(logical))
            layout.widths.insert(id, m_fill->widths().value(logical));
    }
    m_columns = FileColumns::encoded(layout);
    Q_EMIT columnsChanged(m_columns);
}

// Made on first use and kept. The header can change between two showings, so the check marks are
// read from it each time the menu is about to show.
QMenu *FileTable::headerMenu()
{
    if (!m_headerMenu) {
        m_headerMenu = new QMenu(this);
        // Name is always there: every other column can be hidden.
        for (int column = FileListModel::SizeColumn; column < FileListModel::ColumnCount;
             ++column) {
            QAction *action =
                m_headerMenu->addAction(m_model->headerData(column, Qt::Horizontal).toString());
            action->setCheckable(true);
            action->setData(column);
            connect(action, &QAction::toggled, this, [this, column](bool shown) {
                // Nothing to do while the marks are being synchronised, or when the section is
                // already as asked: unchecking gives shown false, and a hidden section then
                // compares true with true.
                if (m_applying || header()->isSectionHidden(column) == !shown)
                    return;
                header()->setSectionHidden(column, !shown);
                // The visible columns now share the width differently, so they are filled again
                // before the layout is saved.
                m_fill->fill();
                saveColumns();
            });
        }
        ColumnFit::addFitEntries(m_headerMenu, m_menuId);
        connect(m_headerMenu, &QMenu::aboutToShow, this, [this] {
            // setChecked() emits toggled() for each mark that changes; the flag keeps that from
            // acting as a click by the user.
            m_applying = true;
            for (QAction *action : m_headerMenu->actions()) {
                // The column number put in the action's data marks a column entry; an entry
                // without data is left alone.
                if (action->data().isValid())
                    action->setChecked(!header()->isSectionHidden(action->data().toInt()));
            }
            m_applying = false;
        });
    }
    return m_headerMenu;
}

void FileTable::setEmptyMenu(EmptySpaceMenu::Items items)
{
    // Kept as well as registered, because registerEvents() must hand the same items over again
    // when the table changes window.
    m_emptyMenu = std::move(items);
    EmptySpaceMenu::set(m_menuId, window(), this, m_emptyMenu);
}

bool FileTable::event(QEvent *event)
{
    switch (event->type()) {
    // A table moved into another window shows again there.
    case QEvent::Show:
    case QEvent::ParentChange:
        registerEvents();
        fitOnce();
        break;
    case QEvent::Resize:
        fitOnce();
        break;
    // Texts in another font need other widths.
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // Font and style changes can reach the widget while it is still being built, before there
        // is a ColumnFill to update.
        if (m_fill) {
            m_least = readableLeast();
            m_fill->setLeast(m_least);
            // Column fitting gets the least widths through this registration, so it is renewed
            // after they change.
            registerEvents();
        }
        break;
    case QEvent::ShortcutOverride: {
        // Copy and Paste act on the focused list's rows, before a window's shortcut with the
        // same keys takes them.
        const QKeySequence pressed = Shortcuts::pressed(static_cast<QKeyEvent *>(event));
        // Accepting the override makes Qt deliver the combination as an ordinary key press, which
        // keyPressEvent() then handles. Copy without a selection is not claimed, so a window's
        // shortcut can still have it.
        if ((pressed == Shortcuts::EditCopy && selectionModel()->hasSelection()) ||
            pressed == Shortcuts::EditPaste) {
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QTreeView::event(event);
}

void FileTable::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    m_fill->fill();
}

// Callbacks rather than results are registered for the widths, so a fit measures the rows shown
// when it asks. The same m_menuId is used each time, and the destructor removes the registrations
// by it.
void FileTable::registerEvents()
{
    QWidget *frame = window();
    MouseNavigation::set(m_menuId, frame, this, [this](bool back) { Q_EMIT go(back); });
    ColumnFit::set(
        m_menuId, frame, this, [this](const QString &title) { return idealWidth(title); }, m_least,
        [this] { return measureContents(); });
    EmptySpaceMenu::set(m_menuId, frame, this, m_emptyMenu);
}

QList<int> FileTable::readableLeast() const
{
    QList<int> least(std::begin(Least), std::end(Least));
    for (const int column : {FileListModel::SizeColumn, FileListModel::ModifiedColumn}) {
        WidestText widest(font(), this);
        for (const QString &text : FileListModel::widestTexts(column))
            widest.add(text);
        // The header is passed because the width is worked out for its section, not for the bare
        // text. The table's current font counts too, hence the new call after a font change.
        least[column] =
            std::max(least.at(column), ColumnFit::widthFor(widest.widest(), *header(), column));
    }
    return least;
}

void FileTable::fitOnce()
{
    // A condition that fails leaves m_fitted false, so the next insertion, reset, show or resize
    // tries again.
    if (m_fitted || m_model->rowCount() == 0 || !isVisible() || viewport()->size().isEmpty())
        return;
    // Set before the queued call runs, so that several events in a row queue one fit. The call
    // carries the identifier, not the table, and is dropped if the table goes first.
    m_fitted = true;
    // Once the layout that showed the table has settled.
    QMetaObject::invokeMethod(
        this, [id = m_menuId] { ColumnFit::fitToWindow(id); }, Qt::QueuedConnection);
}

// Finds the column by comparing header titles, so the titles must differ from one another. A
// stored measurement answers only if it was made for the very rows and marks shown now; otherwise
// the one column is measured here.
std::optional<int> FileTable::idealWidth(const QString &title) const
{
    int column = 0;
    while (column < FileListModel::ColumnCount &&
           m_model->headerData(column, Qt::Horizontal).toString() != title)
        ++column;
    if (column == FileListModel::ColumnCount)
        return std::nullopt;
    const ContentWidths::Rows rows = contentRows();
    // Measured off the main thread for the rows and marks shown now.
    if (m_measured && m_measured->shown == rows.shown && m_measured->marks.isSharedWith(m_marks))
        return m_measured->widths.value(column);
    return ContentWidths::column(rows, column, this);
}

ContentWidths::Rows FileTable::contentRows() const
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // One point above the system's smallest readable size: 9 points there gives 10 here.
    fixed.setPointSizeF(
        QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont).pointSizeF() + 1);
    return ContentWidths::Rows{m_model->shown(), m_marks, font(), fixed};
}

// Starts nothing when there are fewer rows than the model's background limit, or when the stored
// widths already fit these rows and marks. Otherwise the result lands in m_measured, where
// idealWidth() finds it.
QFuture<void> FileTable::measureContents()
{
    ContentWidths::Rows rows = contentRows();
    // Few rows are measured at once, when a fit asks.
    if (rows.shown->rows.size() < m_model->backgroundRows() ||
        (m_measured && m_measured->shown == rows.shown &&
         m_measured->marks.isSharedWith(rows.marks)))
        return QtFuture::makeReadyFuture();
    auto measured = std::make_shared<Measured>();
    // Holding the rows keeps them alive, so the pointer comparison with later rows cannot match a
    // new set at a reused address. Both are taken before rows is moved away below.
    measured->shown = rows.shown;
    measured->marks = rows.marks;
    const QPointer<FileTable> self(this);
    return ContentWidths::measuring(std::move(rows), logicalDpiY())
        .then(this, [self, measured](const QList<int> &widths) {
            // Runs in the table's thread, so m_measured needs no lock. The rows may have changed
            // meanwhile; the result is still stored with the rows it was made for, and
            // idealWidth() passes it over when they differ.
            measured->widths = widths;
            if (self)
                freedOffThread(std::exchange(self->m_measured, measured));
        });
}

void FileTable::setMarks(const ListCompare::Marks &marks)
{
    // The panel hands over a set only when it changed: comparing or freeing 100,000 marks
    // here would hold the window.
    if (marks.isSharedWith(m_marks))
        return;
    // Widths measured with the old marks stop counting from here, even if the rows are the same,
    // since idealWidth() compares the marks too.
    freedOffThread(std::exchange(m_marks, marks));
    viewport()->update();
}

bool FileTable::isLoading() const
{
    return m_placeholder->loading();
}

void FileTable::setLoading(bool loading)
{
    m_placeholder->setLoading(loading);
}

// The set has no order; draggedIds() gets the list's order back by walking the model's rows.
QSet<QString> FileTable::selectedIds() const
{
    QSet<QString> ids;
    const QModelIndexList rows = selectionModel()->selectedRows();
    for (const QModelIndex &index : rows)
        ids.insert(index.data(FileListModel::IdRole).toString());
    return ids;
}

// With a folder, a file inside it and a file outside it all selected, the result is the folder and
// the outside file: the inner file goes along with its folder and would otherwise be carried
// twice.
QStringList FileTable::draggedIds() const
{
    const QSet<QString> selection = selectedIds();
    QStringList ids;
    for (const RemoteFile &row : m_model->rows()) {
        if (selection.contains(row.id()) && !TableRows::inSelectedFolder(row.id(), selection))
            ids.append(row.id());
    }
    return ids;
}

void FileTable::setDragProvider(DragProvider provider)
{
    m_dragProvider = std::move(provider);
    // An empty provider turns dragging off in the view as well, so a press and move then goes on
    // selecting.
    setDragEnabled(bool(m_dragProvider));
}

void FileTable::startDrag(Qt::DropActions)
{
    if (!m_dragProvider)
        return;
    QList<RemoteFile> rows;
    for (const QString &id : draggedIds())
        rows.append(m_model->file(m_model->indexOf(id)));
    if (rows.isEmpty())
        return;
    std::unique_ptr<QMimeData> data = m_dragProvider(rows);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    // The picture shows the current row, which need not be among the rows dragged.
    const QModelIndex current = currentIndex();
    if (current.isValid())
        drag->setPixmap(Symbols::icon(RowSymbol::of(m_model->file(current)).symbol,
                                      palette().color(QPalette::Text))
                            .pixmap(32, 32));
    // The drag object takes ownership of the data, hence the release().
    drag->setMimeData(data.release());
    // A copy unless the receiver asks for a move: our own lists move rows within one server
    // that way. What leaves this process is at most moved out of its drag folder; nothing
    // here removes a file for a drag that ended as a move.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

// The first match wins, and the cases that stand before the tree view's call keep its own use of
// those keys from acting. Keys that need a selection fall through to the view when there is none.
void FileTable::keyPressEvent(QKeyEvent *event)
{
    const QKeySequence keys(event->keyCombination());
    if (keys == Shortcuts::Back || keys == Shortcuts::Forward) {
        Q_EMIT go(keys == Shortcuts::Back);
        event->accept();
        return;
    }
    // The selected identifiers, gathered only for the keys that act on them: a key held down
    // over a large selection must not gather them at every repeat.
    std::optional<QSet<QString>> gathered;
    // Gathers at the first call and returns the same set afterwards. The signals carry this copy,
    // so a receiver that changes the selection does not change the identifiers it is reading.
    const auto selection = [&]() -> const QSet<QString> & {
        if (!gathered)
            gathered = selectedIds();
        return *gathered;
    };
    const int key = event->key();
    const QKeySequence pressed = Shortcuts::pressed(event);
    // True when the key came without modifiers, which Return and the arrows require below.
    const bool plain = pressed == QKeySequence(key);
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && !selection().isEmpty()) {
        Q_EMIT deleteRows(selection());
        event->accept();
        return;
    }
    if (key == Qt::Key_Space && event->modifiers() == Qt::NoModifier && !selection().isEmpty()) {
        Q_EMIT previewRows(selection());
        event->accept();
        return;
    }
    if (pressed == Shortcuts::Refresh) {
        Q_EMIT refresh();
        event->accept();
        return;
    }
    // Before the tree view's own F2, which would edit the cell in place.
    if (pressed == Shortcuts::Rename && !selection().isEmpty()) {
        Q_EMIT renameRows(selection());
        event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain && !selection().isEmpty()) {
        Q_EMIT primaryRows(selection());
        event->accept();
        return;
    }
    // The tree view's own Copy would put the current name on the clipboard: the table copies
    // rows, or nothing.
    if (pressed == Shortcuts::EditCopy) {
        if (!selection().isEmpty())
            Q_EMIT copyRows(selection());
        event->accept();
        return;
    }
    if (pressed == Shortcuts::EditPaste) {
        Q_EMIT paste();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Right || key == Qt::Key_Left) && plain &&
        arrowKey(key == Qt::Key_Right, selection())) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool FileTable::canEdit(Action action) const
{
    switch (action) {
    case Action::Copy:
    case Action::Delete:
        return selectionModel() && selectionModel()->hasSelection();
    // Offered whatever the clipboard holds: the table only emits paste() and does not look at the
    // data.
    case Action::Paste:
        return true;
    case Action::SelectAll:
        return model() && model()->rowCount() > 0;
    case Action::Undo:
    case Action::Redo:
    case Action::Cut:
        return false;
    }
    return false;
}

void FileTable::edit(Action action)
{
    switch (action) {
    case Action::Copy:
        Q_EMIT copyRows(selectedIds());
        break;
    case Action::Paste:
        Q_EMIT paste();
        break;
    case Action::Delete:
        Q_EMIT deleteRows(selectedIds());
        break;
    case Action::SelectAll:
        selectAll();
        break;
    case Action::Undo:
    case Action::Redo:
    case Action::Cut:
        break;
    }
}

// False leaves the key to the tree view, as with several rows selected. Left pressed repeatedly
// climbs: from a file in folder B inside A it selects B, then closes B, then selects A. On a
// closed top-level row it is taken without effect.
bool FileTable::arrowKey(bool right, const QSet<QString> &selection)
{
    // Search results have no folders to open or leave.
    if (selection.size() != 1 || m_model->showsResults())
        return false;
    const QModelIndex row = m_model->indexOf(*selection.cbegin());
    if (!row.isValid())
        return false;
    const bool expanded = m_model->isExpanded(row);
    if (right) {
        // A file, or a folder open already: taken, and nothing happens.
        if (row.data(FileListModel::FolderRole).toBool() && !expanded)
            m_model->setExpanded(row, true);
        return true;
    }
    if (expanded) {
        m_model->setExpanded(row, false);
        return true;
    }
    const QModelIndex folder = row.parent();
    if (folder.isValid()) {
        // Moves the current row and the selection together; the next Left reads the selection, so
        // moving only the current row would leave it on the old one.
        selectionModel()->setCurrentIndex(folder, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        scrollTo(folder);
    }
    return true;
}

QSet<QString> FileTable::concerned(const QModelIndex &row) const
{
    if (selectionModel()->isRowSelected(row.row(), row.parent()))
        return selectedIds();
    // The click may have hit another column, so the identifier is read from the row's name cell.
    return {row.siblingAtColumn(FileListModel::NameColumn).data(FileListModel::IdRole).toString()};
}

void FileTable::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex row = indexAt(at);
    // A double-click on the chevron opens and closes the folder as two clicks do.
    const int tree = columnViewportPosition(FileListModel::NameColumn);
    // The indent lies between the name column's left edge and the start of its cell. With the
    // column at 0 and the cell at 40, a click at 30 is on the chevron side and one at 45 is on the
    // row. The column's position is asked for because columns can be moved and scrolled.
    const bool onChevron =
        row.isValid() && at.x() >= tree &&
        at.x() < visualRect(row.siblingAtColumn(FileListModel::NameColumn)).left();
    if (event->button() == Qt::LeftButton && row.isValid() && !onChevron) {
        Q_EMIT primaryRows(concerned(row));
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void FileTable::contextMenuEvent(QContextMenuEvent *event)
{
    QModelIndex row;
    QPoint at = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key: the rows at the keyboard's place.
        row = currentIndex();
        at = visualRect(row).center();
    } else {
        row = indexAt(at);
    }
    // Empty space has a menu of its own, which is not the rows'.
    if (!row.isValid()) {
        // An ignored event goes on to the parent widget.
        event->ignore();
        return;
    }
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu is checked for entries right after this, so the receiver must fill it before the
    // emit returns.
    Q_EMIT rowMenu(menu, concerned(row));
    event->accept();
    if (menu->isEmpty()) {
        // Delete-on-close does not help a menu that is not shown, as it is never closed.
        delete menu;
        return;
    }
    menu->popup(viewport()->mapToGlobal(at));
}

std::optional<FileDrop::Hit> FileTable::folderAt(const QPoint &at) const
{
    if (!viewport()->rect().contains(at))
        return std::nullopt;
    // A row is its whole line: beside its cells is still the row, as for a drop.
    const QModelIndex row =
        indexAt(QPoint(columnViewportPosition(FileListModel::NameColumn), at.y()));
    if (!row.isValid() || !row.data(FileListModel::FolderRole).toBool())
        return std::nullopt;
    const QModelIndex name = row.siblingAtColumn(FileListModel::NameColumn);
    // The persistent index follows the row when others are inserted or removed during a drag.
    return FileDrop::Hit{m_model->file(name), QPersistentModelIndex(name)};
}

// Can be called again to replace the rules. The mark is cleared between the two delegates, or a
// row marked by the old one would stay framed. Once m_drop is set, the four drag handlers stop
// using the tree view's.
void FileTable::setFileDrop(FileDrop drop)
{
    delete std::exchange(m_drop, nullptr);
    m_rowMark->set(QModelIndex());
    m_drop = new FileDropDelegate(
        std::move(drop), [this](const QPoint &at) { return folderAt(at); }, m_rowMark, this);
    viewport()->setAcceptDrops(true);
}

void FileTable::scrollForDrag(const QPoint &at)
{
    // With a margin of 16 in a viewport 200 high, the inner area runs from y 16 to 183, so a drag
    // at 190 starts scrolling. This only starts it; dragLeaveEvent() and dropEvent() stop it.
    const QRect inner = viewport()->rect().adjusted(autoScrollMargin(), autoScrollMargin(),
                                                    -autoScrollMargin(), -autoScrollMargin());
    if (hasAutoScroll() && !inner.contains(at))
        startAutoScroll();
}

void FileTable::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_drop) {
        QTreeView::dragEnterEvent(event);
        return;
    }
    if (!m_drop->validate(event->mimeData())) {
        m_drop->exit();
        event->ignore();
        return;
    }
    // Taken even where no drop is possible at first: an ignored enter would keep the moves
    // over the folder rows from arriving.
    const Qt::DropAction op =
        m_drop->update(event->mimeData(), event->position().toPoint(), event->possibleActions());
    event->setDropAction(op);
    event->accept();
}

void FileTable::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_drop) {
        QTreeView::dragMoveEvent(event);
        return;
    }
    if (!m_drop->validate(event->mimeData())) {
        m_drop->exit();
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    const Qt::DropAction op = m_drop->update(event->mimeData(), at, event->possibleActions());
    // Comes before the refusal below, so that a drag over rows that take no drop can still scroll
    // to one that does.
    scrollForDrag(at);
    if (op == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The action is set first and then accepted with accept(), which keeps it;
    // acceptProposedAction() would put the source's proposal back.
    event->setDropAction(op);
    event->accept();
}

void FileTable::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (!m_drop) {
        QTreeView::dragLeaveEvent(event);
        return;
    }
    // The tree view's handler, which would stop the scrolling, is not called on this path.
    stopAutoScroll();
    m_drop->exit();
    event->accept();
}

void FileTable::dropEvent(QDropEvent *event)
{
    if (!m_drop) {
        QTreeView::dropEvent(event);
        return;
    }
    stopAutoScroll();
    // Stays IgnoreAction when the data is refused or perform() does nothing, and the source is
    // then told that no drop took place.
    Qt::DropAction done = Qt::IgnoreAction;
    if (m_drop->validate(event->mimeData()))
        done = m_drop->perform(event->mimeData(), event->position().toPoint(),
                               event->possibleActions());
    else
        m_drop->exit();
    if (done == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // Tells the drag's source which action was really carried out, which can differ from the one
    // it proposed.
    event->setDropAction(done);
    event->accept();
}

void FileTable::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const
{
    QTreeView::drawRow(painter, option, index);
    const QPersistentModelIndex marked = m_rowMark->row();
    // The mark is compared by name cell, whichever column's index the view passes in.
    if (!marked.isValid() || marked != index.siblingAtColumn(FileListModel::NameColumn))
        return;
    // The drop target: a frame around the whole line.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its line, so the rectangle is drawn in by 1. A row at y 40,
    // 24 high, gives lines at 41 and 63 that cover 40 to 64: the frame stays inside its row and
    // neighbours do not paint over it.
    painter->drawRoundedRect(QRectF(0, option.rect.top(), viewport()->width(), option.rect.height())
                                 .adjusted(1, 1, -1, -1),
                             4, 4);
    painter->restore();
}
