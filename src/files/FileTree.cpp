/*
 * Turns a listing into the rows a file list shows, top to bottom. An outline is built level by
 * level: each level drops hidden names, sorts, puts folders first, then places the rows of each
 * opened folder right after it, filtered the same way. Search results take a shorter path without
 * folders, filter or nesting. Except for the copying variant, the row lists hold pointers into the
 * caller's lists, which must outlive them unchanged.
 */
#include "files/FileTree.h"

#include "files/SortOrder.h"
#include "remote/RemoteFile.h"

#include <algorithm>

QString FileTree::folded(const QString &text)
{
    // Decomposing splits an accented letter into its base letter and combining marks, which the
    // loop drops: "É" becomes "e", so a filter of "e" finds it.
    const QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    return out;
}

namespace {

// Inputs shared by every level of the recursion. Most are references, so it must not outlive the
// call that supplies them.
struct Outline {
    const QHash<QString, QList<RemoteFile>> &children;
    const QSet<QString> &opened;
    // Empty when there is no filter.
    const QString foldedFilter;
    const bool filtering;
    const bool showHidden;
    const bool foldersFirst;
    const SortOrder &sortOrder;

    void level(const QList<RemoteFile> &files, QList<const RemoteFile *> &out) const
    {
        QList<const RemoteFile *> shown;
        shown.reserve(files.size());
        for (const RemoteFile &file : files) {
            if (showHidden || !file.name.startsWith(QLatin1Char('.')))
                shown.append(&file);
        }
        sortOrder.sort(shown);
        // Runs after the sort and has to be stable, so that folders and other rows each keep their
        // sorted order.
        if (foldersFirst)
            std::stable_partition(shown.begin(), shown.end(),
                                  [](const RemoteFile *file) { return file->leadsToFolder(); });

        for (const RemoteFile *file : std::as_const(shown)) {
            // Filled before the folder itself is judged, because what remains inside decides
            // whether it stays.
            QList<const RemoteFile *> below;
            if (opened.contains(file->id())) {
                if (const auto inside = children.constFind(file->id()); inside != children.cend())
                    level(*inside, below);
            }
            // With filter "read", an opened "docs" holding "readme" and "notes" stays for the sake
            // of "readme", while "notes" goes. A folder that matches by its own name doesn't keep
            // its non-matching rows.
            if (filtering && below.isEmpty() &&
                !FileTree::folded(file->name).contains(foldedFilter))
                continue;
            out.append(file);
            out.append(below);
        }
    }
};

} // namespace

QList<RemoteFile> FileTree::rows(const QList<RemoteFile> &files,
                                 const QHash<QString, QList<RemoteFile>> &children,
                                 const QSet<QString> &opened, const QString &filter,
                                 bool showHidden, bool foldersFirst, const SortOrder &sortOrder)
{
    QList<RemoteFile> out;
    const QList<const RemoteFile *> rows =
        outline(files, children, opened, filter, showHidden, foldersFirst, sortOrder);
    out.reserve(rows.size());
    for (const RemoteFile *row : rows)
        out.append(*row);
    return out;
}

QList<const RemoteFile *> FileTree::outline(const QList<RemoteFile> &files,
                                            const QHash<QString, QList<RemoteFile>> &children,
                                            const QSet<QString> &opened, const QString &filter,
                                            bool showHidden, bool foldersFirst,
                                            const SortOrder &sortOrder)
{
    const Outline outline{children,   opened,       folded(filter), !filter.isEmpty(),
                          showHidden, foldersFirst, sortOrder};
    QList<const RemoteFile *> out;
    out.reserve(files.size());
    outline.level(files, out);
    return out;
}

QSet<QString> FileTree::closing(const QString &id, const QSet<QString> &opened)
{
    // The slash keeps siblings apart: closing "a/b" also drops "a/b/c" but leaves "a/bc" open.
    const QString inside = id + QLatin1Char('/');
    QSet<QString> result;
    for (const QString &entry : opened) {
        if (entry != id && !entry.startsWith(inside))
            result.insert(entry);
    }
    return result;
}

QList<const RemoteFile *> FileTree::flat(const QList<RemoteFile> &results, bool showHidden,
                                         const SortOrder &sortOrder)
{
    QList<const RemoteFile *> kept;
    kept.reserve(results.size());
    for (const RemoteFile &file : results) {
        if (showHidden || !file.name.startsWith(QLatin1Char('.')))
            kept.append(&file);
    }
    sortOrder.sort(kept);
    return kept;
}
