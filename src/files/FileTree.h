#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class SortOrder;
struct RemoteFile;

// The rules that turn a browser's outline state into the rows of its file list.
namespace FileTree {

// The outline rows in display order. `files` are the listed folder's rows; `children` maps a
// folder row's id to the rows listed inside it; `opened` holds the ids of expanded folders.
// At every level: names beginning with "." are dropped unless `showHidden`; rows are sorted by
// `sortOrder`, folders (and links to folders) in front when `foldersFirst`; each expanded
// folder is followed by its own rows. With a filter, a row stays when its name contains the
// filter (ignoring case and diacritics) or when some of its rows below stay.
QList<RemoteFile> rows(const QList<RemoteFile> &files,
                       const QHash<QString, QList<RemoteFile>> &children,
                       const QSet<QString> &opened, const QString &filter, bool showHidden,
                       bool foldersFirst, const SortOrder &sortOrder);
// The same rows, pointing into `files` and `children`: valid while those are neither changed
// nor gone. Nothing is copied, which for a large folder is most of the work.
// Search results as a flat list: names that begin with "." dropped unless showHidden, sorted;
// no filter, no folders first, nothing listed inside a row.
QList<const RemoteFile *> flat(const QList<RemoteFile> &results, bool showHidden,
                               const SortOrder &sortOrder);
QList<const RemoteFile *> outline(const QList<RemoteFile> &files,
                                  const QHash<QString, QList<RemoteFile>> &children,
                                  const QSet<QString> &opened, const QString &filter,
                                  bool showHidden, bool foldersFirst, const SortOrder &sortOrder);

// A text folded for a loose match: case-folded, decomposed, and without the combining marks
// that carry its diacritics. A name contains a filter in the loose sense when its folded form
// contains the filter's.
QString folded(const QString &text);

// `opened` after the folder `id` is collapsed: without `id` and without every folder
// expanded inside it.
QSet<QString> closing(const QString &id, const QSet<QString> &opened);

} // namespace FileTree
