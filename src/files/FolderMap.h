#pragma once

#include <QString>

// Paths of one file list carried over to another: the folder of the other list that
// corresponds to a folder of this one, and the way the user came by a folder reached through
// a link.
class FolderMap {
public:
    // The folder that stands to `to` as `path` stands to `from`: `path` with its part below
    // the components it shares with `from` kept, below `to` gone up by as many levels as
    // `from` has components beyond the shared ones (never above the root). All absolute.
    static QString target(const QString &path, const QString &from, const QString &to);

    // `to` unchanged when `cameBy` is empty, `from` is "/", or `to` is neither `from` nor a
    // path below it; otherwise `cameBy` followed by the rest of `to` after `from`.
    static QString way(const QString &to, const QString &from, const QString &cameBy);
};
