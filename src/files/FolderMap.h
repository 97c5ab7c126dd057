#pragma once

#include <QString>

// Where the user is when a folder was reached through a link: paths below the folder map
// onto the way the user came by.
class FolderMap {
public:
    // `to` unchanged when `cameBy` is empty, `from` is "/", or `to` is neither `from` nor a
    // path below it; otherwise `cameBy` followed by the rest of `to` after `from`.
    static QString way(const QString &to, const QString &from, const QString &cameBy);
};
