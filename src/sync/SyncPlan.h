#pragma once

#include "files/SyncEntry.h"
#include "sync/SyncDirection.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <vector>

class Cancellation;

namespace QCoro {
template <typename T> class Task;
}

// What a sync of a local folder with a server folder will do, worked out from the two trees
// before anything is copied. All paths are relative paths of the trees ("a/b").
struct SyncPlan {
    Q_DECLARE_TR_FUNCTIONS(SyncPlan)
public:
    struct Removal {
        QString path;
        bool folder = false;
        friend bool operator==(const Removal &, const Removal &) = default;
    };

    // Files to copy to the server, and from it.
    QStringList upload;
    QStringList download;
    // Folders to make on the server, and on this computer.
    QStringList serverFolders;
    QStringList localFolders;
    // The topmost server items to delete (to the server, deleting).
    QStringList deleteOnServer;
    // Every server item those deletions remove: files before folders, deepest first.
    QList<Removal> serverRemovals;
    // The server's size of each download.
    QHash<QString, qint64> sizes;
    // The server file each upload replaces, where there is one.
    QHash<QString, SyncEntry> replacing;
    // The topmost local items to move to the trash (to this computer, deleting).
    QStringList deleteLocally;
    // Paths left alone because the two sides disagree.
    QStringList conflicts;

    friend bool operator==(const SyncPlan &, const SyncPlan &) = default;

    bool isEmpty() const;

    // The two trees as scanned, filtered and put in order once: a plan is made again from
    // them at each change of direction or of deleting, with no lookup or sort of its own.
    struct Sides {
        // As scanned.
        SyncTree local;
        SyncTree server;
        QStringList filters;

        // What one side holds at a path that the filters keep.
        struct Held {
            bool present = false;
            bool folder = false;
            bool link = false;
            // Whether modified was a valid date (an invalid one compares as the same time).
            bool dated = false;
            qint64 size = 0;
            qint64 modified = 0;
            double precision = 1.0;
        };
        struct Kept {
            QString path;
            Held local;
            Held server;
        };
        // Every path either side keeps (on the server without junk names), in the order of a
        // plan.
        std::vector<Kept> kept;
        // The indexes in kept of what deleting on each side may remove: kept there, absent
        // from the other side, not links, and neither filtered nor a folder above a filtered
        // item.
        std::vector<qsizetype> localOnly;
        std::vector<qsizetype> serverOnly;
        // Every scanned server path in UTF-16 order, where what lies inside a folder is one
        // range.
        QStringList serverPaths;
    };
    static Sides sides(SyncTree local, SyncTree server, QStringList filters);
    static SyncPlan make(const Sides &sides, SyncDirection direction, bool deleting);

    // The plan for the two trees. Filtered paths are left out; junk names on the server too
    // (the local scan never records them). Deleting applies to one-way directions only, and
    // never to a filtered item or a folder that holds one. Pure.
    static SyncPlan make(const SyncTree &local, const SyncTree &server, SyncDirection direction,
                         bool deleting, const QStringList &filters);

    // The tree below a local folder (links in its own path resolved, links below it never
    // followed), names read as their bytes through the codec, junk names left out and the
    // contents of filtered folders not visited. Walks off the main thread; a cancellation
    // ends it with Cancelled. Throws SyncFailure, naming the item and the system's reason,
    // when any folder can't be read: there is no partial tree.
    static QCoro::Task<SyncTree> scanLocal(QString folder, QStringList filters,
                                           const Cancellation *cancellation = nullptr);
    // The same walk on the calling thread; stop (when given) ends it with Cancelled once set.
    static SyncTree scanLocalNow(const QString &folder, const QStringList &filters,
                                 const std::atomic_bool *stop = nullptr);

    // The tree in the output of the server's find command (SFTP::syncFindCommand): records
    // that do not read, or whose path would leave the folder, are skipped. Never fails.
    static SyncTree serverEntries(const QString &output);
    // Whether a server path stays inside its folder: not empty, not absolute, and no empty,
    // "." or ".." component.
    static bool isInside(const QString &path);

    // Whether a single name is one a sync never records, copies or deletes of its own
    // account: file manager and system litter and this application's own temporary names.
    static bool skipped(QStringView name);
    // The paths, sorted, without those inside another of them.
    static QStringList topmost(const QStringList &paths);
    // Every item of the tree that is one of the top paths or lies inside one: files before
    // folders, and deeper before shallower within each.
    static QList<Removal> removals(const QStringList &top, const SyncTree &tree);
    // Whether an ancestor folder of the path (and with itself, the path itself) is in the set.
    static bool within(const QString &path, const QSet<QString> &set, bool itself);
};
