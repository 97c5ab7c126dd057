#pragma once

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QUuid>
#include <QWidget>
#include <optional>

// Where a registered table sits, for the filters that give file tables their mouse buttons,
// column fitting and empty-space menu: the window it was registered with, held weakly so
// that the entries of a closed window never match again, and the table itself. Its area is
// read when an event comes rather than kept: a table gets no event of its own when a widget
// around it moves within the window.
struct TableSpot {
    QPointer<QWidget> window;
    QPointer<QWidget> view;

    // The table's frame in its window's coordinates (origin top left); empty when the table
    // or the window is gone, the table now sits in another window, or it is hidden: tabs of
    // one window stack their tables at one place, and only the shown tab's is there.
    QRect area() const;
    // Whether the widget that received an event is this table or a part of it (its rows,
    // its header), and the point of `frame` (in its coordinates) falls into its area.
    bool contains(const QWidget *receiver, const QWidget *frame, const QPoint &at) const;
};

namespace TableSpots {

// A right press that showed a menu on `watched` brings a mouse context-menu event next: true
// (and forgotten) for that event, which must not show a menu again.
bool takeMenuEcho(QPointer<QObject> &shownOn, const QObject *watched, const QEvent *event);

// The key of the table under the pointer: the one that the widget which received an event
// belongs to, with the event's point (in that widget's coordinates) inside its area; none when
// no live entry of that window has it. Found by the widget, not by the place alone: hidden
// tables of other tabs lie at the same place.
template <typename Entry>
std::optional<QUuid> findId(const QHash<QUuid, Entry> &entries, const QWidget *receiver,
                            const QPoint &position)
{
    if (!receiver)
        return std::nullopt;
    const QWidget *frame = receiver->window();
    const QPoint at = receiver->mapTo(frame, position);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it->spot.contains(receiver, frame, at))
            return it.key();
    }
    return std::nullopt;
}

// The entry of the table under the pointer, as findId() finds it. A copy: acting on it may
// change the registry.
template <typename Entry>
std::optional<Entry> find(const QHash<QUuid, Entry> &entries, const QWidget *receiver,
                          const QPoint &position)
{
    if (const std::optional<QUuid> id = findId(entries, receiver, position))
        return entries.value(*id);
    return std::nullopt;
}

} // namespace TableSpots

// What the filters of file tables share: one filter serves every table, made on first use, and
// each table registers its entry (Filter::Entry, which holds its spot) under its own
// identifier. Filter makes this a friend: the filter is made here. Main thread only.
template <typename Filter> class TableFilter {
public:
    // Drops the entry under `id`: the table is going away.
    static void remove(const QUuid &id)
    {
        QM_ASSERT_MAIN_THREAD();
        entries().remove(id);
    }
    // The one filter, made on first use.
    static Filter *instance()
    {
        static QPointer<Filter> filter;
        if (!filter)
            filter = new Filter(QCoreApplication::instance());
        return filter;
    }

protected:
    static auto &entries()
    {
        static QHash<QUuid, typename Filter::Entry> all;
        return all;
    }
    // Registers the table under `id`, replacing an earlier entry with that key.
    template <typename Entry> static void enter(const QUuid &id, Entry entry)
    {
        QM_ASSERT_MAIN_THREAD();
        entries().insert(id, std::move(entry));
        instance();
    }
};
