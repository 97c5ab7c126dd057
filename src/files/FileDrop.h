#pragma once

#include "remote/RemoteFile.h"

#include <QPersistentModelIndex>
#include <QStringList>
#include <Qt>
#include <functional>
#include <optional>

class QMimeData;

// What a file list takes from a drag, given by the list's owner: the data types it accepts,
// the action a drop onto one folder row (or onto the list itself, with no row) would take,
// and the drop itself. The rules only: the table asks them while a drag moves over it.
struct FileDrop {
    // The folder row under a point of a drag, and the table's index of that row.
    struct Hit {
        RemoteFile file;
        QPersistentModelIndex row;
    };

    // Among the types: data of any type, as long as it carries some.
    static constexpr char AnyType[] = "*/*";

    // MIME types; a drag that carries none of them is not taken at all.
    QStringList types;
    // Qt::IgnoreAction: no drop there.
    std::function<Qt::DropAction(const QMimeData *data, const std::optional<RemoteFile> &into)>
        operation;
    // Carries the drop out; true when it was taken.
    std::function<bool(const QMimeData *data, const std::optional<RemoteFile> &into)> perform;

    // Whether the data holds one of the accepted types.
    bool accepts(const QMimeData *data) const;
};
