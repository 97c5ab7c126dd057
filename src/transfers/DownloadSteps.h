#pragma once

#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"
#include "remote/SFTPBatch.h"
#include "transfers/QueuedTransfer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class Defaults;
class ServerSession;

namespace QCoro {
template <typename T> class Task;
}

// The steps the downloads of one server's queue run with: a download's first batch and the
// one that goes on after a stop, a dragged item's checked get, and the move of what arrived
// to its place. Each step is given what it works on; none knows the job that asks. Main
// thread only; owned by the queue's downloads, which outlive their jobs.
class DownloadSteps : public QObject {
    Q_OBJECT
public:
    // Shared by the steps of one download: the server file's stamp the partial data belongs to.
    using StampBox = std::shared_ptr<std::optional<QueuedTransfer::Stamp>>;
    // The rows the browser shows of a server folder, none when it does not show it.
    using ShownRows = std::function<std::optional<QList<RemoteFile>>(const QString &folder)>;

    DownloadSteps(ServerSession &session, const Defaults &settings, ShownRows shownRows,
                  QObject *parent);

    ServerSession &session() const { return m_session; }
    const Defaults &settings() const { return m_settings; }

    // The first batch of a download, whole: before it runs, the box takes the server file's
    // stamp when it has none yet, which the partial data of a stopped run will belong to.
    // A batch that can't be run fails the entry with its refusal.
    // A folder of many items goes in units that run side by side (spreadGet) into staging.
    QCoro::Task<SFTPBatch> firstGet(QString path, StampBox box, SFTPBatch whole, QString staging,
                                    bool keepDates);
    // The batch that fetches the server item at path, whole or appending to what arrived,
    // into the local staging folder.
    static SFTPBatch stagedGet(const QString &path, const QString &staging, bool append,
                               bool keepDates);
    // The batch that goes on with a download in staging: the continuing batch while the
    // server file still has the stamp in the box, else (the partial item deleted) the whole
    // one, with the box holding the new stamp.
    QCoro::Task<SFTPBatch> resumedGet(QString path, QString staging, StampBox box, SFTPBatch whole,
                                      SFTPBatch rest);
    // A single item's get, once what is below it, when it is no regular file, passed the
    // local name check.
    QCoro::Task<SFTPBatch> checkedGet(QString path, SFTPBatch get);
    // Throws the refusal of a name below the local item that arrived (ArrivedNames), which
    // goes then with everything in it.
    QCoro::Task<void> arrivedChecked(QString item);
    // Moves a download that arrived whole in its staging folder to its place in folder; when
    // it can't, movingFailed() tells why for the entry id. A name that arrived below it that
    // may not name a local item throws its refusal, and nothing of it stays.
    QCoro::Task<void> moveIntoPlace(QUuid id, QString staged, QString folder, QString name,
                                    bool replacing, bool reveal, QString stagingFolder);

Q_SIGNALS:
    // A download's item could not go where it belongs: why, for the problem line.
    void problem(const QString &message);
    // A download arrived at localPath; announce: the notice says so.
    void downloaded(const QString &localPath, bool announce);
    // A download that arrived whole could not be moved into place: the entry id fails with
    // message.
    void movingFailed(const QUuid &id, const QString &message);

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

    ServerSession &m_session;
    const Defaults &m_settings;
    const ShownRows m_shownRows;
    // Last: goes first.
    AwaitGuard m_guard;
};
