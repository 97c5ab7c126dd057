#include "files/ui/FileTable.h"

#include "files/FileColumns.h"
#include "files/FileListModel.h"
#include "files/FileSource.h"
#include "files/TableRows.h"
#include "files/ui/EmptyPlaceholder.h"
#include "files/ui/FileCellDelegate.h"
#include "platform/Shortcuts.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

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
    setIndentation(16);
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
    static constexpr int Ideal[FileListModel::ColumnCount] = {130, 64, 110, 72, 64, 64};
    static constexpr int Least[FileListModel::ColumnCount] = {100, 50, 70, 64, 44, 44};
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
