#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <optional>

class Defaults;
class QJsonObject;

// An upload or download that had not finished when the application quit, kept in
// "filesQueue" until a file browser of the same server connects and takes it up again.
struct QueuedTransfer {
    // What a file's content was at one moment: a transfer that was cut off goes on from its
    // partial data only while its source still has the same stamp.
    struct Stamp {
        qint64 size = 0;
        QDateTime modified; // UTC

        // The stamp of a local regular file, or of the regular file a link leads to (the
        // content a transfer reads); none for a folder, a missing item, any other kind of
        // item or attributes that cannot be read.
        static std::optional<Stamp> of(const QString &localPath);

        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    QUuid host; // the server (Host::id)
    bool upload = false;
    // An upload's local file or folder; a download's local folder that receives the item.
    QString local;
    // An upload's server folder that receives the item; a download's server item.
    QString remote;
    // An upload that sends a file through a temporary name (over a server file, or as a new
    // one), or a new folder whole: that name on the server. A download: its hidden staging
    // folder, which holds the partial data.
    std::optional<QString> temp;
    // An upload: the existing-file policy it went through (its stored text), none for a
    // replacing upload. A download: "replace" when it replaces a local item.
    std::optional<QString> choice;
    // Whether the upload's batch had begun; false for a download.
    bool started = false;
    // An upload: the stamps of the server files that already stood where its files go, by
    // their full server paths; none when the upload did not survey its target.
    std::optional<QMap<QString, Stamp>> before;
    // The source's stamp when the transfer began: the local item for an upload, the server
    // file for a download.
    std::optional<Stamp> source;
    // An upload of a file or folder that had no server item of its name: its temporary (temp)
    // moves in only where the name is still free, and a restore keeps it without an item
    // beside it.
    // Stored only when true: records of earlier releases, without it, read as false.
    bool fresh = false;
    // An upload whose new files and folders went to hidden temporary names and took their
    // own names only once whole: whatever stands under such a name is whole, or someone
    // else's. Stored only when true: records of earlier releases, without it, read as false;
    // their runs wrote new files under their own names, and a resume appends to them.
    bool newThroughTemporaries = false;
    // An upload cleared while its connection was down: not taken up again; only its
    // temporary (temp) is left to remove, at the next connection to the server (`local`
    // names the item it was for). Stored only when true.
    bool cleared = false;

    // Whether the transfer may go on from its partial data when its source now has the stamp
    // from: always when it began without a stamp, else only from the same stamp.
    bool resumes(const std::optional<Stamp> &from) const;
    // temp, only when it has the form this application gives such names: a download's
    // staging folder is `local` + "/.quillmere-" + 8 hexadecimal digits, an upload's server
    // temporary the hidden name beside the item in `remote` (SFTP::isTempName). Anything else,
    // a hand-edited value or another program's, is none: never deleted, never written into.
    std::optional<QString> ownTemp() const;
    // Why a restore must leave this record aside, or none: a path in it (local, remote or
    // temp) holds a control character (LocalName::hasControl), which this application never
    // writes there. A hand edit or another program put it there, and any deletion, walk or
    // sftp line would reach another item than the one it names: a NUL cuts the path short at
    // the folder above. The record stays stored, and the message names the path with each
    // such character as its code.
    std::optional<QString> refusal() const;

    // The saved transfers, in their stored order; none when the key is absent. A value that
    // cannot be read is kept under "filesQueue-backup" (Defaults::keepBackup) rather than
    // lost: all of it when it is not a list, else the whole text when any record in it does
    // not decode, and the records that do decode still load.
    static QList<QueuedTransfer> load(Defaults &settings);
    // Stores list as compact JSON; an empty list removes the key.
    static void save(const QList<QueuedTransfer> &list, Defaults &settings);
    // The saved transfers of host, in their stored order; the others are stored back, in
    // theirs.
    static QList<QueuedTransfer> take(const QUuid &host, Defaults &settings);

    friend bool operator==(const QueuedTransfer &, const QueuedTransfer &) = default;
};

QJsonObject toJson(const QueuedTransfer &transfer);
// Throws Json::DecodingError when object is not a saved transfer, or not one this application
// could have saved: a null server or a relative path. A path with a control character reads,
// to be refused with a message by the restore (QueuedTransfer::refusal()) and kept stored.
QueuedTransfer queuedTransferFromJson(const QJsonObject &object);
