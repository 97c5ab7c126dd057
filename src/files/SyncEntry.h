#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

// One item of a folder tree read for a sync, from this computer or from a server. Here rather
// than with the sync itself because the sync listing's interface (FileSync::entries), which
// this library declares, hands these trees out.
struct SyncEntry {
    bool folder = false;
    // As listed, folders too.
    qint64 size = 0;
    QDateTime modified;
    // How coarse `modified` is, in seconds: the tolerance two dates are compared with.
    double precision = 1.0;
    // Neither a plain folder nor a regular file (a symbolic link or a special file): never
    // copied.
    bool link = false;
    // From a server listing only.
    std::optional<int> mode;
    std::optional<qint64> owner;
    std::optional<qint64> group;

    friend bool operator==(const SyncEntry &, const SyncEntry &) = default;
};

// A scanned tree: relative path ("a/b", never the scanned folder itself) to its item.
using SyncTree = QHash<QString, SyncEntry>;
