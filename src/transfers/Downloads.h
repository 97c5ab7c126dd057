#pragma once

#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"
#include "remote/SFTPBatch.h"
#include "transfers/QueuedTransfer.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>

class Defaults;
class FileBrowser;
class ServerSession;
class TransferQueue;

namespace QCoro {
template <typename T> class Task;
}

// The downloads of one server browser into its transfer queue. Each item is fetched into a
// hidden staging folder of its own inside the destination, and only once it is whole moved to
// its place, which never replaces anything: an existing item the policy replaces goes to the
// trash first, and a name taken meanwhile gives the next free one. An interrupted download
// goes on from its partial data only while the server file keeps the stamp it had. Main
// thread only; a child of the queue.
class Downloads : public QObject {
    Q_OBJECT
public:
    // What a download of a name (or into a folder) with a line break is refused with.
    static QString lineBreakRefusal();

    // Shared by the steps of one download: the server file's stamp the partial data belongs to.
    using StampBox = std::shared_ptr<std::optional<QueuedTransfer::Stamp>>;

    // The prefix of a staging folder's name.
    static constexpr QLatin1StringView StagingPrefix{".quillmere-"};
    // A new staging folder's name: the prefix and 8 upper-case hexadecimal digits.
    static QString stagingName();

    Downloads(FileBrowser &browser, TransferQueue &queue);

    FileBrowser &browser() const { return m_browser; }
    // The server's session and the settings, the queue's.
    ServerSession &session() const;
    const Defaults &settings() const;

    // Queues one download per server path into folder; with a restored record, the one path
    // of the record, added stopped with its staging folder.
    void download(const QStringList &paths, const QString &folder, bool reveal,
                  const std::optional<QueuedTransfer> &restoring);
    // One server item straight to a free name in folder, under the local name `name`, without
    // staging: the local path, or none when it was refused or failed (nothing is left behind
    // then). Once it arrived, downloaded() tells it, with announce.
    QCoro::Task<std::optional<QString>> downloadOne(QString path, QString name, QString folder,
                                                    bool announce);
    // The rows the browser shows (its folder and the expanded subfolders) by their full
    // paths; of a path shown twice, the first row.
    QHash<QString, RemoteFile> shown() const;
    // The first batch of a download, whole: before it runs, the box takes the server file's
    // stamp when it has none yet, which the partial data of a stopped run will belong to.
    // A batch that can't be run fails the entry with its refusal.
    // A folder of many items goes in units that run side by side (spreadGet) into staging.
    QCoro::Task<QStringList> firstGet(QString path, StampBox box, SFTPBatch whole, QString staging,
                                      bool keepDates);
    // The batch that fetches the server item at path, whole or appending to what arrived,
    // into the local staging folder.
    static SFTPBatch stagedGet(const QString &path, const QString &staging, bool append,
                               bool keepDates);
    // The batch that goes on with a download in staging: the continuing batch while the
    // server file still has the stamp in the box, else (the partial item deleted) the whole
    // one, with the box holding the new stamp.
    QCoro::Task<QStringList> resumedGet(QString path, QString staging, StampBox box,
                                        SFTPBatch whole, SFTPBatch rest);
    // The lines of a single item's get, once what is below it, when it is no regular file,
    // passed the local name check.
    QCoro::Task<QStringList> checkedGet(QString path, QStringList lines);
    // Throws the refusal of a name below the local item that arrived (ArrivedNames), which
    // goes then with everything in it.
    QCoro::Task<void> arrivedChecked(QString item);
    // Moves a download that arrived whole in its staging folder to its place in folder; when
    // it can't, the entry id fails with the reason. A name that arrived below it that may not
    // name a local item throws its refusal, and nothing of it stays.
    QCoro::Task<void> moveIntoPlace(QUuid id, QString staged, QString folder, QString name,
                                    bool replacing, bool reveal, QString stagingFolder);

    // The staging folders that downloads and copies between servers still need, by their
    // local paths.
    static QSet<QString> &staging();
    // At quit: deletes every folder still in staging(), ignoring failures.
    static void removeStaging();
    // Removes a staging folder that is no longer needed, with everything in it (errors are
    // ignored), and takes it out of staging().
    static void unstage(const QString &folder);
    // The same off the main thread, for a folder that may hold a whole item: the system takes
    // a while to free a large file. It stays in staging() until it is gone.
    static QCoro::Task<void> unstaged(QString folder);
    // What a failed run of a download through stagingFolder into folder shows: the message
    // with the staging folder's path as the folder's. A full disk (or quota) removes the
    // partial data at once.
    static QString failedInto(const QString &message, const QString &stagingFolder,
                              const QString &folder);

Q_SIGNALS:
    // A download can't go, or its item could not go where it belongs: why, for the problem
    // line.
    void problem(const QString &message);
    // A download arrived at localPath; announce: the notice says so.
    void downloaded(const QString &localPath, bool announce);

private:
    // Throws the refusal of the first name below the server item at path that can't name a
    // local item (a get -r would write it), or the failure of listing them. Of a regular file,
    // there is nothing below to check. Gives the paths below path, relative to it.
    QCoro::Task<QStringList> checkBelow(QString path);
    // The batch that fetches the server folder at path (below: the paths below it) into
    // staging in units that run side by side, one per item in it: the folder is made in
    // staging first, with the mode "get -r" gives it. None when the listings do not show the
    // folder and what is in it exactly, a name in it is one no batch line can carry, or the
    // folder can't be made: the whole batch goes then.
    QCoro::Task<std::optional<SFTPBatch>> spreadGet(QString path, QStringList below,
                                                    QString staging, bool keepDates);

    FileBrowser &m_browser;
    TransferQueue &m_queue;
    // Last: goes first.
    AwaitGuard m_guard;
};
