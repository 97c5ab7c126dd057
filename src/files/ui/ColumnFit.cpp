#include "files/ui/ColumnFit.h"

#include "files/ColumnWidths.h"
#include "files/ui/ActionMenuItem.h"
#include "files/ui/ColumnFill.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QFuture>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>
#include <cmath>

namespace {

// How near to a column's right edge, on either side, a double-click fits that column.
constexpr int EdgeReach = 4;
// Room beside the widest content: the cell's margins.
constexpr int ContentMargin = 8;
// Qt's headers put no space between their sections.
constexpr int ColumnSpacing = 0;

QTreeView *tableOf(const QHeaderView *header)
{
    return header ? qobject_cast<QTreeView *>(header->parentWidget()) : nullptr;
}

} // namespace

void ColumnFit::set(const QUuid &id, QWidget *window, QTreeView *view, Measure measure,
                    QList<int> least, std::function<QFuture<void>()> prepare)
{
    enter(id,
          Entry{TableSpot{window, view}, std::move(measure), std::move(least), std::move(prepare)});
}

void ColumnFit::whenMeasured(const QUuid &id,
                             const std::function<void(QTreeView &, const Entry &)> &fit)
{
    const auto run = [id, fit] {
        const auto found = entries().constFind(id);
        if (found == entries().cend())
            return;
        const Entry entry = *found;
        if (auto *table = qobject_cast<QTreeView *>(entry.spot.view.data())) {
            fit(*table, entry);
            Q_EMIT instance()->fitted(id);
        }
    };
    const auto found = entries().constFind(id);
    if (found == entries().cend())
        return;
    if (!found->prepare) {
        run();
        return;
    }
    QFuture<void> ready = found->prepare();
    if (ready.isFinished()) {
        run();
        return;
    }
    // Asked again once measured: rows that changed meanwhile are measured anew, off the main
    // thread too, rather than by the fit.
    ready.then(instance(), [id, fit] { whenMeasured(id, fit); });
}

void ColumnFit::watch(QTreeView *table)
{
    table->header()->viewport()->installEventFilter(instance());
}

QHeaderView *ColumnFit::headerOf(QObject *watched)
{
    auto *header = qobject_cast<QHeaderView *>(watched->parent());
    if (!header || header->viewport() != watched || !tableOf(header))
        return nullptr;
    return header;
}

bool ColumnFit::eventFilter(QObject *watched, QEvent *event)
{
    QHeaderView *header = headerOf(watched);
    if (!header)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        m_menuShownOn.clear();
        const auto &press = *static_cast<const QMouseEvent *>(event);
        const bool control = press.modifiers().testFlag(Qt::ControlModifier);
        if (press.button() == Qt::RightButton || (press.button() == Qt::LeftButton && control))
            return menu(header, press);
        if (event->type() == QEvent::MouseButtonDblClick && press.button() == Qt::LeftButton)
            return fit(header, press);
        return false;
    }
    case QEvent::ContextMenu:
        return TableSpots::takeMenuEcho(m_menuShownOn, watched, event);
    default:
        return false;
    }
}

bool ColumnFit::menu(QHeaderView *header, const QMouseEvent &press)
{
    QM_ASSERT_MAIN_THREAD();
    const QPoint at = press.position().toPoint();
    if (!TableSpots::find(entries(), header->viewport(), at))
        return false;
    // A header without a menu of its own gets none from here.
    if (header->contextMenuPolicy() != Qt::CustomContextMenu)
        return false;
    m_menuShownOn = header->viewport();
    Q_EMIT header->customContextMenuRequested(header->viewport()->mapTo(header, at));
    return true;
}

bool ColumnFit::fit(QHeaderView *header, const QMouseEvent &click)
{
    QM_ASSERT_MAIN_THREAD();
    const QPoint at = click.position().toPoint();
    const std::optional<QUuid> id = TableSpots::findId(entries(), header->viewport(), at);
    if (!id)
        return false;
    const Entry entry = entries().value(*id);
    for (const int logical : ColumnFill::shownColumns(*header)) {
        const int edge = header->sectionViewportPosition(logical) + header->sectionSize(logical);
        if (std::abs(edge - at.x()) > EdgeReach)
            continue;
        // A table that measures its rows off the main thread first: the double-click is taken,
        // and the column fitted once they are measured.
        if (entry.prepare) {
            whenMeasured(*id, [logical](QTreeView &table, const Entry &measured) {
                fitColumn(*table.header(), measured, logical);
            });
            return true;
        }
        return fitColumn(*header, entry, logical);
    }
    return false;
}

bool ColumnFit::fitColumn(QHeaderView &header, const Entry &entry, int logical)
{
    const std::optional<int> wanted = contentWidth(entry, header, logical);
    if (!wanted)
        return false;
    header.resizeSection(logical, int(ColumnWidths::clamped(*wanted, least(entry, header, logical),
                                                            header.maximumSectionSize())));
    return true;
}

std::optional<int> ColumnFit::contentWidth(const Entry &entry, const QHeaderView &header,
                                           int logical)
{
    if (!entry.measure)
        return std::nullopt;
    const QString title = header.model()->headerData(logical, header.orientation()).toString();
    const std::optional<int> measured = entry.measure(title);
    if (!measured)
        return std::nullopt;
    return widthFor(*measured, header, logical);
}

int ColumnFit::widthFor(int content, const QHeaderView &header, int logical)
{
    return std::max(content, header.sectionSizeHint(logical)) + ColumnSpacing + ContentMargin;
}

int ColumnFit::least(const Entry &entry, const QHeaderView &header, int logical)
{
    return std::max(entry.least.value(logical, 0), header.minimumSectionSize());
}

void ColumnFit::fitContents(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    whenMeasured(id, [](QTreeView &table, const Entry &entry) { fitContents(table, entry); });
}

void ColumnFit::fitContents(QTreeView &table, const Entry &entry)
{
    QHeaderView &header = *table.header();
    for (const int logical : ColumnFill::shownColumns(header))
        fitColumn(header, entry, logical);
}

void ColumnFit::fitToWindow(const QUuid &id)
{
    QM_ASSERT_MAIN_THREAD();
    // The table's fill column takes what the others leave of its width: fitted to their
    // contents, the others leave it the rest. A width the window forces on them (a table too
    // narrow for all) is the fill's doing, never a column's own, so it is not made one here.
    whenMeasured(id, [](QTreeView &table, const Entry &entry) {
        if (entry.spot.window && !entry.spot.area().isNull())
            fitContents(table, entry);
    });
}

void ColumnFit::addFitEntries(QMenu *menu, const QUuid &id)
{
    menu->addSeparator();
    menu->addAction(new ActionMenuItem(
        tr("Size Columns to Fit Their Contents"), [id] { fitContents(id); }, menu));
    menu->addAction(new ActionMenuItem(
        tr("Size Columns to Fit the Window"), [id] { fitToWindow(id); }, menu));
}
