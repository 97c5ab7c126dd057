#include "app/ui/ServerListView.h"

#include "app/ServerListModel.h"
#include "app/ui/ServerRowDelegate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

ServerListView::ServerListView(ServerListModel &model, QWidget *parent)
    : QTreeView(parent), m_model(model), m_delegate(new ServerRowDelegate(this))
{
    setObjectName(QStringLiteral("serverList"));
    setModel(&m_model);
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    // Headers draw their own chevron; servers line up whether or not they are in a group.
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setAllColumnsShowFocus(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);

    connect(m_delegate, &ServerRowDelegate::connectClicked, this,
            &ServerListView::connectRequested);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_model.host(index))
            Q_EMIT connectRequested(index);
    });
    connect(&m_model, &QAbstractItemModel::modelReset, this, &ServerListView::applyExpansion);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &ServerListView::applyExpansion);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, &ServerListView::applyExpansion);
    connect(&m_model, &ServerListModel::expansionChanged, this, &ServerListView::applyExpansion);
    applyExpansion();
}

void ServerListView::applyExpansion()
{
    // With a layout pending, each expand is only noted: the rows are laid out once, not once
    // per group.
    scheduleDelayedItemsLayout();
    const int groups = m_model.rowCount();
    for (int row = 0; row < groups; ++row) {
        const QModelIndex group = m_model.index(row, 0);
        // The unnamed group has no header to open it by: it always shows its servers.
        const bool open = !group.data(ServerListModel::HasHeaderRole).toBool() ||
                          group.data(ServerListModel::ExpandedRole).toBool();
        if (isExpanded(group) != open)
            setExpanded(group, open);
    }
}

void ServerListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                 const QList<int> &roles)
{
    // Rows keep their heights whatever their contents, so a range only needs painting again.
    // Working out which part of the view it covers measures every row above each of its rows,
    // which for a few thousand servers costs more than painting the visible ones.
    if (topLeft != bottomRight) {
        viewport()->update();
        return;
    }
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

QStyleOptionViewItem ServerListView::rowOption(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return option;
}

void ServerListView::mousePressEvent(QMouseEvent *event)
{
    m_pressedRow = QPersistentModelIndex();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_model.host(index) &&
        !m_delegate->layout(rowOption(index), index).button.contains(event->position().toPoint())) {
        m_pressedRow = index;
        m_pressedAt = event->position().toPoint();
    }
    QTreeView::mousePressEvent(event);
}

void ServerListView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressedRow.isValid() && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressedAt).manhattanLength() >=
            QApplication::startDragDistance()) {
        if (m_model.flags(m_pressedRow) & Qt::ItemIsDragEnabled) {
            startDrag(m_model.supportedDragActions());
            m_pressedRow = QPersistentModelIndex();
            return;
        }
        m_pressedRow = QPersistentModelIndex();
    }
    QTreeView::mouseMoveEvent(event);
}

void ServerListView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressedRow = QPersistentModelIndex();
    QTreeView::mouseReleaseEvent(event);
}

void ServerListView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndex row = m_pressedRow.isValid() ? QModelIndex(m_pressedRow) : currentIndex();
    if (!m_model.host(row) || !(m_model.flags(row) & Qt::ItemIsDragEnabled))
        return;
    QMimeData *data = m_model.mimeData({row});
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect rect = visualRect(row);
    drag->setPixmap(viewport()->grab(rect));
    drag->setHotSpot(m_pressedAt - rect.topLeft());
    // The model moves the rows itself when they are dropped; nothing is taken away here.
    drag->exec(supportedActions & Qt::MoveAction, Qt::MoveAction);
}

void ServerListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!m_model.host(index))
        return;
    Q_EMIT menuRequested(index, event->globalPos());
    event->accept();
}
