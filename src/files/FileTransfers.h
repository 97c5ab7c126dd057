#pragma once

#include "remote/RemoteFile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace QCoro {
template <typename T> class Task;
}

// The uploads and downloads of one server browser, as the file side asks for them: the
// transfer queue above this library carries them out (FileBrowser::transfers()). Main thread
// only.
class FileTransfers : public QObject {
    Q_OBJECT
public:
    // What the line under a server list says of the transfers.
    struct Status {
        // Entries queued or running.
        int pending = 0;
        // Entries stopped, waiting to be resumed (those saved at the last quit too).
        int stopped = 0;
        // The name of the first running entry and its done part (0 to 1).
        std::optional<QString> running;
        double fraction = 0;
        // The message of the newest failed entry.
        std::optional<QString> failure;

        friend bool operator==(const Status &, const Status &) = default;
    };

    using QObject::QObject;

    // Uploads local files and folders into a server folder (none: the browser's current
    // folder) under the existing-file policy; returns at once.
    virtual void upload(QStringList localPaths, std::optional<QString> into) = 0;
    // Downloads server items (absolute paths) into a local folder, each through a hidden
    // staging folder there, under the existing-file policy; reveal shows what arrived in the
    // file manager. Returns at once.
    virtual void download(QStringList remotePaths, QString folder, bool reveal) = 0;
    // Downloads one server item (an absolute path) straight to a free name in folder, under
    // the local name `name`: the local path, or none when it was refused, failed or was
    // stopped (nothing is left behind then). downloaded() tells it, with announce.
    virtual QCoro::Task<std::optional<QString>> downloadOne(QString path, QString name,
                                                            QString folder, bool announce) = 0;

    // Puts the transfers the browser's server had unfinished at the last quit back into the
    // list, stopped; the browser calls it once, when it has first connected.
    virtual QCoro::Task<void> restore() = 0;
    // Copies items of another server (absolute paths there) into a server folder of this one:
    // on the server itself when both are the same server, else each item through a local
    // staging folder, fetched by source (the transfers of the items' server) and sent by these,
    // under the existing-file policy. Without a source nothing is copied. The task ends once
    // the copy on the server ended or the items are queued.
    virtual QCoro::Task<void> bring(QStringList paths, FileTransfers *source, QString folder) = 0;

    virtual Status status() const = 0;

Q_SIGNALS:
    void statusChanged();
    // A transfer into folder ended (done, failed or stopped), with what it moved in place:
    // the server folder of an upload, the local folder of a download. The lists that show
    // that folder list it again.
    void transferEnded(bool upload, const QString &folder);
    // Something the user asked for was refused or went wrong: the message for the problem line.
    void problem(const QString &message);
    // A download arrived at localPath; announce: the notice says so.
    void downloaded(const QString &localPath, bool announce);
    // The last upload under way ended: the absolute server paths of what arrived since the
    // previous time, to be shown in the list.
    void arrived(const QStringList &paths);
};
