#include "LocalFileBytes.h"
#include "QueueOf.h"
#include "RemoteChangesFixture.h"
#include "TestShards.h"
#include "files/LocalName.h"
#include "remote/LocalPaths.h"
#include "remote/ServerSession.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/SavedTransfers.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "window/WindowServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using LocalFileBytes::content;
using LocalFileBytes::writeMakingFolders;

const QString Tag = QStringLiteral("A1B2C3");
const QString Staging = QStringLiteral(".quillmere-0A1B2C3D");

} // namespace

// A browser that connects takes up the transfers its server had unfinished at the last quit:
// each is listed again, stopped, and goes on from what it left only while its source is the
// same; a record that can't be placed yet waits in the store. Real sshd, real files.
class TestQueueRestore : public QObject, protected RemoteChangesFixture {
    Q_OBJECT
public:
    // Its browsers' uploads and downloads go through their transfer queues.
    TestQueueRestore()
        : RemoteChangesFixture(BrowserServices().withTransfers(WindowServices::transfers()))
    {
    }

private:
    std::unique_ptr<QTemporaryDir> m_local;
    std::unique_ptr<SavedTransfers> m_keeper;
    std::unique_ptr<FileBrowser> m_browser;
    Host m_host;

    Defaults &settings() { return m_settings->defaults(); }
    TransferQueue &queue() { return queueOf(*m_browser); }
    const TransferList &list() { return queue().transfers(); }
    QString local(const QString &name) const { return m_local->filePath(name); }

    // Stores the records as the last quit left them, then connects a browser of their server.
    void connectWith(const QList<QueuedTransfer> &records)
    {
        QueuedTransfer::save(records, settings());
        m_keeper = std::make_unique<SavedTransfers>(settings(), 0);
        m_browser = m_sockets.browser(m_host, settings());
        startAtWork(*m_browser, m_work);
    }

    // Resumes every restored entry and waits until all are done.
    void resumeAll()
    {
        queue().resumeAll();
        const auto ended = [this] {
            for (qsizetype row = 0; row < list().count(); ++row) {
                if (!list().at(row).isDone() && !list().at(row).error)
                    return false;
            }
            return list().count() > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(), QuillmereTryMs);
        for (qsizetype row = 0; row < list().count(); ++row)
            QVERIFY2(list().at(row).isDone(),
                     qPrintable(list().at(row).error.value_or(QStringLiteral("(no error)"))));
    }

    QueuedTransfer upload(const QString &localPath) const
    {
        QueuedTransfer record;
        record.host = m_host.id;
        record.upload = true;
        record.local = localPath;
        record.remote = m_work;
        return record;
    }

    QueuedTransfer download(const QString &name) const
    {
        QueuedTransfer record;
        record.host = m_host.id;
        record.local = m_local->path();
        record.remote = m_work + QLatin1Char('/') + name;
        return record;
    }

    // The server's stamp of a file, as a browser reads it.
    QueuedTransfer::Stamp serverStamp(const QString &name)
    {
        auto probe = m_sockets.browser(m_host, settings());
        const QString root = QStringLiteral("/");
        awaitTask(probe->start([root]() -> std::optional<QString> { return root; }));
        const std::optional<RemoteFile> row =
            awaitTask(probe->session().rowAt(m_work + QLatin1Char('/') + name));
        awaitTask(probe->close());
        if (!row)
            return {};
        return {row->size, row->modified};
    }

    // Waits until the restore has listed count entries, all stopped.
    bool listedStopped(qsizetype count)
    {
        const bool listed =
            QTest::qWaitFor([&] { return list().count() >= count; }, QuillmereTryMs);
        if (!listed || list().count() != count)
            return false;
        for (qsizetype row = 0; row < count; ++row) {
            if (!list().at(row).isStopped())
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        startServer();
        m_host = m_sshd.server(QStringLiteral("Fixture"));
    }

    void init()
    {
        resetWork();
        m_local = std::make_unique<QTemporaryDir>();
        QVERIFY(m_local->isValid());
    }

    void cleanup()
    {
        closeBrowser(m_browser);
        m_keeper.reset();
        m_local.reset();
    }

    // An upload that was replacing a server file keeps its temporary file, and goes on from
    // it, only while the local file is unchanged and the target is still a regular file;
    // otherwise the temporary file goes first and the upload starts over. An upload of a new
    // file keeps its temporary while the local file is unchanged, and its temporary moves in
    // only where the name is still free: an item that took the name meanwhile stays, the entry
    // fails, and clearing it removes the temporary. A record of an earlier release knows no
    // new files: it restores as it did. A new folder goes on into its hidden folder, with what
    // reached it, and takes its name only where that is still free; clearing removes the
    // hidden folder with everything in it. A folder's record saved before its first run chose
    // its way names the hidden folder that run may have begun: it goes, whatever has the
    // folder's name, and the upload starts over under a new one.
    void uploadWithTemporary_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("kept");
        QTest::newRow("unchanged over a file") << false << false << false << "file" << true;
        QTest::newRow("changed over a file") << false << false << true << "file" << false;
        QTest::newRow("target gone") << false << false << false << "missing" << false;
        QTest::newRow("target now a folder") << false << false << false << "folder" << false;
        QTest::newRow("a new file, unchanged") << false << true << false << "missing" << true;
        QTest::newRow("a new file, changed") << false << true << true << "missing" << false;
        QTest::newRow("a new file whose name was taken")
            << false << true << false << "file" << true;
        QTest::newRow("a new folder") << true << true << false << "missing" << true;
        QTest::newRow("a new folder whose name was taken")
            << true << true << false << "folder" << true;
        QTest::newRow("a folder saved before its first run")
            << true << false << false << "missing" << false;
        QTest::newRow("a folder saved before its first run, its name a file's")
            << true << false << false << "file" << false;
    }
    void uploadWithTemporary()
    {
        QFETCH(bool, folder);
        QFETCH(bool, fresh);
        QFETCH(bool, changed);
        QFETCH(QString, target);
        QFETCH(bool, kept);
        const QByteArray data = "0123456789";
        // A folder holds the file, and its hidden folder part of it.
        const QString item = folder ? QStringLiteral("site") : QStringLiteral("a.txt");
        const QString file = folder ? QStringLiteral("site/a.txt") : item;
        QVERIFY(writeMakingFolders(local(file), data));
        if (folder)
            QVERIFY(writeMakingFolders(local(QStringLiteral("site/sub/b.txt")), "b"));
        const QString temp = QLatin1Char('.') + item + QStringLiteral(".quillmere-") + Tag;
        if (folder)
            remote(QStringLiteral("mkdir %1 && printf 01234 > %1/a.txt").arg(temp));
        else
            remote(QStringLiteral("printf 01234 > ") + temp);
        if (target == QLatin1String("file"))
            remote(QStringLiteral("printf old > ") + item);
        else if (target == QLatin1String("folder"))
            remote(QStringLiteral("mkdir ") + item);
        QueuedTransfer record = upload(local(item));
        record.temp = m_work + QLatin1Char('/') + temp;
        record.started = !folder || fresh;
        record.source = QueuedTransfer::Stamp::of(record.local);
        record.fresh = fresh;
        // A folder upload's survey found nothing where its files go.
        if (folder)
            record.before.emplace();
        if (changed)
            record.source->size += 1;

        connectWith({record});
        QVERIFY(listedStopped(1));
        QCOMPARE(names().contains(temp), kept);
        if (!fresh && target == QLatin1String("folder"))
            return;
        m_sshd.clearBatches();
        if ((fresh || folder) && target != QLatin1String("missing")) {
            queue().resumeAll();
            QTRY_VERIFY_WITH_TIMEOUT(list().at(0).error, QuillmereTryMs);
            if (target == QLatin1String("folder"))
                QCOMPARE(names(item), QStringList());
            else
                QCOMPARE(contentOf(item), QStringLiteral("old"));
            QCOMPARE(names().filter(QStringLiteral(".quillmere-")).size(), 1);
            queue().clearFailed();
            QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList{item}, QuillmereTryMs);
            return;
        }
        resumeAll();
        QCOMPARE(contentOf(file), QString::fromLatin1(data));
        QVERIFY(names().filter(QStringLiteral(".quillmere-")).isEmpty());
        if (folder) {
            QCOMPARE(names(), QStringList{item});
            QCOMPARE(names(item), (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub")}));
            QCOMPARE(contentOf(QStringLiteral("site/sub/b.txt")), QStringLiteral("b"));
            // Into the hidden folder (a new one after a record saved before its first run),
            // which then takes the folder's name.
            const QList<QStringList> batches = transferBatches();
            QCOMPARE(batches.size(), 1);
            const QStringList &batch = batches.first();
            const QString hidden = m_work + QLatin1Char('/') + temp;
            const bool into =
                fresh
                    ? batch.contains(QStringLiteral("mkdir \"%1/sub\"").arg(hidden)) &&
                          batch.last() ==
                              QStringLiteral("rename -l \"%1\" \"%2/site\"").arg(hidden, m_work)
                    : batch.value(1).startsWith(QStringLiteral("put ")) &&
                          batch.value(1).contains(QStringLiteral("-r \"%1\" \"%2/.site.quillmere-")
                                                      .arg(local(item), m_work)) &&
                          !batch.join(QLatin1Char('\n')).contains(hidden);
            QVERIFY2(into, qPrintable(batch.join(QLatin1Char('\n'))));
        }
        // Back in the list, the record is the list's to keep; done, it is kept no more.
        QTRY_COMPARE(QueuedTransfer::load(settings()), QList<QueuedTransfer>());
    }

    // Each kind of upload and the download, back in the list as it was saved, keep the record
    // they were made from until they run again.
    void savedAgain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("download") << "download";
        QTest::newRow("replace") << "replace";
        QTest::newRow("new file") << "new file";
        QTest::newRow("new folder") << "new folder";
        QTest::newRow("merge") << "merge";
    }
    void savedAgain()
    {
        QFETCH(QString, kind);
        QueuedTransfer record;
        if (kind == QLatin1String("download")) {
            remote(QStringLiteral("printf abcdefghij > big"));
            QVERIFY(writeMakingFolders(local(Staging + QStringLiteral("/big")), "abcde"));
            record = download(QStringLiteral("big"));
            record.temp = local(Staging);
            record.source = serverStamp(QStringLiteral("big"));
        } else if (kind == QLatin1String("merge")) {
            QVERIFY(writeMakingFolders(local(QStringLiteral("site/index.html")), "<p>"));
            remote(QStringLiteral("mkdir site"));
            record = upload(local(QStringLiteral("site")));
            record.choice = QStringLiteral("skip");
        } else {
            const bool folder = kind == QLatin1String("new folder");
            const QString item = folder ? QStringLiteral("site") : QStringLiteral("a.txt");
            QVERIFY(writeMakingFolders(local(folder ? QStringLiteral("site/a.txt") : item),
                                       "0123456789"));
            if (kind == QLatin1String("replace"))
                remote(QStringLiteral("printf old > ") + item);
            record = upload(local(item));
            record.temp =
                m_work + QStringLiteral("/.") + item + QStringLiteral(".quillmere-") + Tag;
            record.started = true;
            record.source = QueuedTransfer::Stamp::of(record.local);
            record.fresh = kind != QLatin1String("replace");
            if (folder)
                record.before.emplace();
        }
        connectWith({record});
        QVERIFY(listedStopped(1));
        QCOMPARE(queue().saved(), QList<QueuedTransfer>{record});
    }

    // A merge's record goes back through the policy it went through; a choice that is no
    // policy takes the replacing road.
    void choice_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<std::optional<QString>>("savedChoice");
        QTest::newRow("skip") << "skip" << std::optional<QString>(QStringLiteral("skip"));
        QTest::newRow("newer") << "newer" << std::optional<QString>(QStringLiteral("newer"));
        QTest::newRow("not a policy") << "sometimes" << std::optional<QString>();
    }
    void choice()
    {
        QFETCH(QString, choice);
        QFETCH(std::optional<QString>, savedChoice);
        QVERIFY(writeMakingFolders(local(QStringLiteral("site/index.html")), "<p>"));
        remote(QStringLiteral("mkdir site"));
        QueuedTransfer record = upload(local(QStringLiteral("site")));
        record.choice = choice;
        connectWith({record});
        QVERIFY(listedStopped(1));
        const QList<QueuedTransfer> saved = queue().saved();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().choice, savedChoice);
        resumeAll();
        QCOMPARE(contentOf(QStringLiteral("site/index.html")), QStringLiteral("<p>"));
    }

    // A folder upload onto a server folder replaces each file through a hidden temporary
    // beside it. A program killed meanwhile leaves that temporary behind, and its record
    // need not name it, nor even say that the batch had begun: whatever the record says, the
    // resumed upload removes it, and the file is replaced.
    void mergeLeftover_data()
    {
        QTest::addColumn<std::optional<QString>>("choice");
        QTest::addColumn<bool>("started");
        QTest::newRow("merge, saved before its batch")
            << std::optional<QString>(QStringLiteral("size")) << false;
        QTest::newRow("merge, saved in its batch")
            << std::optional<QString>(QStringLiteral("size")) << true;
        QTest::newRow("folder upload, saved before its batch") << std::optional<QString>() << false;
        QTest::newRow("folder upload, saved in its batch") << std::optional<QString>() << true;
    }
    void mergeLeftover()
    {
        QFETCH(std::optional<QString>, choice);
        QFETCH(bool, started);
        QVERIFY(writeMakingFolders(local(QStringLiteral("site/index.html")), "<p>new</p>"));
        const QString temp = QStringLiteral("site/.index.html.quillmere-") + Tag;
        remote(QStringLiteral("mkdir site && printf old > site/index.html && printf 01234 > ") +
               temp);
        QueuedTransfer record = upload(local(QStringLiteral("site")));
        record.choice = choice;
        record.started = started;
        connectWith({record});
        QVERIFY(listedStopped(1));
        resumeAll();
        QCOMPARE(contentOf(QStringLiteral("site/index.html")), QStringLiteral("<p>new</p>"));
        QCOMPARE(names(QStringLiteral("site")), QStringList{QStringLiteral("index.html")});
    }

    // A download goes on from its partial data only while the server file has the stamp it
    // began with; otherwise the partial data goes before it is listed again.
    void download_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("unchanged") << false;
        QTest::newRow("changed on the server") << true;
    }
    void download()
    {
        QFETCH(bool, changed);
        remote(QStringLiteral("printf abcdefghij > big"));
        const QString partial = local(Staging + QStringLiteral("/big"));
        QVERIFY(writeMakingFolders(partial, "abcde"));
        QueuedTransfer record = download(QStringLiteral("big"));
        record.temp = local(Staging);
        record.source = serverStamp(QStringLiteral("big"));
        QCOMPARE(record.source->size, 10);
        if (changed)
            record.source->size = 99;

        connectWith({record});
        QVERIFY(listedStopped(1));
        QCOMPARE(QFileInfo::exists(partial), !changed);
        resumeAll();
        QTRY_COMPARE(content(local(QStringLiteral("big"))), QByteArray("abcdefghij"));
        QTRY_VERIFY(!QFileInfo::exists(local(Staging)));
    }

    // A server folder that can't be read keeps the record for a later connection, with the
    // local file's stamp of now; a local file that is gone drops its record and its
    // temporary file on the server, a local folder its hidden folder with all in it.
    void notPlaced()
    {
        QVERIFY(writeMakingFolders(local(QStringLiteral("a.txt")), "data"));
        QueuedTransfer waiting = upload(local(QStringLiteral("a.txt")));
        waiting.remote = m_work + QStringLiteral("/gone");
        waiting.temp = waiting.remote + QStringLiteral("/.a.txt.quillmere-") + Tag;
        const QString orphan = QStringLiteral(".b.txt.quillmere-") + Tag;
        remote(QStringLiteral("printf xx > ") + orphan);
        QueuedTransfer dropped = upload(local(QStringLiteral("b.txt")));
        dropped.temp = m_work + QLatin1Char('/') + orphan;
        const QString orphanFolder = QStringLiteral(".c.quillmere-") + Tag;
        remote(QStringLiteral("mkdir -p %1/sub && printf xx > %1/sub/inner").arg(orphanFolder));
        QueuedTransfer droppedFolder = upload(local(QStringLiteral("c")));
        droppedFolder.temp = m_work + QLatin1Char('/') + orphanFolder;
        droppedFolder.fresh = true;
        droppedFolder.started = true;

        connectWith({waiting, dropped, droppedFolder});
        QueuedTransfer expected = waiting;
        expected.source = QueuedTransfer::Stamp::of(waiting.local);
        QTRY_COMPARE_WITH_TIMEOUT(QueuedTransfer::load(settings()), QList<QueuedTransfer>{expected},
                                  QuillmereTryMs);
        QTRY_VERIFY(!names().contains(orphan));
        QTRY_VERIFY(!names().contains(orphanFolder));
        QCOMPARE(list().count(), 0);
    }

    // A hand-edited record whose temporary name is not one of ours deletes nothing and
    // writes into nothing: the transfer starts over under a name of ours.
    void foreignTemporary_data()
    {
        QTest::addColumn<bool>("isUpload");
        QTest::addColumn<QString>("temp");
        QTest::newRow("download: the destination") << false << "{l}";
        QTest::newRow("download: home") << false << "{h}";
        QTest::newRow("download: a staging name elsewhere") << false << "{h}/" + Staging;
        QTest::newRow("upload: the server's root") << true << "/";
        QTest::newRow("upload: etc") << true << "/etc";
        QTest::newRow("upload: a server file") << true << "{w}/canary";
        QTest::newRow("upload: the target") << true << "{w}/a.txt";
    }
    void foreignTemporary()
    {
        QFETCH(bool, isUpload);
        QFETCH(QString, temp);
        QTemporaryDir home;
        QVERIFY(writeMakingFolders(home.filePath(QStringLiteral("canary")), "home"));
        QVERIFY(writeMakingFolders(home.filePath(Staging + QStringLiteral("/canary")), "staging"));
        QVERIFY(writeMakingFolders(local(QStringLiteral("canary")), "local"));
        remote(QStringLiteral("printf server > canary; printf old > a.txt; printf abc > big"));
        temp.replace(QStringLiteral("{l}"), m_local->path())
            .replace(QStringLiteral("{h}"), home.path())
            .replace(QStringLiteral("{w}"), m_work);
        QueuedTransfer record;
        if (isUpload) {
            QVERIFY(writeMakingFolders(local(QStringLiteral("a.txt")), "new"));
            record = upload(local(QStringLiteral("a.txt")));
            record.started = true;
        } else {
            record = download(QStringLiteral("big"));
        }
        record.temp = temp;

        connectWith({record});
        QVERIFY(listedStopped(1));
        resumeAll();
        if (isUpload)
            QCOMPARE(contentOf(QStringLiteral("a.txt")), QStringLiteral("new"));
        else
            QTRY_COMPARE(content(local(QStringLiteral("big"))), QByteArray("abc"));
        QCOMPARE(content(home.filePath(QStringLiteral("canary"))), QByteArray("home"));
        QCOMPARE(content(home.filePath(Staging + QStringLiteral("/canary"))),
                 QByteArray("staging"));
        QCOMPARE(content(local(QStringLiteral("canary"))), QByteArray("local"));
        QCOMPARE(contentOf(QStringLiteral("canary")), QStringLiteral("server"));
        QVERIFY(!m_sshd.ssh(QStringLiteral("ls /etc/hostname")).out.isEmpty());
    }

    // A hand-edited record whose path holds a control character is left aside, whole, in the
    // store, and the problem line says why: a NUL cuts the path short at the folder above for
    // every system call, and nothing there may be walked, deleted or sent.
    void controlCharacter_data()
    {
        QTest::addColumn<bool>("isUpload");
        QTest::addColumn<QString>("cut");
        QTest::newRow("a download into a folder with a NUL") << false << "\x01";
        QTest::newRow("an upload of a file with a NUL") << true << "\x01";
        QTest::newRow("a download into a folder with an escape") << false << "\x1b";
    }
    void controlCharacter()
    {
        QFETCH(bool, isUpload);
        QFETCH(QString, cut);
        // "\x01" stands for the NUL, which a data row can't carry in a literal.
        const QString control = cut == QLatin1String("\x01") ? QString(QChar(0)) : cut;
        QVERIFY(writeMakingFolders(local(QStringLiteral("victim/canary")), "mine"));
        remote(QStringLiteral("printf abc > big"));
        const QString path = local(QStringLiteral("victim")) + control + QStringLiteral("x");
        QueuedTransfer record;
        if (isUpload) {
            record = upload(path);
            record.temp = m_work + QStringLiteral("/.victim") + control +
                          QStringLiteral("x.quillmere-") + Tag;
        } else {
            record = download(QStringLiteral("big"));
            record.local = path;
            record.temp = path + QLatin1Char('/') + Staging;
        }
        // Changed since: without the refusal, the restore would delete the staging folder.
        record.source = QueuedTransfer::Stamp{1, QDateTime::fromSecsSinceEpoch(0, Qt::UTC)};

        connectWith({record});
        const auto shown = [this] { return m_browser->problem().value_or(QString()); };
        QTRY_VERIFY_WITH_TIMEOUT(shown().contains(QStringLiteral("<U+00")), QuillmereTryMs);
        QVERIFY2(shown().contains(LocalName::coded(path)), qPrintable(shown()));
        QTRY_COMPARE_WITH_TIMEOUT(QueuedTransfer::load(settings()), QList<QueuedTransfer>{record},
                                  QuillmereTryMs);
        QCOMPARE(list().count(), 0);
        QCOMPARE(content(local(QStringLiteral("victim/canary"))), QByteArray("mine"));
        QCOMPARE(contentOf(QStringLiteral("big")), QStringLiteral("abc"));
    }

    // A browser restores once: reconnecting takes nothing again, and a second browser of the
    // same server in the same run finds nothing to take.
    void once()
    {
        remote(QStringLiteral("printf abc > big"));
        connectWith({download(QStringLiteral("big"))});
        QVERIFY(listedStopped(1));
        m_browser->session().close();
        awaitTask(m_browser->session().closed());
        awaitTask(m_browser->reconnect());
        QCOMPARE(m_browser->status(), FileBrowser::Status::ready());
        auto second = m_sockets.browser(m_host, settings());
        startAtWork(*second, m_work);
        QCoreApplication::processEvents();
        QCOMPARE(queueOf(*second).transfers().count(), 0);
        awaitTask(second->close());
        QCOMPARE(list().count(), 1);
    }
};

QUILLMERE_TEST_GUILESS_MAIN_SHARDED(TestQueueRestore)
#include "tst_queuerestore.moc"
