/*
 * Follows a drag over the list and carries out its drop. update() and perform() each locate the
 * folder row afresh and put it through the same operation() check, so a drop doesn't depend on the
 * target remembered from the last move. The remembered target and active state serve the display,
 * and their signals go out only on a change.
 */
#include "files/FileDropDelegate.h"

#include "files/RowMark.h"
#include "platform/MainThread.h"

#include <utility>

FileDropDelegate::FileDropDelegate(FileDrop drop, Locate folder, RowMark *mark, QObject *parent)
    : QObject(parent), m_drop(std::move(drop)), m_folder(std::move(folder)), m_mark(mark)
{
}

bool FileDropDelegate::validate(const QMimeData *data) const
{
    return m_drop.accepts(data);
}

Qt::DropAction FileDropDelegate::operation(const QMimeData *data,
                                           const std::optional<FileDrop::Hit> &hit,
                                           Qt::DropActions possible) const
{
    if (!m_drop.operation)
        return Qt::IgnoreAction;
    const Qt::DropAction op =
        m_drop.operation(data, hit ? std::optional<RemoteFile>(hit->file) : std::nullopt);
    // If the rules answer copy but the source allows only move, the result is no drop.
    return possible.testFlag(op) ? op : Qt::IgnoreAction;
}

Qt::DropAction FileDropDelegate::update(const QMimeData *data, const QPoint &at,
                                        Qt::DropActions possible)
{
    QM_ASSERT_MAIN_THREAD();
    const std::optional<FileDrop::Hit> hit = m_folder ? m_folder(at) : std::nullopt;
    const Qt::DropAction op = operation(data, hit, possible);
    const bool allowed = op != Qt::IgnoreAction;
    // Over the list itself a possible drop has no target yet is still active.
    setTarget(allowed && hit ? std::optional<QString>(hit->file.id()) : std::nullopt);
    setActive(allowed);
    // A target is set only when there is a hit, which is what allows reading its row here.
    if (m_mark)
        m_mark->set(m_target ? QModelIndex(hit->row) : QModelIndex());
    return op;
}

void FileDropDelegate::exit()
{
    QM_ASSERT_MAIN_THREAD();
    setTarget(std::nullopt);
    setActive(false);
    if (m_mark)
        m_mark->set(QModelIndex());
}

Qt::DropAction FileDropDelegate::perform(const QMimeData *data, const QPoint &at,
                                         Qt::DropActions possible)
{
    QM_ASSERT_MAIN_THREAD();
    const std::optional<FileDrop::Hit> hit = m_folder ? m_folder(at) : std::nullopt;
    // Clears the drag display before the drop runs, so it also goes when the drop is refused; the
    // hit is a local copy and outlives this.
    exit();
    const Qt::DropAction op = operation(data, hit, possible);
    if (op == Qt::IgnoreAction || !m_drop.perform)
        return Qt::IgnoreAction;
    return m_drop.perform(data, hit ? std::optional<RemoteFile>(hit->file) : std::nullopt)
               ? op
               : Qt::IgnoreAction;
}

void FileDropDelegate::setTarget(const std::optional<QString> &target)
{
    // Drag moves come often; staying on the same row emits nothing.
    if (target == m_target)
        return;
    m_target = target;
    Q_EMIT targetChanged(m_target);
}

void FileDropDelegate::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged(m_active);
}
