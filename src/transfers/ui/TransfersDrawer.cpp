/*
 * Shows the transfers either as an open panel, with tabs, bulk buttons and a list, or as a few
 * summary rows when closed. Clicks and drags go to the TransfersDrawerState, and its signals come
 * back to the functions that update the widgets, so the state decides and the widgets follow. The
 * list can be long, so placeRows() gives row widgets to the rows in view and takes them from those
 * scrolled away. Scrolling, resizing, a new tab and added or removed rows all ask for that through
 * placeRowsSoon(), which gathers the requests into one queued run.
 */
#include "transfers/ui/TransfersDrawer.h"

#include "transfers/TransferClassList.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/ui/TransferRow.h"
#include "transfers/ui/TransfersButton.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

using Bulk = TransfersDrawerState::Bulk;
// The tab buttons are stored in this order and looked up by int(tab), so the order must be that of
// the enum's values, counted from zero.
constexpr Transfer::Class Tabs[] = {Transfer::Class::Pending, Transfer::Class::Failed,
                                    Transfer::Class::Done};
// The same rule as for Tabs: m_bulks is indexed by int(bulk).
constexpr Bulk Bulks[] = {Bulk::StopAll, Bulk::RetryAll, Bulk::Clear};
// The handle's strip over the divider.
constexpr int HandleHeight = 9;

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The height of each row: the queue's and the done list's are all as high as the tallest kind
// (a name line and two lines of progress), so that the view lays out ten thousand rows
// without asking each; a failed row is as high as its whole message needs.
class RowHeight : public QStyledItemDelegate {
public:
    RowHeight(std::function<int(const QModelIndex &)> height, QObject *parent)
        : QStyledItemDelegate(parent), m_height(std::move(height))
    {
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Just the height counts here: the rows stand one below the other and span the view's
        // width.
        return {1, m_height(index)};
    }
    // The row widget draws the row.
    void paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const override {}

private:
    std::function<int(const QModelIndex &)> m_height;
};

} // namespace

// Shows the queue's own list; the constructor below takes the list apart from the queue that the
// state acts on.
TransfersDrawer::TransfersDrawer(TransferQueue &queue, Defaults &settings, QWidget *parent)
    : TransfersDrawer(queue.transfers(), queue, settings, parent)
{
}

TransfersDrawer::TransfersDrawer(const TransferList &list, TransferQueue &queue, Defaults &settings,
                                 QWidget *parent)
    : QWidget(parent), m_state(new TransfersDrawerState(list, queue, settings, this))
{
    setObjectName(QStringLiteral("transfersDrawer"));
    // As high as its parts, never stretched by the column.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The open drawer.
    m_open = new QWidget(this);
    auto *open = new QVBoxLayout(m_open);
    open->setContentsMargins(0, 0, 0, 8);
    open->setSpacing(0);
    m_handle = new QWidget(m_open);
    m_handle->setObjectName(QStringLiteral("transfersHandle"));
    m_handle->setFixedHeight(HandleHeight);
    m_handle->setCursor(Qt::SizeVerCursor);
    // Presses, moves and releases on the handle are turned into a drag in eventFilter().
    m_handle->installEventFilter(this);
    auto *handleLine = new QVBoxLayout(m_handle);
    handleLine->setContentsMargins(0, 0, 0, 0);
    handleLine->addWidget(divider(m_handle), 0, Qt::AlignVCenter);
    open->addWidget(m_handle);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 6, 12, 6);
    header->setSpacing(8);
    auto *tabs = new QButtonGroup(this);
    tabs->setExclusive(true);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (const Transfer::Class tab : Tabs) {
        auto *button = new QToolButton(m_open);
        button->setCheckable(true);
        // Flat until chosen: the chosen tab alone shows its frame.
        button->setAutoRaise(true);
        button->setObjectName(QStringLiteral("transfersTab%1").arg(int(tab)));
        tabs->addButton(button, int(tab));
        segments->addWidget(button);
        m_tabs.append(button);
    }
    // idClicked comes from the user's clicks and not from setChecked(), so showTab() can check a
    // button without calling setTab() again.
    connect(tabs, &QButtonGroup::idClicked, this,
            [this](int tab) { m_state->setTab(Transfer::Class(tab)); });
    header->addLayout(segments);
    header->addStretch(1);
    header->addSpacing(4);
    for (const Bulk bulk : Bulks) {
        auto *button = new QPushButton(TransfersDrawerState::bulkText(bulk), m_open);
        button->setObjectName(QStringLiteral("transfersBulk%1").arg(int(bulk)));
        // The tab is read at the click, so one set of buttons serves all tabs.
        connect(button, &QPushButton::clicked, this,
                [this, bulk] { m_state->bulk(m_state->tab(), bulk); });
        header->addWidget(button);
        m_bulks.append(button);
    }
    open->addLayout(header);
    open->addWidget(divider(m_open));

    auto *area = new QGridLayout;
    area->setContentsMargins(0, 0, 0, 0);
    m_list = new QListView(m_open);
    m_list->setObjectName(QStringLiteral("transfersList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // A failed row can be many lines high; scrolling by whole rows would jump over its text.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row that is never shown: rowHeight() puts failed entries into it to learn their height. It
    // is made with detail on, like the rows of the open list, so that it wraps messages as they
    // do.
    m_measure = new TransferRow(QModelIndex(), true, *m_state, this);
    m_measure->hide();
    m_list->setItemDelegate(
        new RowHeight([this](const QModelIndex &shown) { return rowHeight(shown); }, m_list));
    // The viewport's size and its being shown decide which rows need widgets; eventFilter()
    // listens for both.
    m_list->viewport()->installEventFilter(this);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TransfersDrawer::placeRowsSoon);
    area->addWidget(m_list, 0, 0);
    m_empty = new QLabel(m_open);
    m_empty->setObjectName(QStringLiteral("transfersEmpty"));
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    // In the same grid cell as the list, so it lies over it; mouse events go through to the list.
    area->addWidget(m_empty, 0, 0, Qt::AlignCenter);
    open->addLayout(area);
    outer->addWidget(m_open);

    // The closed drawer's summary.
    m_summary = new QWidget(this);
    m_summary->setObjectName(QStringLiteral("transfersSummary"));
    auto *summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 6);
    summary->setSpacing(0);
    summary->addWidget(divider(m_summary));
    outer->addWidget(m_summary);

    // The models of all tabs are connected once and for good, and each handler compares its tab
    // with the current one. So showTab() has nothing to connect, and changes in a tab not shown
    // cost no work on rows.
    for (const Transfer::Class tab : Tabs) {
        QAbstractItemModel *entries = &m_state->entries(tab);
        connect(entries, &QAbstractItemModel::dataChanged, this,
                [this, tab](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    if (tab != m_state->tab())
                        return;
                    refreshRows(topLeft, bottomRight);
                    // A message that changed may need another height.
                    if (tab == Transfer::Class::Failed)
                        placeRowsSoon();
                });
        for (const auto changed :
             {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(entries, changed, this, [this, tab] {
                if (tab == m_state->tab())
                    placeRowsSoon();
            });
        connect(entries, &QAbstractItemModel::modelReset, this, [this, tab] {
            if (tab == m_state->tab())
                placeRowsSoon();
        });
    }
    // Summary rows hold indexes of the whole list, not of a tab's model, so they follow that
    // list's signal.
    connect(&list, &QAbstractItemModel::dataChanged, this, &TransfersDrawer::refreshSummary);
    connect(m_state, &TransfersDrawerState::countsChanged, this, &TransfersDrawer::showCounts);
    connect(m_state, &TransfersDrawerState::summaryChanged, this, &TransfersDrawer::showSummary);
    connect(m_state, &TransfersDrawerState::tabChanged, this, &TransfersDrawer::showTab);
    connect(m_state, &TransfersDrawerState::openChanged, this, &TransfersDrawer::showOpen);
    connect(m_state, &TransfersDrawerState::listHeightChanged, this, &TransfersDrawer::fitHeight);
    // The state's signals tell of changes only, so the first display is brought about by hand.
    fitHeight();
    showTab();
    showOpen();
}

TransfersDrawer::~TransfersDrawer() = default;

TransfersDrawer::Views TransfersDrawer::views(TransferQueue &queue, Defaults &settings,
                                              QWidget *column)
{
    // The drawer and the button are the context objects of the connections below: if the column
    // has already deleted one of them, its connection is gone too and nothing is deleted twice.
    auto *drawer = new TransfersDrawer(queue, settings, column);
    drawer->setColumn(column);
    auto *button = new TransfersButton(drawer->state(), column);
    // Both read the queue's list: they go with it, the button with the drawer's state.
    QObject::connect(&queue, &QObject::destroyed, drawer, [drawer] { delete drawer; });
    QObject::connect(drawer, &QObject::destroyed, button, [button] { delete button; });
    return Views{drawer, button};
}

void TransfersDrawer::setColumn(QWidget *column)
{
    m_column = column;
}

QToolButton *TransfersDrawer::tabButton(Transfer::Class tab) const
{
    // Null for a value that has no button.
    return m_tabs.value(int(tab));
}

QPushButton *TransfersDrawer::bulkButton(Bulk bulk) const
{
    return m_bulks.value(int(bulk));
}

QList<TransferRow *> TransfersDrawer::rows() const
{
    QList<TransferRow *> rows;
    // In the order the widgets were placed, not that of the list: after scrolling up, the newly
    // shown upper rows stand last.
    for (const QPersistentModelIndex &placed : m_placed) {
        if (auto *row = qobject_cast<TransferRow *>(m_list->indexWidget(placed)))
            rows.append(row);
    }
    return rows;
}

QList<TransferRow *> TransfersDrawer::summaryRows() const
{
    return m_summaryRows;
}

void TransfersDrawer::showOpen()
{
    const bool open = m_state->isOpen();
    m_open->setVisible(open);
    // An open drawer has no summary lines, so this also removes the summary rows on opening.
    showSummary();
    // placeRows() places nothing while the panel is hidden, so the rows have to be asked for once
    // it is visible.
    if (open)
        placeRowsSoon();
}

int TransfersDrawer::rowHeight(const QModelIndex &shown) const
{
    const int least = TransferRow::rowHeight(this);
    const auto *entries = qobject_cast<const TransferClassList *>(shown.model());
    if (!entries)
        return least;
    // The view's index counts within the tab's model; sourceRow() turns it into the row of the
    // whole list, where the roles are read.
    const QModelIndex entry = m_state->list().index(entries->sourceRow(shown.row()));
    const QVariant error = entry.data(TransferList::ErrorRole);
    if (!error.isValid())
        return least;
    // Measured once for its message, its buttons and the width: the view asks every row's
    // height again at each layout.
    const Measured key{error.toString(), entry.data(TransferList::ResumableRole).toBool(),
                       m_list->viewport()->width(), 0};
    // A reference into the hash, so what is written to it is kept for the next call. A viewport
    // that goes from 400 to 380 wide makes the key differ and the message is measured again; with
    // the same message, button and width the stored height is returned.
    Measured &known = m_heights[entry.data(TransferList::IdRole).toUuid()];
    if (known.error != key.error || known.resumable != key.resumable || known.width != key.width) {
        m_measure->setEntry(entry);
        known = key;
        known.height = m_measure->heightFor(key.width);
    }
    return known.height;
}

void TransfersDrawer::showTab()
{
    const Transfer::Class tab = m_state->tab();
    m_tabs[int(tab)]->setChecked(true);
    // Setting another model makes the view drop its row widgets, so the record of them is emptied
    // first.
    m_placed.clear();
    // The heights last as long as the tab is shown; this also drops those of transfers that have
    // since gone.
    m_heights.clear();
    // Only failed rows differ in height: the other lists are laid out without asking each.
    m_list->setUniformItemSizes(tab != Transfer::Class::Failed);
    m_list->setModel(&m_state->entries(tab));
    m_empty->setText(m_state->emptyText(tab));
    showCounts();
    placeRowsSoon();
}

void TransfersDrawer::showCounts()
{
    const Transfer::Class shown = m_state->tab();
    for (const Transfer::Class tab : Tabs)
        m_tabs[int(tab)]->setText(m_state->tabText(tab));
    const QList<Bulk> bulks = TransfersDrawerState::bulks(shown);
    for (const Bulk bulk : Bulks) {
        QPushButton *button = m_bulks[int(bulk)];
        // All bulk buttons exist all the time: the tab decides which are seen, and the state which
        // of those can be pressed.
        button->setVisible(bulks.contains(bulk));
        button->setEnabled(m_state->canBulk(shown, bulk));
    }
    m_empty->setVisible(m_state->entries(shown).count() == 0);
}

void TransfersDrawer::showSummary()
{
    const QList<QModelIndex> lines = m_state->isOpen() ? QList<QModelIndex>() : m_state->summary();
    // The rows are kept when they show the same entries in the same order, and refreshSummary()
    // updates their contents. Another count, another order or an entry that is gone, whose index
    // is then invalid, makes them all anew.
    bool same = lines.size() == m_summaryRows.size();
    for (qsizetype at = 0; same && at < lines.size(); ++at)
        same = m_summaryRows[at]->entry() == lines[at];
    if (!same) {
        qDeleteAll(m_summaryRows);
        m_summaryRows.clear();
        for (const QModelIndex &line : lines) {
            auto *row = new TransferRow(line, false, *m_state, m_summary);
            m_summary->layout()->addWidget(row);
            m_summaryRows.append(row);
        }
    }
    m_summary->setVisible(!lines.isEmpty());
}

void TransfersDrawer::refreshSummary(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    for (TransferRow *row : std::as_const(m_summaryRows)) {
        // An entry that has been removed gives row -1, which lies below any changed range.
        const int at = row->entry().row();
        if (at >= topLeft.row() && at <= bottomRight.row())
            row->refresh();
    }
}

void TransfersDrawer::fitHeight()
{
    // The fixed height makes the panel grow or shrink with the list, and the viewport's resize
    // event then has the rows placed again.
    m_list->setFixedHeight(int(m_state->listHeight()));
}

void TransfersDrawer::placeRowsSoon()
{
    // One run is enough for all requests made before it: fifty insertions in a row place the rows
    // once.
    if (m_placing)
        return;
    m_placing = true;
    // Queued, so that the view has handled the same model signal before its rows are asked for.
    QMetaObject::invokeMethod(this, &TransfersDrawer::placeRows, Qt::QueuedConnection);
}

void TransfersDrawer::placeRows()
{
    // Cleared first: a request that the layout or scroll bar makes during this run then queues
    // another one and isn't lost.
    m_placing = false;
    QAbstractItemModel *model = m_list->model();
    // Rows that left the list took their widgets with them.
    m_placed.removeIf([](const QPersistentModelIndex &placed) { return !placed.isValid(); });
    // With nothing to see, every widget is given back. The viewport's Show event asks for them
    // again when the panel appears.
    if (!model || !m_open->isVisible() || model->rowCount() == 0) {
        for (const QPersistentModelIndex &placed : std::as_const(m_placed))
            m_list->setIndexWidget(placed, nullptr);
        m_placed.clear();
        return;
    }
    // The view puts off its layout; without doing it now, indexAt() below would answer for the
    // rows as they were before.
    m_list->doItemsLayout();
    const int count = model->rowCount();
    // The rows at the first and last pixel line of the viewport bound what is in view. At rows of
    // 60 and a viewport of 300, unscrolled, y = 299 lies in row 4. With three rows that point hits
    // none, and the last row, 2, is taken instead.
    const QModelIndex top = m_list->indexAt(QPoint(0, 0));
    const QModelIndex bottom = m_list->indexAt(QPoint(0, m_list->viewport()->height() - 1));
    const int first = top.isValid() ? top.row() : 0;
    const int last = bottom.isValid() ? bottom.row() : count - 1;
    // Off-screen rows give their widgets back.
    m_placed.removeIf([&](const QPersistentModelIndex &placed) {
        if (placed.row() >= first && placed.row() <= last)
            return false;
        m_list->setIndexWidget(placed, nullptr);
        return true;
    });
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model->index(row, 0);
        // Rows that stay in view keep their widget, and with it any text selected in it.
        if (m_list->indexWidget(index))
            continue;
        // The row widget gets the entry of the whole list, since its id and roles are read there.
        // The cast relies on showTab() setting nothing but the state's entries as the model.
        const QModelIndex entry =
            m_state->list().index(static_cast<TransferClassList *>(model)->sourceRow(row));
        // Made without a parent: the view takes the widget over and deletes it when it is replaced
        // or its row goes.
        m_list->setIndexWidget(index, new TransferRow(entry, true, *m_state));
        m_placed.append(index);
    }
}

void TransfersDrawer::refreshRows(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // A row out of view has no widget and is passed over; it reads its entry afresh when it is
        // placed.
        if (auto *shown =
                qobject_cast<TransferRow *>(m_list->indexWidget(m_list->model()->index(row, 0))))
            shown->refresh();
    }
}

bool TransfersDrawer::eventFilter(QObject *watched, QEvent *event)
{
    // The handle's filter is installed before the list is made, so events can arrive here while
    // there is no list yet.
    if (m_list && watched == m_list->viewport()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            placeRowsSoon();
        // The view still has to handle its own events.
        return false;
    }
    if (watched != m_handle)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Measured on the screen, because the handle moves with the drawer's height and a position
        // within it would shift under the pointer.
        m_pressedAt = mouse->globalPosition().y();
        m_dragging = false;
        return true;
    }
    case QEvent::MouseMove: {
        // Without a left press on the handle there is no drag to go on with.
        if (!m_pressedAt)
            return false;
        // The whole way since the press, not since the last move; negative is upward.
        const double translation =
            static_cast<QMouseEvent *>(event)->globalPosition().y() - *m_pressedAt;
        // Less than a pixel doesn't begin a drag. Once begun, each move counts: pressed at 500, a
        // move to 470 passes on -30, and going back to 500 passes on 0, so the drawer can return
        // to where it started.
        if (!m_dragging && std::abs(translation) < 1)
            return true;
        m_dragging = true;
        // The height the drag is given comes from the column if one was set, else from the parent,
        // else from the drawer itself.
        const QWidget *column = m_column ? m_column : parentWidget();
        m_state->drag(translation, column ? column->height() : height());
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_pressedAt)
            return false;
        // Ends the drag, so later moves are ignored until the next press. The state is told even
        // if the pointer never moved.
        m_pressedAt.reset();
        m_dragging = false;
        m_state->endDrag();
        return true;
    default:
        return false;
    }
}
