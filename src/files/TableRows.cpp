/*
 * Makes the rows a table shows and fits its selection to them. FileTree builds the outline, or a
 * flat list when there are search results. The selection helpers work on row identifiers alone and
 * treat them as paths with "/" between the parts.
 */
#include "files/TableRows.h"

#include "files/FileTree.h"

QList<RemoteFile> TableRows::shown(const RowInput &input)
{
    if (!input.results)
        return FileTree::rows(input.files, input.children, input.opened, input.filter,
                              input.showHidden, input.foldersFirst, input.sortOrder);
    QList<RemoteFile> rows;
    const QList<const RemoteFile *> kept =
        FileTree::flat(*input.results, input.showHidden, input.sortOrder);
    rows.reserve(kept.size());
    // Copied out, so the returned list doesn't depend on the pointers in kept.
    for (const RemoteFile *file : kept)
        rows.append(*file);
    return rows;
}

bool TableRows::narrowsSelection(const RowInput &before, const RowInput &after)
{
    return before.filter != after.filter || before.opened != after.opened ||
           before.results != after.results;
}

QSet<QString> TableRows::narrowed(const QSet<QString> &selection, const QList<RemoteFile> &rows)
{
    QSet<QString> ids;
    ids.reserve(rows.size());
    for (const RemoteFile &row : rows)
        ids.insert(row.id());
    QSet<QString> kept;
    for (const QString &id : selection) {
        if (ids.contains(id))
            kept.insert(id);
    }
    return kept;
}

bool TableRows::inSelectedFolder(const QString &id, const QSet<QString> &selection)
{
    if (!selection.contains(id))
        return false;
    QString folder = id;
    // Cuts one whole part per turn: "a/b/c" looks for "a/b", then "a", then stops for lack of a
    // slash. A selected "a/b" therefore never claims "a/bc".
    for (;;) {
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return false;
        folder.truncate(slash);
        if (folder.isEmpty())
            return false;
        if (selection.contains(folder))
            return true;
    }
}
