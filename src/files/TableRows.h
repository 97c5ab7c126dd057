#pragma once

#include "files/SortOrder.h"
#include "remote/RemoteFile.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The rules that make a file table's rows from what its list holds, and that keep its
// selection and its dragged rows in line with them. No widgets: the table calls them, tests
// drive them directly.
namespace TableRows {

// What the rows of a table depend on. Two inputs are equal when every field is.
struct RowInput {
    QList<RemoteFile> files;
    QHash<QString, QList<RemoteFile>> children;
    QSet<QString> opened;
    QString filter;
    bool showHidden = false;
    bool foldersFirst = true;
    SortOrder sortOrder = SortOrder::byName();
    // Search results: when present they replace the folder's outline.
    std::optional<QList<RemoteFile>> results;

    friend bool operator==(const RowInput &, const RowInput &) = default;
};

// The rows to show. Search results: hidden names dropped unless showHidden, sorted, nothing
// else applied (no folders first, no filter, no expanded rows). Otherwise the folder's
// outline (FileTree::rows).
QList<RemoteFile> shown(const RowInput &input);

// Whether going from `before` to `after` narrows the selection to the new rows: a new filter,
// other expanded folders or other search results. A new listing of the same folder, hidden
// files, folders first or another order leave the selection as it is.
bool narrowsSelection(const RowInput &before, const RowInput &after);
// The selected identifiers that are among the rows.
QSet<QString> narrowed(const QSet<QString> &selection, const QList<RemoteFile> &rows);

// The row is selected and so is one of its ancestor rows: dragging the ancestor carries it.
bool inSelectedFolder(const QString &id, const QSet<QString> &selection);

} // namespace TableRows
