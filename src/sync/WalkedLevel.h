#pragma once

#include "sync/SyncPlan.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <optional>
#include <vector>

namespace SFTP {
struct Listing;
}

// One depth level of a sync's walk of the server's tree by sftp listings: the items the
// listings of the level's folders hold, read off the main thread, and the folders the walk
// enters next. Owners and groups the listings give as names are numbered by the server on the
// main thread, between reading the level and adding it to the tree.
struct WalkedLevel {
    struct Row {
        QString path;
        SyncEntry entry;
        // The owner's and the group's names where the listing gave no number; empty otherwise.
        QString ownerName;
        QString groupName;
    };
    // A name's number on the server; none where the server does not know the name.
    using Numbers = QHash<QString, std::optional<qint64>>;

    // The level's items, in listing order.
    std::vector<Row> rows;
    // Each owner and group name the rows need numbered, once, in the order they first come.
    QStringList ownerNames;
    QStringList groupNames;
    // The folders below the walked one (relative, "" for it) to list next, in listing order:
    // those that the patterns do not filter.
    QStringList next;
    // A listing held lines a name's own line breaks made: none of the level can be trusted.
    bool broken = false;

    // The level of folders `level`, each listed by the listing at its index.
    static WalkedLevel of(const QStringList &level, const QList<SFTP::Listing> &listings,
                          const QStringList &patterns);
    // Puts the rows into tree, each with the numbers of its owner's and group's names.
    static void addTo(SyncTree &tree, std::vector<Row> rows, const Numbers &owners,
                      const Numbers &groups);
};
