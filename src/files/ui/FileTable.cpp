#include "files/ui/FileTable.h"

#include "files/FileColumns.h"
#include "files/FileListModel.h"
#include "files/FileSource.h"
#include "files/RowSymbol.h"
#include "files/TableRows.h"
#include "files/ui/ColumnFit.h"
#include "files/ui/CompareMark.h"
#include "files/ui/EmptyPlaceholder.h"
#include "files/ui/FileCellDelegate.h"
#include "files/ui/MouseNavigation.h"
#include "files/ui/WidestText.h"
#include "kit/ui/Symbols.h"
#include "platform/Shortcuts.h"

#include <QAction>
#include <QDrag>
#include <QFontDatabase>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace {

// Column widths in pixels, by column.
constexpr int Ideal[FileListModel::ColumnCount] = {130, 64, 110, 72, 64, 64};
constexpr int Least[FileListModel::ColumnCount] = {100, 50, 70, 64, 44, 44};

// The indent of each level of the name column, and the room of its icon and chevron, as the
// content width of a name counts them.
constexpr int LevelIndent = 16;
constexpr int NameRoom = 40;

} // namespace

FileTable::FileTable(FileListModel *model, QWidget *parent) : QTreeView(parent), m_model(model)
{
    setModel(model);
    setSelectionModel(model->selectionModel());
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideMiddle);
    setIndentation(LevelIndent);
    setItemDelegate(new FileCellDelegate(this));
    m_placeholder = new EmptyPlaceholder(this, model);
    setSortingEnabled(true);
    header()->setSortIndicator(FileListModel::NameColumn, Qt::AscendingOrder);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { headerMenu()->popup(header()->mapToGlobal(at)); });
    connect(header(), &QHeaderView::sectionMoved, this, &FileTable::saveColumns);
    connect(header(), &QHeaderView::sectionResized, this, &FileTable::saveColumns);
    applyColumns();

    // A double-click on a column's edge fits it to what the column filter measures; Qt's own
    // fit to the cells drawn must not act as well when the filter leaves the click alone.
    disconnect(header(), &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    MouseNavigation::watch(this);
    ColumnFit::watch(this);
    EmptySpaceMenu::watch(this);
    connect(model, &QAbstractItemModel::rowsInserted, this, &FileTable::fitOnce);
    connect(model, &QAbstractItemModel::modelReset, this, &FileTable::fitOnce);
}

FileTable::~FileTable()
{
    MouseNavigation::remove(m_menuId);
    ColumnFit::remove(m_menuId);
    EmptySpaceMenu::remove(m_menuId);
}

void FileTable::setColumns(const QByteArray &layout)
{
    if (layout == m_columns)
        return;
    m_columns = layout;
    applyColumns();
}

void FileTable::applyColumns()
{
    const FileColumns::Layout layout = FileColumns::layout(m_columns);
    const QStringList &ids = FileColumns::ids();
    m_applying = true;
    QHeaderView *top = header();
    for (int to = 0; to < layout.order.size(); ++to) {
        const int logical = int(ids.indexOf(layout.order.at(to)));
        const int from = top->visualIndex(logical);
        if (from != to)
            top->moveSection(from, to);
    }
    for (int column = 0; column < FileListModel::ColumnCount; ++column) {
        const QString &id = ids.at(column);
        top->setSectionHidden(column, layout.isHidden(id));
        top->resizeSection(column, std::max(Least[column], layout.widths.value(id, Ideal[column])));
    }
    m_applying = false;
}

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
        if (!header()->isSectionHidden(logical))
            layout.widths.insert(id, header()->sectionSize(logical));
    }
    m_columns = FileColumns::encoded(layout);
    Q_EMIT columnsChanged(m_columns);
}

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
                if (m_applying || header()->isSectionHidden(column) == !shown)
                    return;
                header()->setSectionHidden(column, !shown);
                saveColumns();
            });
        }
        ColumnFit::addFitEntries(m_headerMenu, m_menuId);
        connect(m_headerMenu, &QMenu::aboutToShow, this, [this] {
            m_applying = true;
            for (QAction *action : m_headerMenu->actions()) {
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
    default:
        break;
    }
    return QTreeView::event(event);
}

void FileTable::registerEvents()
{
    QWidget *frame = window();
    MouseNavigation::set(m_menuId, frame, this, [this](bool back) { Q_EMIT go(back); });
    ColumnFit::set(
        m_menuId, frame, this, [this](const QString &title) { return idealWidth(title); },
        QList<int>(std::begin(Least), std::end(Least)));
    EmptySpaceMenu::set(m_menuId, frame, this, m_emptyMenu);
}

void FileTable::fitOnce()
{
    if (m_fitted || m_model->rowCount() == 0 || !isVisible() || viewport()->size().isEmpty())
        return;
    m_fitted = true;
    // Once the layout that showed the table has settled.
    QMetaObject::invokeMethod(
        this, [id = m_menuId] { ColumnFit::fitToWindow(id); }, Qt::QueuedConnection);
}

std::optional<int> FileTable::idealWidth(const QString &title) const
{
    int column = 0;
    while (column < FileListModel::ColumnCount &&
           m_model->headerData(column, Qt::Horizontal).toString() != title)
        ++column;
    if (column == FileListModel::ColumnCount)
        return std::nullopt;
    const QList<RemoteFile> rows = m_model->rows();
    QFont font = this->font();
    if (column == FileListModel::PermissionsColumn) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(
            QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont).pointSizeF() + 1);
    }
    WidestText widest(font, this);
    if (column == FileListModel::NameColumn) {
        for (const RemoteFile &row : rows)
            widest.add(row.name, row.depth() * LevelIndent + NameRoom +
                                     (m_marks.contains(row.id()) ? CompareMark::Width : 0));
        return widest.widest();
    }
    // Sizes, dates, owners and groups repeat: each value is put into words and measured once.
    QSet<qint64> sizes;
    // Dates by whether the listing gave only the day.
    QSet<QDateTime> dates[2];
    QSet<QString> texts;
    for (const RemoteFile &row : rows) {
        switch (column) {
        case FileListModel::SizeColumn:
            // A folder's size cell is empty.
            if (row.kind != RemoteFile::Kind::Folder && !row.folderLink)
                sizes.insert(row.size);
            break;
        case FileListModel::ModifiedColumn:
            dates[row.dayOnly].insert(row.modified);
            break;
        case FileListModel::PermissionsColumn:
            texts.insert(row.permissions());
            break;
        case FileListModel::OwnerColumn:
            texts.insert(row.owner);
            break;
        case FileListModel::GroupColumn:
            texts.insert(row.group);
            break;
        }
    }
    for (const qint64 size : std::as_const(sizes))
        texts.insert(FileListModel::sizeText(size));
    for (const bool dayOnly : {false, true}) {
        RemoteFile dated;
        dated.dayOnly = dayOnly;
        for (const QDateTime &date : std::as_const(dates[dayOnly])) {
            dated.modified = date;
            texts.insert(FileListModel::dateText(dated));
        }
    }
    for (const QString &text : std::as_const(texts))
        widest.add(text);
    return widest.widest();
}

void FileTable::setMarks(const ListCompare::Marks &marks)
{
    if (marks == m_marks)
        return;
    m_marks = marks;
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

QSet<QString> FileTable::selectedIds() const
{
    QSet<QString> ids;
    const QModelIndexList rows = selectionModel()->selectedRows();
    for (const QModelIndex &index : rows)
        ids.insert(index.data(FileListModel::IdRole).toString());
    return ids;
}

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
    const QModelIndex current = currentIndex();
    if (current.isValid())
        drag->setPixmap(Symbols::icon(RowSymbol::of(m_model->file(current)).symbol,
                                      palette().color(QPalette::Text))
                            .pixmap(32, 32));
    drag->setMimeData(data.release());
    // What is dragged out is a copy: a receiver never moves a file off its list.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void FileTable::keyPressEvent(QKeyEvent *event)
{
    const QKeySequence keys(event->keyCombination());
    if (keys == Shortcuts::Back || keys == Shortcuts::Forward) {
        Q_EMIT go(keys == Shortcuts::Back);
        event->accept();
        return;
    }
    const QSet<QString> selection = selectedIds();
    const int key = event->key();
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && !selection.isEmpty()) {
        Q_EMIT deleteRows(selection);
        event->accept();
        return;
    }
    if (key == Qt::Key_Space && event->modifiers() == Qt::NoModifier && !selection.isEmpty()) {
        Q_EMIT previewRows(selection);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
