#pragma once

#include "files/FileDrop.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QMimeData;
class RowMark;

// Turns a drag over one file list into a drop onto the list or onto one of its folder rows:
// while the drag moves it keeps the folder row that would take the drop (`target`), whether a
// drop is possible at all (`active`), and the row drawn as target (the RowMark). A drag that
// leaves or drops clears all three. Main thread only.
class FileDropDelegate : public QObject {
    Q_OBJECT
public:
    // The folder row under a point of the list, or none (a file row, below the last row).
    using Locate = std::function<std::optional<FileDrop::Hit>(const QPoint &at)>;

    FileDropDelegate(FileDrop drop, Locate folder, RowMark *mark, QObject *parent = nullptr);

    const FileDrop &drop() const { return m_drop; }
    RowMark *mark() const { return m_mark; }

    // The identifier of the folder row that would take the drop now, or none: the drop would
    // go to the list itself.
    std::optional<QString> target() const { return m_target; }
    // A drop is possible now.
    bool active() const { return m_active; }

    // Whether the drag carries something the list takes.
    bool validate(const QMimeData *data) const;
    // The drag moved to a point: the action a drop there would take, Qt::IgnoreAction for
    // none. An action the drag's source does not allow is none too (Qt would otherwise put
    // the source's default action in its place, a move where a copy was meant).
    Qt::DropAction update(const QMimeData *data, const QPoint &at, Qt::DropActions possible);
    // The drag left the list.
    void exit();
    // The drag dropped at a point: the action carried out, Qt::IgnoreAction when the drop was
    // refused or not taken.
    Qt::DropAction perform(const QMimeData *data, const QPoint &at, Qt::DropActions possible);

Q_SIGNALS:
    void targetChanged(const std::optional<QString> &target);
    void activeChanged(bool active);

private:
    Qt::DropAction operation(const QMimeData *data, const std::optional<FileDrop::Hit> &hit,
                             Qt::DropActions possible) const;
    void setTarget(const std::optional<QString> &target);
    void setActive(bool active);

    FileDrop m_drop;
    Locate m_folder;
    RowMark *m_mark;
    std::optional<QString> m_target;
    bool m_active = false;
};
