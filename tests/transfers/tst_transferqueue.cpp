#include "PlannedTransfer.h"
#include "ServerQueueFixture.h"
#include "platform/Cancellation.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"
#include "transfers/ClashQuestion.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/TransferList.h"
#include "transfers/TransferLog.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"
#include "transfers/TransferSlots.h"

#include <QAbstractItemModelTester>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFile>
#include <QPromise>
#include <QSignalSpy>

// The transfer list and its runner on a real sshd: entries run real sftp batches. Slow
// transfers are downloads of a large file that the transfer gate holds midway until a test
// opens it; the tests wait on the list's signals, never on the clock.
class TestTransferQueue : public QObject, protected ServerQueueFixture {
    Q_OBJECT

private:
    // The server's queue, made without a question about names already taken, at the test's
    // folder on the server.
    void connectServer()
    {
        startQueue();
        new QAbstractItemModelTester(const_cast<TransferList *>(&list()),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     &queue());
    }

    // The batch that downloads a server file of the test's folder to a local name.
    SFTPBatch download(const QString &name, const QString &local) const
    {
        return PlannedTransfer::downloadBatch(m_work + QLatin1Char('/') + name,
                                              m_local.filePath(local));
    }
    static QCoro::Task<SFTPBatch> refusing()
    {
        throw RemoteFailure(QStringLiteral("No plan for this one."));
        co_return {};
    }

    // Downloads of the big file hold midway until the test opens the gate.
    void holdBigDownloads() { m_sshd.gate().close(TransferGate::Way::FromServer); }

    // A slow download that can be resumed (it runs the same batch again), with a counter of
    // its clearings.
    QUuid slow(const QString &local, int *cleared = nullptr)
    {
        holdBigDownloads();
        PlannedTransfer::Options options;
        options.resume = PlannedTransfer::batchOf(download(QStringLiteral("big"), local));
        if (cleared)
            options.cleared = [cleared] { ++*cleared; };
        PlannedTransfer::enqueue(queue(), local, false, QString(),
                                 PlannedTransfer::batchOf(download(QStringLiteral("big"), local)),
                                 std::move(options));
        return list().at(list().count() - 1).id;
    }

    // Ends once the test finishes release.
    static QCoro::Task<void> released(QFuture<void> release) { co_await release; }

    // A clean-up on the server that a cleared entry leaves for close() to wait for.
    QCoro::Task<void> touch(QString name)
    {
        co_await m_server->session().shell(QStringLiteral("sleep 0.2; touch ") +
                                           Shell::quoted(m_work + QLatin1Char('/') + name));
    }

    // sftp's meter has shown the run: the batch is under way.
    bool reported(const QUuid &id) { return list().find(id)->progress != SFTP::Progress(); }

    const Transfer &entry(const QUuid &id) { return *list().find(id); }

    QStringList logLines() const
    {
        QFile log(TransferLog::filePath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }

    // The last log line's fields after the time.
    QStringList lastLogged() const
    {
        return logLines().value(logLines().size() - 1).split(QLatin1Char('\t')).mid(1);
    }

    void endMaster()
    {
        const Host host = m_server->host();
        ProcessRun::run(m_sshd.sshWrapper(),
                        QStringList{QStringLiteral("-O"), QStringLiteral("exit")} +
                            Host::shared(m_server->session().socket()) +
                            QStringList{host.destination()});
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->session().isConnected(), QuillmereTryMs);
    }

private Q_SLOTS:
    void initTestCase() { startServerKeepingState(); }
    void init()
    {
        resetWork();
        QFile::remove(TransferLog::filePath());
        settings().set(Settings::FilesLogTransfers, true);
        remote(QStringLiteral("head -c 4000000 /dev/urandom > big && printf small > small"));
        connectServer();
        m_sshd.clearBatches();
    }
    void cleanup() { closeServer(m_server); }

    // A batch that ends well: done with its moment, logged, followed up, its slot freed.
    void done()
    {
        bool followed = false;
        PlannedTransfer::Options options;
        options.finished = [&followed]() -> QCoro::Task<void> {
            followed = true;
            co_return;
        };
        options.size = 5;
        const bool succeeded = awaitTask(PlannedTransfer::enqueue(
            queue(), QStringLiteral("small"), false, QStringLiteral("to here"),
            PlannedTransfer::batchOf(download(QStringLiteral("small"), QStringLiteral("small"))),
            std::move(options)));
        QVERIFY(succeeded);
        const Transfer &only = list().at(0);
        QVERIFY(only.isDone() && !only.error);
        QVERIFY(only.finishedAt);
        QCOMPARE(only.kind(), Transfer::Class::Done);
        QTRY_VERIFY(followed);
        QVERIFY(queue().slots().going().isEmpty());
        QCOMPARE(lastLogged(), (QStringList{QStringLiteral("Fixture"), QStringLiteral("download"),
                                            QStringLiteral("small"), QStringLiteral("5"),
                                            QStringLiteral("done"), QString()}));
        QFile arrived(m_local.filePath(QStringLiteral("small")));
        QVERIFY(arrived.open(QIODevice::ReadOnly));
        QCOMPARE(arrived.readAll(), QByteArray("small"));
    }

    // A plan or batch that fails makes a failed entry with the failure's text, logged.
    void failed_data()
    {
        QTest::addColumn<bool>("planFails");
        QTest::addColumn<QString>("error");
        QTest::newRow("plan") << true << QStringLiteral("No plan for this one.");
        QTest::newRow("batch") << false << QString();
    }
    void failed()
    {
        QFETCH(bool, planFails);
        QFETCH(QString, error);
        PlannedTransfer::Batch plan =
            planFails ? PlannedTransfer::Batch(refusing)
                      : PlannedTransfer::batchOf(
                            download(QStringLiteral("missing"), QStringLiteral("missing")));
        QVERIFY(!awaitTask(PlannedTransfer::enqueue(queue(), QStringLiteral("missing"), false,
                                                    QString(), std::move(plan), {})));
        const Transfer &only = list().at(0);
        QVERIFY(only.error);
        if (!error.isEmpty())
            QCOMPARE(*only.error, error);
        else
            QVERIFY2(only.error->contains(QStringLiteral("missing")), qPrintable(*only.error));
        QCOMPARE(only.kind(), Transfer::Class::Failed);
        QCOMPARE(lastLogged().value(4), QStringLiteral("failed"));
        QCOMPARE(lastLogged().value(5), *only.error);
        QVERIFY(queue().slots().going().isEmpty());
    }

    // Progress changes the running entry's row and no other; stopping a running resumable
    // entry ends its batch, keeps it stopped and logs it once; resuming runs it again from a
    // fresh start, and a stop of a queued entry removes it, clears it and frees its place.
    void progressStopAndResume()
    {
        settings().set(Settings::FilesSimultaneous, qint64(1));
        int clearedQueued = 0;
        const QUuid first = slow(QStringLiteral("one"));
        const QUuid second = slow(QStringLiteral("two"), &clearedQueued);
        QCOMPARE(list().count(), 2);
        QSignalSpy changes(&list(), &QAbstractItemModel::dataChanged);
        QTRY_VERIFY_WITH_TIMEOUT(reported(first), QuillmereTryMs);
        QVERIFY(entry(first).isRunning());
        QVERIFY(entry(second).state == Transfer::State::Queued);
        for (const QList<QVariant> &change : std::as_const(changes)) {
            QCOMPARE(change.at(0).toModelIndex().row(), 0);
            QCOMPARE(change.at(1).toModelIndex().row(), 0);
        }
        QCOMPARE(list().data(list().index(0), TransferList::FractionRole).toDouble(),
                 entry(first).progress.fraction);

        queue().stop(second);
        QCOMPARE(list().count(), 1);
        QCOMPARE(clearedQueued, 1);
        QTRY_COMPARE(queue().slots().waitingCount(), 0);

        const int logged = int(logLines().size());
        queue().stop(first);
        QVERIFY(entry(first).isStopped());
        QCOMPARE(entry(first).kind(), Transfer::Class::Failed);
        QCOMPARE(logLines().size(), logged + 1);
        QCOMPARE(lastLogged().value(4), QStringLiteral("stopped"));
        QCOMPARE(lastLogged().value(5), QString());
        // The batch ended: the slot is free, and the cancelled run wrote nothing more.
        QTRY_VERIFY(queue().slots().going().isEmpty());
        QVERIFY(!entry(first).error);
        QCOMPARE(logLines().size(), logged + 1);

        m_sshd.gate().open();
        queue().resume(first);
        QVERIFY(entry(first).state == Transfer::State::Queued);
        QCOMPARE(entry(first).progress, SFTP::Progress());
        QTRY_VERIFY_WITH_TIMEOUT(entry(first).isDone(), QuillmereTryMs);
        QCOMPARE(QFileInfo(m_local.filePath(QStringLiteral("one"))).size(), qint64(4000000));
    }

    // A resumed entry's new run waits for the old one to end and holds a slot of its own: the
    // old run's end frees nothing of the new one's, and no more run at once than the setting.
    void stopThenResumeAtOnce()
    {
        settings().set(Settings::FilesSimultaneous, qint64(2));
        const QUuid one = slow(QStringLiteral("one"));
        QTRY_VERIFY_WITH_TIMEOUT(reported(one), QuillmereTryMs);
        queue().stop(one);
        queue().resume(one);
        QTRY_VERIFY_WITH_TIMEOUT(entry(one).state != Transfer::State::Queued, QuillmereTryMs);
        const QUuid two = slow(QStringLiteral("two"));
        const QUuid three = slow(QStringLiteral("three"));
        QTRY_VERIFY_WITH_TIMEOUT(reported(two), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(reported(one), QuillmereTryMs);
        QCOMPARE(queue().slots().going().size(), 2);
        QVERIFY(entry(three).state == Transfer::State::Queued);
        QCOMPARE(queue().slots().waitingCount(), 1);
    }

    // A plan that fails because something it awaited went (another server's browser) fails
    // its entry and frees its slot.
    void planLosesWhatItAwaited()
    {
        settings().set(Settings::FilesSimultaneous, qint64(1));
        struct Other {
            AwaitGuard guard;
        };
        auto other = std::make_unique<Other>();
        Other *held = other.get();
        // What the plan awaits ends only after the other has gone.
        QPromise<void> release;
        release.start();
        PlannedTransfer::enqueue(queue(), QStringLiteral("copy"), false, QString(),
                                 [held, &release]() -> QCoro::Task<SFTPBatch> {
                                     co_await held->guard(released(release.future()));
                                     co_return SFTPBatch();
                                 },
                                 {});
        const QUuid copy = list().at(0).id;
        QTRY_VERIFY(entry(copy).state != Transfer::State::Queued);
        PlannedTransfer::enqueue(queue(), QStringLiteral("next"), false, QString(),
                                 download(QStringLiteral("small"), QStringLiteral("next")));
        const QUuid next = list().at(1).id;
        other.reset();
        release.finish();
        QTRY_COMPARE(entry(copy).error, QStringLiteral("The transfer was cut off."));
        QTRY_VERIFY_WITH_TIMEOUT(entry(next).isDone(), QuillmereTryMs);
    }

    // Stopping a running entry that can't be resumed removes it at once and ends its batch;
    // one added stopped has no task until resumed; resume does nothing to a done entry.
    void dismissals()
    {
        holdBigDownloads();
        int cleared = 0;
        PlannedTransfer::enqueue(queue(), QStringLiteral("drag"), false, QString(),
                                 download(QStringLiteral("big"), QStringLiteral("drag")), {}, {},
                                 [&cleared] { ++cleared; });
        const QUuid drag = list().at(0).id;
        QTRY_VERIFY_WITH_TIMEOUT(reported(drag), QuillmereTryMs);
        queue().stop(drag);
        QCOMPARE(list().count(), 0);
        QCOMPARE(cleared, 1);
        QTRY_VERIFY(queue().slots().going().isEmpty());

        m_sshd.gate().open();
        PlannedTransfer::Options options;
        options.stopped = true;
        options.resume =
            PlannedTransfer::batchOf(download(QStringLiteral("small"), QStringLiteral("later")));
        options.cleared = [&cleared] { ++cleared; };
        QVERIFY(
            !awaitTask(PlannedTransfer::enqueue(queue(), QStringLiteral("later"), false, QString(),
                                                PlannedTransfer::batchOf(SFTPBatch()), options)));
        const QUuid later = list().at(0).id;
        QVERIFY(entry(later).isStopped() && !entry(later).task);
        queue().resume(later);
        QTRY_VERIFY(entry(later).isDone());
        QVERIFY(QFile::exists(m_local.filePath(QStringLiteral("later"))));
        const quint64 generation = entry(later).generation;
        queue().resume(later);
        QCOMPARE(entry(later).generation, generation);

        QVERIFY(
            !awaitTask(PlannedTransfer::enqueue(queue(), QStringLiteral("again"), false, QString(),
                                                PlannedTransfer::batchOf(SFTPBatch()), options)));
        queue().stop(list().at(1).id);
        QCOMPARE(cleared, 2);
        queue().stop(later);
        QCOMPARE(list().count(), 0);
        QCOMPARE(cleared, 2);
    }

    // With the master gone, resumes reconnect first, and two resumes share one reconnection;
    // an entry stopped while the connection comes back is not run.
    void resumeReconnects()
    {
        endMaster();
        PlannedTransfer::Options options;
        for (const QString &name :
             {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            options.resume = PlannedTransfer::batchOf(download(QStringLiteral("small"), name));
            QVERIFY(!awaitTask(PlannedTransfer::enqueue(
                queue(), name, false, QString(),
                PlannedTransfer::batchOf(download(QStringLiteral("small"), name)), options)));
        }
        for (qsizetype row = 0; row < 3; ++row)
            QVERIFY(list().at(row).error);
        QSignalSpy reconnected(&m_server->session(), &ServerSession::connectAttemptEnded);
        const QUuid a = list().at(0).id;
        const QUuid b = list().at(1).id;
        const QUuid c = list().at(2).id;
        queue().resume(a);
        queue().resume(b);
        queue().resume(c);
        // Queued again while the connection comes back: stop dismisses it.
        queue().stop(c);
        QTRY_VERIFY_WITH_TIMEOUT(entry(a).isDone() && entry(b).isDone(), QuillmereTryMs);
        QCOMPARE(reconnected.size(), 1);
        QCOMPARE(list().count(), 2);
        QVERIFY(!QFile::exists(m_local.filePath(QStringLiteral("c"))));
        QCOMPARE(batchesWith(QStringLiteral("get ")).size(), 2);
    }

    // Stop All stops the running resumable entries and dismisses the queued ones; Resume All
    // restarts what can be; Clear Failed clears first, Clear Done never.
    void listControls()
    {
        settings().set(Settings::FilesSimultaneous, qint64(2));
        int cleared = 0;
        const QUuid one = slow(QStringLiteral("one"), &cleared);
        const QUuid two = slow(QStringLiteral("two"), &cleared);
        slow(QStringLiteral("three"), &cleared);
        QTRY_VERIFY_WITH_TIMEOUT((entry(one).state != Transfer::State::Queued) &&
                                     (entry(two).state != Transfer::State::Queued),
                                 QuillmereTryMs);
        queue().stopAll();
        QCOMPARE(list().count(), 2);
        QCOMPARE(cleared, 1);
        QVERIFY(entry(one).isStopped() && entry(two).isStopped());
        QTRY_VERIFY(queue().slots().going().isEmpty());

        m_sshd.gate().open();
        queue().resumeAll();
        QTRY_VERIFY_WITH_TIMEOUT(entry(one).isDone() && entry(two).isDone(), QuillmereTryMs);
        QVERIFY(
            !awaitTask(PlannedTransfer::enqueue(queue(), QStringLiteral("bad"), false, QString(),
                                                PlannedTransfer::Batch(refusing), {})));
        QVERIFY(!awaitTask(PlannedTransfer::enqueue(
            queue(), QStringLiteral("bad too"), false, QString(), PlannedTransfer::Batch(refusing),
            PlannedTransfer::Options{{}, {}, [&cleared] { ++cleared; }, {}, {}, false})));
        queue().clearDone();
        QCOMPARE(list().count(), 2);
        QCOMPARE(cleared, 1);
        queue().clearFailed();
        QCOMPARE(list().count(), 0);
        QCOMPARE(cleared, 2);
    }

    // Closing cancels every transfer and clears the unfinished ones in list order, waits for
    // the clean-ups they started, and then closes the connection; the list stays as it was.
    void close()
    {
        settings().set(Settings::FilesSimultaneous, qint64(1));
        holdBigDownloads();
        QStringList cleared;
        for (const QString &name : {QStringLiteral("one"), QStringLiteral("two")}) {
            PlannedTransfer::Options options;
            options.resume = PlannedTransfer::batchOf(download(QStringLiteral("big"), name));
            options.cleared = [this, &cleared, name] {
                cleared.append(name);
                m_server->session().addCleanup(touch(name + QStringLiteral(".cleaned")));
            };
            PlannedTransfer::enqueue(
                queue(), name, false, QString(),
                PlannedTransfer::batchOf(download(QStringLiteral("big"), name)),
                std::move(options));
        }
        QTRY_VERIFY_WITH_TIMEOUT(reported(list().at(0).id), QuillmereTryMs);
        const QUuid running = list().at(0).id;
        awaitTask(m_server->close());
        QCOMPARE(cleared, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QVERIFY(!m_server->session().isConnected());
        QCOMPARE(names(), (QStringList{QStringLiteral("big"), QStringLiteral("one.cleaned"),
                                       QStringLiteral("small"), QStringLiteral("two.cleaned")}));
        QCOMPARE(list().count(), 2);
        QVERIFY(list().find(running)->isRunning());
        QTRY_VERIFY(queue().slots().going().isEmpty());
        QVERIFY(!list().find(running)->error);
        m_server.reset();
    }

    // The run's share of the speed limit reaches sftp as "-l"; a setting that is text,
    // negative or beyond what sftp takes is no limit, and the transfer still runs.
    void speedLimit_data()
    {
        QTest::addColumn<QVariant>("simultaneous");
        QTest::addColumn<QVariant>("speed");
        QTest::addColumn<QStringList>("option");
        const QVariant two = qint64(2);
        QTest::newRow("alone") << two << QVariant(qint64(100))
                               << QStringList{QStringLiteral("-l"), QStringLiteral("800")};
        QTest::newRow("text simultaneous")
            << QVariant(QStringLiteral("lots")) << QVariant(qint64(100))
            << QStringList{QStringLiteral("-l"), QStringLiteral("800")};
        QTest::newRow("none") << two << QVariant(qint64(0)) << QStringList();
        QTest::newRow("negative") << two << QVariant(qint64(-5)) << QStringList();
        QTest::newRow("text") << two << QVariant(QStringLiteral("fast")) << QStringList();
        QTest::newRow("above sftp's largest") << two << QVariant(qint64(13107201)) << QStringList();
        QTest::newRow("past 2^60") << two << QVariant(qint64(1) << 62) << QStringList();
    }
    void speedLimit()
    {
        QFETCH(QVariant, simultaneous);
        QFETCH(QVariant, speed);
        QFETCH(QStringList, option);
        settings().set(QString::fromLatin1(Settings::FilesSimultaneous.key), simultaneous);
        settings().set(QString::fromLatin1(Settings::FilesSpeedLimit.key), speed);
        QCOMPARE(queue().slots().limit(), qint64(2));
        QVERIFY(awaitTask(
            PlannedTransfer::enqueue(queue(), QStringLiteral("small"), false, QString(),
                                     download(QStringLiteral("small"), QStringLiteral("small")))));
        const QList<QStringList> calls = m_sshd.sftpArguments();
        QCOMPARE(calls.size(), 1);
        const qsizetype at = calls.first().indexOf(QStringLiteral("-l"));
        QCOMPARE(at < 0 ? QStringList() : calls.first().mid(at, 2), option);
    }

    // Only done entries are trimmed, the oldest first, down to 200.
    void trim()
    {
        settings().set(Settings::FilesSimultaneous, qint64(6));
        QVERIFY(
            !awaitTask(PlannedTransfer::enqueue(queue(), QStringLiteral("failed"), false, QString(),
                                                PlannedTransfer::Batch(refusing), {})));
        settings().set(Settings::FilesLogTransfers, false);
        QList<QUuid> done;
        for (int made = 0; made <= TransferQueue::KeptDone; ++made) {
            PlannedTransfer::enqueue(queue(), QString::number(made), true, QString(), SFTPBatch());
            done.append(list().at(list().count() - 1).id);
        }
        QTRY_VERIFY_WITH_TIMEOUT(list().find(done.last()) && list().find(done.last())->isDone(),
                                 60000);
        QTRY_COMPARE_WITH_TIMEOUT(list().count(), qsizetype(TransferQueue::KeptDone + 1), 60000);
        QVERIFY(list().at(0).error);
        QVERIFY(!list().find(done.first()));
        QVERIFY(list().find(done.at(1)));
    }

    // The transfers of a server with fewer sessions to spare than the setting all complete:
    // a run refused a session waits for one to end.
    void fewSessions()
    {
        cleanup();
        SshdFixture narrow;
        narrow.setExtraConfig(QStringLiteral("MaxSessions 3\n"));
        QVERIFY2(narrow.start(), qPrintable(narrow.error()));
        narrow.usePrograms();
        settings().set(Settings::FilesSimultaneous, qint64(4));
        const QString work = narrow.workDir();
        m_server = m_servers.ownServer(narrow, settings(), work);
        startAtWork(*m_server);
        narrow.asTestUser(QStringLiteral("cd ") + Shell::quoted(work) +
                          QStringLiteral(" && head -c 1500000 /dev/urandom > mid"));
        // Held midway, runs take all the server's sessions; the others are refused one and
        // wait until the gate lets the first ones end.
        narrow.gate().close(TransferGate::Way::FromServer);
        for (int made = 0; made < 4; ++made) {
            const QString local = m_local.filePath(QStringLiteral("mid%1").arg(made));
            PlannedTransfer::enqueue(
                queue(), local, false, QString(),
                PlannedTransfer::downloadBatch(work + QStringLiteral("/mid"), local));
        }
        QTRY_VERIFY_WITH_TIMEOUT(queue().slots().waitingCount() > 0 &&
                                     narrow.gate().held() + queue().slots().waitingCount() == 4,
                                 60000);
        narrow.gate().open();
        for (qsizetype row = 0; row < 4; ++row) {
            QTRY_VERIFY2_WITH_TIMEOUT(list().at(row).isDone() || list().at(row).error,
                                      qPrintable(QString::number(row)), 60000);
            QVERIFY2(list().at(row).isDone(), qPrintable(list().at(row).error.value_or(QString())));
        }
        awaitTask(m_server->close());
        m_server.reset();
    }
};

QTEST_GUILESS_MAIN(TestTransferQueue)
#include "tst_transferqueue.moc"
