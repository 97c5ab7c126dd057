#include "AwaitTask.h"
#include "PlannedTransfer.h"
#include "ServerSockets.h"
#include "TempSettings.h"
#include "model/Host.h"
#include "platform/Defaults.h"
#include "remote/ServerSession.h"
#include "transfers/Downloads.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/SavedTransfers.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The store of unfinished transfers follows the transfer lists as they change, so that a crash
// loses none, and keeps what no server's queue has taken back yet. The servers here never
// connect: their entries are added stopped, which runs nothing.
class TestSavedTransfers : public QObject {
    Q_OBJECT

    ServerSockets m_servers;

    static QueuedTransfer record(const QUuid &host, const QString &local)
    {
        QueuedTransfer saved;
        saved.host = host;
        saved.upload = true;
        saved.local = local;
        saved.remote = QStringLiteral("/srv");
        return saved;
    }

    static QCoro::Task<SFTPBatch> nothing() { co_return SFTPBatch(); }

    // Adds a stopped entry that keeps saved across a quit.
    static QUuid keep(TransferQueue &queue, const QueuedTransfer &saved, int *cleared = nullptr)
    {
        PlannedTransfer::Options options;
        if (cleared)
            options.cleared = [cleared] { ++*cleared; };
        options.stopped = true;
        options.resume = nothing;
        options.saved = [saved] { return std::optional<QueuedTransfer>(saved); };
        PlannedTransfer::enqueue(queue, saved.local, true, QString(),
                                 PlannedTransfer::Batch(nothing), std::move(options));
        return queue.transfers().at(queue.transfers().count() - 1).id;
    }

    static QList<QueuedTransfer> stored(Defaults &settings)
    {
        return QueuedTransfer::load(settings);
    }

    // The services of host, showing a folder they never list.
    std::unique_ptr<ServerOnSshd> server(const Host &host, const Defaults &settings)
    {
        return m_servers.server(host, settings, QStringLiteral("/srv"));
    }

private Q_SLOTS:
    void followsTheLists()
    {
        TempSettings temp(TempSettings::ProductDefaults);
        Defaults &settings = temp.defaults();
        const QUuid other = QUuid::createUuid();
        Host server;
        server.name = QStringLiteral("web");
        const QueuedTransfer earlier = record(server.id, QStringLiteral("/earlier"));
        const QueuedTransfer elsewhere = record(other, QStringLiteral("/elsewhere"));
        QueuedTransfer::save({earlier, elsewhere}, settings);

        SavedTransfers keeper(settings, 0);
        auto web = this->server(server, settings);
        TransferQueue &queue = web->queue();
        const QueuedTransfer added = record(server.id, QStringLiteral("/added"));
        const QUuid id = keep(queue, added);
        // Once per turn of the loop, not at once.
        QCOMPARE(stored(settings), (QList<QueuedTransfer>{earlier, elsewhere}));
        QTRY_COMPARE(stored(settings), (QList<QueuedTransfer>{earlier, elsewhere, added}));

        // A restore under way keeps what it took stored until each record is back in the list,
        // and a record back in the list is stored once.
        QCOMPARE(keeper.take(server.id), QList<QueuedTransfer>{earlier});
        keeper.write();
        QCOMPARE(stored(settings), (QList<QueuedTransfer>{elsewhere, earlier, added}));
        const QUuid back = keep(queue, earlier);
        keeper.restored(server.id, earlier);
        QTRY_COMPARE(stored(settings), (QList<QueuedTransfer>{elsewhere, added, earlier}));
        queue.stop(back);
        QTRY_COMPARE(stored(settings), (QList<QueuedTransfer>{elsewhere, added}));
        QCOMPARE(keeper.take(server.id), QList<QueuedTransfer>());
        keeper.restored(server.id);

        // Leaving the list takes it out.
        queue.stop(id);
        QTRY_COMPARE(stored(settings), QList<QueuedTransfer>{elsewhere});

        // A quit writes once more, and nothing afterwards; the windows then close, and what
        // the stored transfers go on from is not cleared.
        int cleared = 0;
        keep(queue, added, &cleared);
        keeper.saveForQuit();
        QCOMPARE(stored(settings), (QList<QueuedTransfer>{elsewhere, added}));
        awaitTask(web->close());
        QCOMPARE(cleared, 0);
        QCoreApplication::processEvents();
        keeper.write();
        QCOMPARE(stored(settings), (QList<QueuedTransfer>{elsewhere, added}));
    }

    // At quit the staging folders that saved downloads go on from leave the set that the
    // clean-up deletes; every other one goes.
    void quitKeepsWhatSavedDownloadsNeed()
    {
        TempSettings temp(TempSettings::ProductDefaults);
        Defaults &settings = temp.defaults();
        QTemporaryDir local;
        const QString kept = local.filePath(QStringLiteral(".quillmere-0A1B2C3D"));
        const QString relay = local.filePath(QStringLiteral("quillmere-relay-1A2B3C4D"));
        const QString left = local.filePath(QStringLiteral(".quillmere-9A8B7C6D"));
        for (const QString &folder : {kept, relay, left}) {
            QVERIFY(QDir().mkpath(folder));
            Downloads::staging().insert(folder);
        }
        SavedTransfers keeper(settings, 0);
        Host server;
        auto web = this->server(server, settings);
        QueuedTransfer download = record(server.id, local.path());
        download.upload = false;
        download.remote = QStringLiteral("/srv/big");
        download.temp = kept;
        keep(web->queue(), download);
        keeper.saveForQuit();
        QCOMPARE(stored(settings), QList<QueuedTransfer>{download});
        awaitTask(web->close());
        Downloads::removeStaging();
        QVERIFY(QFileInfo(kept).isDir());
        QVERIFY(!QFileInfo::exists(relay));
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(Downloads::staging().isEmpty());
    }

    // A record whose server folder can't be read yet goes back behind the others, for the
    // next connection; the rest of the restore's records are dropped at its end.
    void putBack()
    {
        TempSettings temp(TempSettings::ProductDefaults);
        Defaults &settings = temp.defaults();
        Host server;
        const QUuid other = QUuid::createUuid();
        const QueuedTransfer first = record(server.id, QStringLiteral("/first"));
        const QueuedTransfer elsewhere = record(other, QStringLiteral("/elsewhere"));
        const QueuedTransfer second = record(server.id, QStringLiteral("/second"));
        QueuedTransfer::save({first, elsewhere, second}, settings);
        SavedTransfers keeper(settings, 0);
        QCOMPARE(keeper.take(server.id), (QList<QueuedTransfer>{first, second}));
        QueuedTransfer later = first;
        later.source = QueuedTransfer::Stamp{3, QDateTime::fromSecsSinceEpoch(7, Qt::UTC)};
        keeper.putBack(server.id, first, later);
        keeper.write();
        QCOMPARE(stored(settings), (QList<QueuedTransfer>{elsewhere, later, second}));
        keeper.restored(server.id);
        keeper.write();
        QCOMPARE(stored(settings), (QList<QueuedTransfer>{elsewhere, later}));
    }

    // A server whose folder's view closed cleared its unfinished transfers: they are no longer
    // stored.
    void closedBrowser()
    {
        TempSettings temp(TempSettings::ProductDefaults);
        Defaults &settings = temp.defaults();
        SavedTransfers keeper(settings, 0);
        Host server;
        auto web = this->server(server, settings);
        const QueuedTransfer added = record(server.id, QStringLiteral("/added"));
        int cleared = 0;
        keep(web->queue(), added, &cleared);
        keeper.write();
        QCOMPARE(stored(settings), QList<QueuedTransfer>{added});
        awaitTask(web->close());
        QCOMPARE(cleared, 1);
        QTRY_COMPARE(stored(settings), QList<QueuedTransfer>());
        QVERIFY(!settings.contains(QString::fromLatin1(Settings::FilesQueue.key)));
    }
};

QTEST_GUILESS_MAIN(TestSavedTransfers)
#include "tst_savedtransfers.moc"
