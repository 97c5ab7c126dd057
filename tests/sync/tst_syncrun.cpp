#include "QueueOf.h"
#include "RemoteChangesFixture.h"
#include "TempSettings.h"
#include "kit/AppLanguage.h"
#include "remote/SFTPConnection.h"
#include "sync/SyncListing.h"
#include "sync/SyncPlan.h"
#include "sync/SyncRun.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"
#include "window/WindowServices.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>

Q_DECLARE_METATYPE(SyncDirection)

// Sync runs against the real sshd: both directions end with the two trees the same, byte for
// byte, with nothing of the run's own left; what can't be done stops the run or is left out,
// and a server that dies mid-run loses nothing and is made good by Retry All.
class TestSyncRun : public QObject, protected RemoteChangesFixture {
    Q_OBJECT
public:
    // Its browsers transfer through their queues and sync through their listings.
    TestSyncRun()
        : RemoteChangesFixture(BrowserServices()
                                   .withTransfers(WindowServices::transfers())
                                   .withSync(&WindowServices::sync))
    {
    }

private:
    QTemporaryDir m_data;
    std::unique_ptr<QTemporaryDir> m_top;
    // The local folder synced, inside m_top.
    QString m_local;
    quint16 m_port = 0;
    std::unique_ptr<FileBrowser> m_browser;
    // Server writes collected for one script.
    QString m_script;
    QSet<QString> m_folders;

    static constexpr qint64 OldSeconds = 1577836800; // 2020-01-01

    Defaults &settings() { return m_settings->defaults(); }

    static QByteArray sha(const QByteArray &bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString trash(const QString &name = {}) const
    {
        return m_data.filePath(QStringLiteral("Trash/files/") + name);
    }

    // A file on this computer, or (collected until flushed) on the server; old ones dated 2020.
    void writeLocal(const QString &path, const QByteArray &bytes, bool old = false)
    {
        const QString full = m_local + QLatin1Char('/') + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        QVERIFY(file.flush());
        if (old)
            QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(OldSeconds),
                                     QFileDevice::FileModificationTime));
    }
    void writeServer(const QString &path, const QByteArray &bytes, bool old = false)
    {
        const QString quoted = Shell::quoted(path);
        m_folders.insert(Shell::quoted(QFileInfo(path).path()));
        m_script += QStringLiteral("printf %s %2 > %1 && ")
                        .arg(quoted, Shell::quoted(QString::fromUtf8(bytes)));
        if (old)
            m_script += QStringLiteral("touch -d @%1 %2 && ").arg(OldSeconds).arg(quoted);
    }
    void flushServer(const QString &more = QStringLiteral("true"))
    {
        const QStringList folders(m_folders.cbegin(), m_folders.cend());
        remote(QStringLiteral("mkdir -p . ") + folders.join(QLatin1Char(' ')) +
               QStringLiteral(" && ") + m_script + more);
        m_script.clear();
        m_folders.clear();
    }

    // A tree as "path/" for each folder and "path=sha" for each file, sorted, hidden ones too.
    QStringList localTree() const
    {
        QStringList tree;
        QDirIterator it(m_local, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(m_local.size() + 1);
            tree.append(it.fileInfo().isDir() ? relative + QLatin1Char('/')
                                              : relative + QLatin1Char('=') +
                                                    QString::fromLatin1(sha(bytesOf(path))));
        }
        tree.sort();
        return tree;
    }
    QStringList serverTree() const
    {
        const QByteArray out = remote(QStringLiteral(
            "find . -mindepth 1 -type d -printf '%P/\\n'; find . -type f -exec sha256sum {} +"));
        QStringList tree;
        for (const QString &line :
             QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // sha256sum's "hash  ./path".
            const qsizetype gap = line.indexOf(QStringLiteral("  ./"));
            tree.append(gap == 64 ? line.mid(68) + QLatin1Char('=') + line.left(64) : line);
        }
        tree.sort();
        return tree;
    }

    void connect()
    {
        m_browser = browser(m_sshd);
        startAtWork(*m_browser, m_work);
    }
    const TransferList &list() const { return queueOf(*m_browser).transfers(); }
    QStringList entryNames() const
    {
        QStringList names;
        for (qsizetype row = 0; row < list().count(); ++row)
            names.append(list().at(row).name);
        return names;
    }

    static QString tooLongPath() { return QStringLiteral("x/").repeated(1100) + QLatin1Char('y'); }

    SyncPlan planned(SyncDirection direction, bool deleting)
    {
        const SyncTree local = SyncPlan::scanLocalNow(m_local, {});
        const SyncTree server = awaitTask(m_browser->services().sync(*m_browser)->entries(m_work));
        return SyncPlan::make(local, server, direction, deleting, {});
    }
    void run(const SyncPlan &plan)
    {
        awaitTask(qobject_cast<SyncListing *>(m_browser->services().sync(*m_browser))
                      ->runner()
                      .carriedOut(plan, m_local, m_work),
                  120000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        {
            TempSettings language;
            AppLanguage::install(language.defaults());
        }
        startServer();
        m_port = m_sshd.port();
    }
    void init()
    {
        if (!m_sshd.port())
            QVERIFY2(m_sshd.startAgain(m_port), qPrintable(m_sshd.error()));
        resetWork();
        m_sshd.clearBatches();
        m_top = std::make_unique<QTemporaryDir>();
        m_local = m_top->filePath(QStringLiteral("local"));
        QVERIFY(QDir().mkpath(m_local));
        QDir(m_data.filePath(QStringLiteral("Trash"))).removeRecursively();
        QFile::remove(m_data.filePath(QStringLiteral("Trash")));
    }
    void cleanup()
    {
        if (m_browser)
            awaitTask(m_browser->close());
        m_browser.reset();
        m_settings.reset();
    }

    // One sync each way: 201 copies in two entries, folders made, an old file replaced, a
    // folder deleted; afterwards the trees are the same and a new plan has nothing to do.
    void oneWay_data()
    {
        QTest::addColumn<SyncDirection>("direction");
        QTest::newRow("to the server") << SyncDirection::ToServer;
        QTest::newRow("to this computer") << SyncDirection::ToLocal;
    }
    void oneWay()
    {
        QFETCH(SyncDirection, direction);
        const bool up = direction == SyncDirection::ToServer;
        const auto source = [&](const QString &path, const QByteArray &bytes) {
            up ? writeLocal(path, bytes) : writeServer(path, bytes);
        };
        const auto target = [&](const QString &path, const QByteArray &bytes) {
            up ? writeServer(path, bytes, true) : writeLocal(path, bytes, true);
        };
        source(QStringLiteral("a.txt"), "new content");
        target(QStringLiteral("a.txt"), "old");
        source(QStringLiteral("dir/sub/new.txt"), "fresh");
        for (int i = 1; i < 200; ++i)
            source(QStringLiteral("many/f%1").arg(i, 3, 10, QLatin1Char('0')),
                   QByteArray::number(i));
        for (const char *path : {"old/x.txt", "old/.DS_Store", "old/sub/y.txt", "old/sub/deep/z"})
            target(QString::fromLatin1(path), "gone");
        // The replaced server file's mode is kept; a new file takes the local one.
        flushServer(up ? QStringLiteral("chmod 600 a.txt") : QStringLiteral("true"));
        if (up)
            QVERIFY(QFile::setPermissions(m_local + QStringLiteral("/dir/sub/new.txt"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        settings().set(Settings::FilesKeepDates, false);
        connect();
        const SyncPlan plan = planned(direction, true);
        QCOMPARE((up ? plan.upload : plan.download).size(), 201);

        run(plan);
        // The old files go to the trash off the main thread, after their entries are done.
        QTRY_VERIFY(!localTree().join(QLatin1Char(' ')).contains(QStringLiteral(".quillmere-")));
        QCOMPARE(m_browser->problem(), std::optional<QString>());
        QCOMPARE(entryNames(), (QStringList{"200 files", "f199"}));
        for (qsizetype row = 0; row < list().count(); ++row)
            QVERIFY2(list().at(row).isDone(), qPrintable(list().at(row).error.value_or("")));
        QCOMPARE(localTree(), serverTree());
        QVERIFY(!localTree().join(QLatin1Char(' ')).contains(QStringLiteral(".quillmere-")));
        // Dates travel with every copy, whatever "filesKeepDates" says.
        for (const QStringList &batch : transferBatches()) {
            for (const QString &line : batch) {
                if (line.startsWith(QStringLiteral("put ")) ||
                    line.startsWith(QStringLiteral("get ")))
                    QVERIFY2(line.mid(4).startsWith(QStringLiteral("-p ")), qPrintable(line));
            }
        }
        // The batch of 200 files went in several sessions at once.
        QVERIFY(transferBatches().size() > entryNames().size());
        const QString date = QString::fromLatin1(remote(QStringLiteral("stat -c %Y a.txt")));
        QCOMPARE(date.trimmed().toLongLong(),
                 QFileInfo(m_local + QStringLiteral("/a.txt")).lastModified().toSecsSinceEpoch());

        if (up) {
            QCOMPARE(modeOf(QStringLiteral("a.txt")), QStringLiteral("600"));
            QCOMPARE(modeOf(QStringLiteral("dir/sub/new.txt")), QStringLiteral("640"));
            QCOMPARE(QString::fromLatin1(remote(QStringLiteral("stat -c %u:%g a.txt")).trimmed()),
                     m_uid + QLatin1Char(':') + m_gid);
            // The temporary takes the old file's owner, group and mode before it moves in.
            const QStringList replaced = batchesWith(QStringLiteral("chmod 600 ")).value(0);
            const QString temp = replaced.filter(QStringLiteral("chmod 600 ")).value(0).mid(10);
            QVERIFY(temp.contains(QStringLiteral("/.a.txt.quillmere-")));
            QVERIFY(replaced.contains(QStringLiteral("-chown ") + m_uid + QLatin1Char(' ') + temp));
            QVERIFY(replaced.contains(QStringLiteral("-chgrp ") + m_gid + QLatin1Char(' ') + temp));
            // Files before folders, deeper ones first, in one batch that stops at a failure.
            QStringList removal = batchesWith(QStringLiteral("rmdir ")).value(0);
            QCOMPARE(removal.size(), 7);
            QCOMPARE(removal.first(), QStringLiteral("rm ") + q(QStringLiteral("old/sub/deep/z")));
            QCOMPARE(removal.mid(4),
                     (QStringList{
                         QStringLiteral("rmdir ") + q(QStringLiteral("old/sub/deep")),
                         QStringLiteral("rmdir ") + q(QStringLiteral("old/sub")),
                         QStringLiteral("rmdir ") + q(QStringLiteral("old")),
                     }));
        } else {
            // The old local file and the deleted folder are in the trash.
            QCOMPARE(bytesOf(trash(QStringLiteral("a.txt"))), QByteArray("old"));
            QCOMPARE(bytesOf(trash(QStringLiteral("old/sub/deep/z"))), QByteArray("gone"));
        }
        for (SyncDirection again :
             {SyncDirection::ToServer, SyncDirection::ToLocal, SyncDirection::Both})
            QVERIFY(planned(again, true).isEmpty());
    }

    // A sync to this computer replaces and deletes local files whose names take all the 255
    // bytes a name may have: the old ones go to the trash, and the run ends.
    void longNames()
    {
        const QString replaced(255, QLatin1Char('*'));
        const QString deleted(255, QLatin1Char('y'));
        writeServer(replaced, "new");
        flushServer();
        writeLocal(replaced, "old", true);
        writeLocal(deleted, "gone");
        connect();
        const SyncPlan plan = planned(SyncDirection::ToLocal, true);
        QCOMPARE(plan.download, QStringList{replaced});
        QCOMPARE(plan.deleteLocally, QStringList{deleted});

        run(plan);
        QTRY_COMPARE(localTree(),
                     (QStringList{replaced + QLatin1Char('=') + QString::fromLatin1(sha("new"))}));
        QCOMPARE(m_browser->problem(), std::optional<QString>());
        QStringList trashed;
        for (const QString &name : QDir(trash()).entryList(QDir::Files))
            trashed.append(QString::fromLatin1(bytesOf(trash(name))));
        trashed.sort();
        QCOMPARE(trashed, (QStringList{"gone", "old"}));
    }

    // A download over a local file whose old copy the trash refuses stays staged and its
    // entry fails; Retry moves it in without fetching it again.
    void trashRefuses()
    {
        writeServer(QStringLiteral("f.txt"), "new");
        flushServer();
        writeLocal(QStringLiteral("f.txt"), "old", true);
        QFile refusing(m_data.filePath(QStringLiteral("Trash")));
        QVERIFY(refusing.open(QIODevice::WriteOnly));
        refusing.close();
        connect();
        const SyncPlan plan = planned(SyncDirection::ToLocal, false);
        run(plan);
        QCOMPARE(list().count(), 1);
        const Transfer &entry = list().at(0);
        const QString refused =
            QStringLiteral("“f.txt” can't be moved to the trash: the trash folder %1 can't be "
                           "made (Not a directory)")
                .arg(m_data.filePath(QStringLiteral("Trash")));
        QTRY_COMPARE(entry.error, std::optional<QString>(refused));
        QCOMPARE(m_browser->problem(), std::optional<QString>(refused));
        QCOMPARE(bytesOf(m_local + QStringLiteral("/f.txt")), QByteArray("old"));
        const QStringList staged = localTree();
        QCOMPARE(staged.size(), 3);
        QVERIFY2(staged.at(0).startsWith(QStringLiteral(".quillmere-")), qPrintable(staged.at(0)));
        QCOMPARE(staged.at(1),
                 staged.at(0) + QStringLiteral("0=") + QString::fromLatin1(sha("new")));

        QVERIFY(QFile::remove(m_data.filePath(QStringLiteral("Trash"))));
        const qsizetype gets = getLines().size();
        queueOf(*m_browser).resume(entry.id);
        QTRY_VERIFY_WITH_TIMEOUT(list().at(0).isDone(), QuillmereTryMs);
        QCOMPARE(getLines().size(), gets);
        QTRY_COMPARE(localTree(),
                     (QStringList{QStringLiteral("f.txt=") + QString::fromLatin1(sha("new"))}));
        QCOMPARE(bytesOf(trash(QStringLiteral("f.txt"))), QByteArray("old"));
    }

    // A new file never goes over an item that took its name after planning: that item stays,
    // the run says so, and the upload's temporary is removed.
    void appearedMeanwhile()
    {
        writeLocal(QStringLiteral("n.txt"), "ours");
        connect();
        const SyncPlan plan = planned(SyncDirection::ToServer, false);
        QCOMPARE(plan.upload, QStringList{"n.txt"});
        flushServer(QStringLiteral("printf theirs > n.txt"));
        run(plan);
        // Said once the entry's follow-up has looked.
        const std::optional<QString> kept(QStringLiteral(
            "“n.txt” appeared on the server during the sync and was kept as it is."));
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->problem(), kept, QuillmereTryMs);
        QVERIFY(list().at(0).isDone());
        QTRY_COMPARE(names(), QStringList{"n.txt"});
        QCOMPARE(contentOf(QStringLiteral("n.txt")), QStringLiteral("theirs"));
    }

    // What can't be done stops the run, or leaves only the path out: nothing outside the
    // plan changes, and no staging folder stays.
    void leftOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("tree");
        QTest::newRow("a local file where a folder goes")
            << "taken"
            << "Can't make the folder “d”: " << QStringList()
            << QStringList{QStringLiteral("d=") + QString::fromLatin1(sha("taken"))};
        // The staging folder is made, and removed again at once.
        QTest::newRow("every download refused")
            << "refused"
            << "1 item: Quillmere can't save “a<U+000A>b” under that name here. 1 item: Quillmere "
               "can't handle a path this long."
            << QStringList() << QStringList();
        QTest::newRow("paths that leave the folder")
            << "outside"
            << "2 items: Quillmere left out “../victim”: that path leads outside the folder."
            << QStringList{"ok.txt"}
            << QStringList{QStringLiteral("ok.txt=") + QString::fromLatin1(sha("ok"))};
        QTest::newRow("a line too long for sftp")
            << "long" << SFTPConnection::tooLong() << QStringList{"ok.txt"}
            << QStringList{QStringLiteral("ok.txt=") + QString::fromLatin1(sha("ok"))};
    }
    void leftOut()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, tree);
        writeServer(QStringLiteral("ok.txt"), "ok");
        writeServer(QStringLiteral("d/x.txt"), "x");
        flushServer(QStringLiteral("printf v > ../victim"));
        const QString localVictim = m_top->filePath(QStringLiteral("victim"));
        QFile victim(localVictim);
        QVERIFY(victim.open(QIODevice::WriteOnly) && victim.write("v") == 1);
        victim.close();
        connect();
        SyncPlan plan;
        if (kind == QLatin1String("taken")) {
            plan = planned(SyncDirection::ToLocal, false);
            QCOMPARE(plan.localFolders, QStringList{"d"});
            writeLocal(QStringLiteral("d"), "taken");
        } else if (kind == QLatin1String("refused")) {
            plan.download = QStringList{QStringLiteral("a\nb"), tooLongPath()};
        } else if (kind == QLatin1String("outside")) {
            plan.download = QStringList{QStringLiteral("../victim"), QStringLiteral("ok.txt")};
            plan.serverRemovals = {{QStringLiteral("a/../../victim"), false}};
            plan.serverFolders = QStringList{QStringLiteral("/tmp/made")};
            plan.deleteLocally = QStringList{QStringLiteral("../victim")};
        } else {
            plan.download = QStringList{tooLongPath(), QStringLiteral("ok.txt")};
        }
        run(plan);
        QVERIFY2(m_browser->problem().value_or(QString()).startsWith(problem),
                 qPrintable(m_browser->problem().value_or(QStringLiteral("none"))));
        QCOMPARE(entryNames(), entries);
        QCOMPARE(localTree(), tree);
        QVERIFY(QFile::exists(localVictim));
        QCOMPARE(remote(QStringLiteral("cat ../victim")), QByteArray("v"));
        QCOMPARE(remote(QStringLiteral("ls -d /tmp/made 2>/dev/null; true")), QByteArray());
        QCOMPARE(names(QStringLiteral("d")), QStringList{"x.txt"});
    }

    // Every item left out is told: the problem line names each reason with the items it left
    // out, whether the plan's checks or the batch lines refused them, and counts what is past a
    // few reasons; the rest of the plan is done.
    void everyRefusal_data()
    {
        QTest::addColumn<QStringList>("download");
        QTest::addColumn<QStringList>("upload");
        QTest::addColumn<QString>("problem");
        const auto saved = [](const char *name) {
            return QStringLiteral("1 item: Quillmere can't save “%1” under that name here.")
                .arg(QLatin1String(name));
        };
        const QString lineBreaks =
            QStringLiteral("%1: Quillmere can't sync names with a line break.");
        const QString tooLong = QStringLiteral("1 item: Quillmere can't handle a path this long.");
        QTest::newRow("two refused names") << QStringList{"a\nb", "ok.txt", "c\nd"} << QStringList()
                                           << saved("a<U+000A>b") + ' ' + saved("c<U+000A>d");
        QTest::newRow("refused by the checks and by the batch lines")
            << QStringList{"a\nb", "ok.txt"} << QStringList{"e\nf", tooLongPath(), "g\nh"}
            << lineBreaks.arg("2 items") + ' ' + saved("a<U+000A>b") + ' ' + tooLong;
        QTest::newRow("past three reasons, the rest counted")
            << QStringList{"a\nb", "c\nd", "e\nf", "g\nh", "ok.txt"} << QStringList()
            << saved("a<U+000A>b") + ' ' + saved("c<U+000A>d") + ' ' + saved("e<U+000A>f") +
                   " Quillmere left out 1 more item.";
    }
    void everyRefusal()
    {
        QFETCH(QStringList, download);
        QFETCH(QStringList, upload);
        QFETCH(QString, problem);
        writeServer(QStringLiteral("ok.txt"), "ok");
        flushServer();
        connect();
        SyncPlan plan;
        plan.download = download;
        plan.upload = upload;
        run(plan);
        QCOMPARE(m_browser->problem(), std::optional<QString>(problem));
        QCOMPARE(entryNames(), QStringList{"ok.txt"});
        QCOMPARE(localTree(),
                 QStringList{QStringLiteral("ok.txt=") + QString::fromLatin1(sha("ok"))});
    }

    // A run says by signal that it began, what it refused or what failed on the server, and
    // that its entries ended; the browser shows the message and keeps it when it lists its
    // folder again at the end.
    void reportedBySignal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stops");
        QTest::newRow("a refused name, the rest done")
            << "refused"
            << "Quillmere can't save “a<U+000A>b” under that name here." << false;
        QTest::newRow("a folder that can't be made") << "folder"
                                                     << "Can't make the folder “d”: " << true;
        QTest::newRow("a removal the server fails") << "removal"
                                                    << "remote delete " << false;
    }
    void reportedBySignal()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(bool, stops);
        writeLocal(QStringLiteral("up.txt"), "up");
        writeLocal(QStringLiteral("d"), "taken");
        connect();
        SyncPlan plan;
        plan.upload = QStringList{QStringLiteral("up.txt")};
        if (kind == QLatin1String("refused"))
            plan.download = QStringList{QStringLiteral("a\nb")};
        else if (kind == QLatin1String("folder"))
            plan.localFolders = QStringList{QStringLiteral("d")};
        else
            plan.serverRemovals = {{QStringLiteral("missing"), false}};
        const bool failure = kind == QLatin1String("removal");
        FileSync &sync = *m_browser->services().sync(*m_browser);
        QSignalSpy started(&sync, &FileSync::runStarted);
        QSignalSpy told(&sync, failure ? &FileSync::failed : &FileSync::problem);
        QSignalSpy other(&sync, failure ? &FileSync::problem : &FileSync::failed);
        QSignalSpy ended(&sync, &FileSync::runEnded);
        run(plan);
        QCOMPARE(started.count(), 1);
        QCOMPARE(told.count(), 1);
        QCOMPARE(other.count(), 0);
        const QString said = told.at(0).at(0).toString();
        QVERIFY2(said.startsWith(message), qPrintable(said));
        QCOMPARE(ended.count(), stops ? 0 : 1);
        if (!stops)
            QTRY_COMPARE_WITH_TIMEOUT(m_browser->items({QStringLiteral("up.txt")}).size(), 1,
                                      QuillmereTryMs);
        QCOMPARE(m_browser->problem(), std::optional<QString>(said));
    }

    // A stopped download batch goes on from its partial file only while the server's file is
    // as it was; otherwise the part is dropped and the file fetched whole.
    void downloadRestart_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("restart");
        QTest::newRow("unchanged") << false << "get -a -p ";
        QTest::newRow("changed meanwhile") << true << "get -p ";
    }
    void downloadRestart()
    {
        QFETCH(bool, changed);
        QFETCH(QString, restart);
        flushServer(QStringLiteral("head -c 2000000 /dev/urandom > big"));
        connect();
        // The download holds midway until stopped.
        m_sshd.gate().close(TransferGate::Way::FromServer);
        qobject_cast<SyncListing *>(m_browser->services().sync(*m_browser))
            ->runner()
            .start(planned(SyncDirection::ToLocal, false), m_local, m_work);
        QTRY_COMPARE(list().count(), 1);
        const QUuid id = list().at(0).id;
        QTRY_VERIFY_WITH_TIMEOUT(list().find(id)->progress.fraction > 0.01, QuillmereTryMs);
        TransferQueue &queue = queueOf(*m_browser);
        queue.stop(id);
        QVERIFY(list().find(id)->isStopped());
        if (changed)
            flushServer(QStringLiteral("printf more >> big"));
        m_sshd.gate().open();
        queue.resume(id);
        QTRY_VERIFY_WITH_TIMEOUT(list().find(id)->isDone(), QuillmereTryMs);
        QCOMPARE(getLines().constLast().left(restart.size()), restart);
        // The staging folder goes right after the row says done.
        QTRY_COMPARE(localTree(), serverTree());
    }

    // The server dies mid-run, with the transfers held midway by the gate: nothing is lost or
    // half-written under a real name, and once it is back, Retry All makes both trees the same.
    void serverKilled()
    {
        const auto random = [this](const QString &path) {
            QFile source(QStringLiteral("/dev/urandom"));
            QVERIFY(source.open(QIODevice::ReadOnly));
            writeLocal(path, source.read(1500000));
        };
        random(QStringLiteral("up-old"));
        random(QStringLiteral("up-new"));
        writeLocal(QStringLiteral("down-over"), "old down", true);
        writeLocal(QStringLiteral("keep"), "keep");
        writeServer(QStringLiteral("up-old"), "old up", true);
        writeServer(QStringLiteral("gone"), "gone");
        writeServer(QStringLiteral("keep"), "keep");
        flushServer(QStringLiteral("head -c 1500000 /dev/urandom > down-over && "
                                   "head -c 1500000 /dev/urandom > down-new"));
        QSet<QString> known;
        for (const QString &item : serverTree() + localTree())
            known.insert(item.section(QLatin1Char('='), 1));
        connect();
        m_sshd.gate().close(TransferGate::Way::Each);
        const SyncTree server = awaitTask(m_browser->services().sync(*m_browser)->entries(m_work));
        SyncPlan plan;
        plan.upload = QStringList{"up-old", "up-new"};
        plan.replacing.insert(QStringLiteral("up-old"), server.value(QStringLiteral("up-old")));
        plan.download = QStringList{"down-over", "down-new"};
        for (const QString &path : std::as_const(plan.download))
            plan.sizes.insert(path, server.value(path).size);
        plan.serverRemovals = {{QStringLiteral("gone"), false}};
        qobject_cast<SyncListing *>(m_browser->services().sync(*m_browser))
            ->runner()
            .start(plan, m_local, m_work);

        QTRY_COMPARE(list().count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(list().at(0).progress != SFTP::Progress() &&
                                     list().at(1).progress != SFTP::Progress(),
                                 QuillmereTryMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_sshd.gate().held(), 2, QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(!names().contains(QStringLiteral("gone")), QuillmereTryMs);
        m_sshd.killWithConnections();
        QTRY_VERIFY_WITH_TIMEOUT(list().at(0).error && list().at(1).error, QuillmereTryMs);
        QVERIFY2(m_sshd.startAgain(m_port), qPrintable(m_sshd.error()));
        // Every file holds an old or a new content, but under a hidden name of our own.
        for (const QString &item : serverTree() + localTree()) {
            if (item.endsWith(QLatin1Char('/')))
                continue;
            const QString path = item.section(QLatin1Char('='), 0, 0);
            if (path.startsWith(QLatin1Char('.')) || path.contains(QStringLiteral("/.")))
                QVERIFY2(path.contains(QStringLiteral(".quillmere-")), qPrintable(item));
            else
                QVERIFY2(known.contains(item.section(QLatin1Char('='), 1)), qPrintable(item));
        }

        // The partial file's server copy changes: it is fetched whole.
        flushServer(QStringLiteral("printf changed >> down-over"));
        m_sshd.gate().open();
        queueOf(*m_browser).resumeAll();
        QTRY_VERIFY_WITH_TIMEOUT(list().at(0).isDone() && list().at(1).isDone(), 60000);
        // A download's row says done once its file is in place; its hidden staging folder
        // goes right after.
        QTRY_COMPARE(localTree(), serverTree());
        QVERIFY(!serverTree().join(QLatin1Char(' ')).contains(QStringLiteral(".quillmere-")));
        QVERIFY(!localTree().join(QLatin1Char(' ')).contains(QStringLiteral(".quillmere-")));
        const QStringList fetched = getLines().filter(q(QStringLiteral("down-over")));
        QVERIFY(fetched.size() >= 2);
        for (const QString &line : fetched)
            QVERIFY2(line.startsWith(QStringLiteral("get -p ")), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestSyncRun)
#include "tst_syncrun.moc"
