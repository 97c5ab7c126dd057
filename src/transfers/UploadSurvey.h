#pragma once

#include "remote/RemoteFile.h"
#include "transfers/QueuedTransfer.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// One local file or folder compared with the server before it is uploaded: every folder of
// the local tree and every file, each with the server path it goes to and what the server
// has there now. The walk and the comparison are plain work that runs off the main thread.
struct UploadSurvey {
    struct Folder {
        QString path;
        // The server has a folder at path (a link or a file of that name does not count).
        bool there = false;
        // The local folder.
        QString local;
        friend bool operator==(const Folder &, const Folder &) = default;
    };
    struct File {
        QString path;
        QString local;
        // The local size and modification time (UTC) as the walk read them; an invalid time
        // when it could not be read.
        qint64 size = 0;
        QDateTime modified;
        // The server's entry of path, of any kind.
        std::optional<RemoteFile> there;
        friend bool operator==(const File &, const File &) = default;
    };

    // The uploaded folder first, then its subfolders in walk order.
    QList<Folder> folders;
    QList<File> files;
    // Hidden temporary names beside walked files on the server, as an upload that was cut
    // off left them (".name.quillmere-XXXXXX"): full server paths.
    QStringList leftovers;
    // The same of walked folders that went whole to a hidden folder beside them: full server
    // paths of those hidden folders, to be removed with what they hold.
    QStringList leftoverFolders;
    // Walked folders the server has (or may have: the item itself when what its folder holds
    // is not known) whose entries the listings could not tell for sure: a batch line could not
    // carry the folder's path, or names in it printed alike could not be told apart. Nothing
    // goes into them; outermost first, none below another.
    QStringList unknown;

    // The local item at localPath going to the server path target, with nothing known of the
    // server yet: a folder's tree (hidden items included, links to anything left out: a link
    // is never followed), else the one file.
    static UploadSurvey walk(const QString &localPath, const QString &target);

    // The server folders whose listings fill in a walk: target's parent, then every folder.
    QStringList listed(const QString &target) const;
    // Fills in what the server has from the listings of listed(target), in that order (a
    // folder that could not be listed has none). The first entry of a name wins. The listings
    // of unknownFolders (paths of listed()) can't be told for sure and are left unread.
    void fill(const QString &target, const QList<QList<RemoteFile>> &listings,
              const QSet<QString> &unknownFolders = {});
    // Whether the server path lies below the folder.
    static bool below(const QString &path, const QString &folder);

    // The same walk going to the server path to instead of from (the uploaded item's own
    // path): a new folder sent whole to a temporary name. What the server had is dropped.
    UploadSurvey moved(const QString &from, const QString &to) const;

    // The stamps of the server files that stood where files go, by their paths (first wins).
    QMap<QString, QueuedTransfer::Stamp> before() const;
    // A survey made from those stamps again: one regular file per path, no folders.
    static UploadSurvey fromBefore(const QMap<QString, QueuedTransfer::Stamp> &before);

    friend bool operator==(const UploadSurvey &, const UploadSurvey &) = default;
};
