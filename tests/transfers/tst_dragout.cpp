#include "LocalFileBytes.h"
#include "QueueOf.h"
#include "RemoteChangesFixture.h"
#include "files/ServerDragData.h"
#include "files/ServerItems.h"
#include "files/TemporaryFolders.h"
#include "platform/InstanceFolders.h"
#include "platform/RemotePaths.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "window/WindowServices.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using LocalFileBytes::content;
using LocalFileBytes::localMode;
using LocalFileBytes::namesIn;
using LocalFileBytes::write;

const QRegularExpression DragFolderName(QStringLiteral(
    "^Quillmere-drag-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// Every file below a folder by its path there, with its content.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        files.insert(QDir(folder).relativeFilePath(path), content(path));
    }
    return files;
}

using Tree = QMap<QString, QByteArray>;

} // namespace

// Server rows dragged out of the list, against a real sshd: the drag data carries their paths
// and server items at once, and downloads their files, through the transfer list, into drag
// folders of the application's temporary folder only when a receiver asks for them; the
// browser and the quit take the drag folders away again.
class TestDragOut : public QObject, protected RemoteChangesFixture {
    Q_OBJECT
public:
    // Its browsers' uploads and downloads go through their transfer queues.
    TestDragOut()
        : RemoteChangesFixture(BrowserServices().withTransfers(WindowServices::transfers()))
    {
    }

private:
    QTemporaryDir m_cache;
    std::unique_ptr<FileBrowser> m_browser;

    TransferQueue &queue() { return queueOf(*m_browser); }
    const TransferList &list() { return queue().transfers(); }
    // The temporary folder every instance shares, and this instance's folder inside it.
    QString temporary() const { return m_cache.filePath(QStringLiteral("Quillmere/tmp")); }
    static QString own() { return RuntimeDir::temporaryFolder().path; }

    void startBrowser()
    {
        m_browser = browser(m_sshd);
        startAtWork(*m_browser, m_work);
    }

    // The drag folders in the temporary folder, by name.
    QStringList dragFolders() const
    {
        QStringList found;
        for (const QString &name : namesIn(own())) {
            if (name.startsWith(QStringLiteral("Quillmere-drag-")))
                found.append(name);
        }
        return found;
    }

    // What a receiver of the drag gets as its files: their local paths.
    static QStringList receivedFiles(const QMimeData &data)
    {
        QStringList paths;
        const QList<QUrl> urls = data.urls();
        for (const QUrl &url : urls)
            paths.append(url.toLocalFile());
        return paths;
    }

    // Delivers one row of a new drag and answers where it arrived.
    QString deliveredOnce(const QString &id)
    {
        const std::unique_ptr<ServerDragData> data =
            std::make_unique<ServerDragData>(*m_browser, QList<RemoteFile>{row(*m_browser, id)});
        return receivedFiles(*data).value(0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        startServer();
    }

    void init()
    {
        resetWork();
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        LocalPaths::removeAll(m_cache.filePath(QStringLiteral("Quillmere")));
        m_sshd.clearBatches();
    }

    void cleanup()
    {
        if (m_browser)
            awaitTask(m_browser->close());
        m_browser.reset();
    }

    // The private types carry each row's full path: for remote paths NUL-terminated, for server
    // items the browser's identifier in 36 upper-case characters, a line feed and the path's
    // bytes as they are, items apart by NUL. A row inside an expanded folder goes through it.
    // Reading them, or asking what the drag offers, downloads nothing.
    void privateTypes_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("a file") << QStringList{QStringLiteral("notes.txt")};
        QTest::newRow("spaces and quotes") << QStringList{QStringLiteral("it's \"a b\".txt")};
        QTest::newRow("inside an expanded folder")
            << QStringList{QStringLiteral("docs/inner file")};
        QTest::newRow("several") << QStringList{QStringLiteral("docs"), QStringLiteral("notes.txt"),
                                                QStringLiteral("docs/inner file")};
    }
    void privateTypes()
    {
        QFETCH(QStringList, ids);
        remote(QStringLiteral("mkdir docs && printf a > notes.txt && printf b > 'docs/inner file' "
                              "&& printf c > \"it's \\\"a b\\\".txt\""));
        startBrowser();
        m_browser->toggle(row(*m_browser, QStringLiteral("docs")));
        QTRY_VERIFY(m_browser->children().contains(QStringLiteral("docs")));

        const std::unique_ptr<ServerDragData> data =
            std::make_unique<ServerDragData>(*m_browser, rows(*m_browser, ids));
        QStringList paths;
        QByteArray remotePaths;
        QList<QByteArray> items;
        const QByteArray id = m_browser->id().toString(QUuid::WithoutBraces).toUpper().toLatin1();
        for (const QString &one : ids) {
            paths.append(m_work + QLatin1Char('/') + one);
            remotePaths += paths.last().toUtf8() + '\0';
            items.append(id + '\n' + paths.last().toUtf8());
        }
        QCOMPARE(data->paths(), paths);
        QCOMPARE(data->data(QLatin1String(RemotePaths::MimeType)), remotePaths);
        QCOMPARE(data->data(QLatin1String(SFTP::kServerItemType)), items.join('\0'));
        QCOMPARE(id.size(), 36);
        QCOMPARE(SFTP::draggedServerItems(data.get(), m_browser->id()), paths);
        QCOMPARE(RemotePaths::decode(data->data(QLatin1String(RemotePaths::MimeType))), paths);
        QVERIFY(data->hasUrls());
        QCOMPARE(data->formats(), (QStringList{QLatin1String(RemotePaths::MimeType),
                                               QLatin1String(SFTP::kServerItemType),
                                               QStringLiteral("text/uri-list")}));

        QCOMPARE(list().count(), 0);
        QCOMPARE(m_browser->dragFolders().paths(), QStringList());
        QCOMPARE(dragFolders(), QStringList());
        QCOMPARE(getLines(), QStringList());
    }

    // The paths are taken when the drag begins: a drag whose delivery is asked for after the
    // list has moved on still fetches the rows it was made of.
    void pathsTakenAtTheStart()
    {
        remote(QStringLiteral("mkdir sub && printf top > notes.txt && printf sub > sub/notes.txt"));
        startBrowser();
        const std::unique_ptr<ServerDragData> data = std::make_unique<ServerDragData>(
            *m_browser, QList<RemoteFile>{row(*m_browser, QStringLiteral("notes.txt"))});
        QCOMPARE(awaitTask(m_browser->open(m_work + QStringLiteral("/sub"), false, true)),
                 std::optional<bool>(true));
        const QStringList received = receivedFiles(*data);
        QCOMPARE(received.size(), 1);
        QCOMPARE(content(received.first()), QByteArray("top"));
    }

    // Asked for the files, the drag downloads each row through the transfer list into a private
    // drag folder of its own in the temporary folder, and answers them in the rows' order: a
    // file with its content, a folder with everything in it. Asked again, it answers the same
    // files without fetching anything again; our own panels, which await the delivery, get
    // them too. No notice: the user asked for no download to keep.
    void deliversOnRequest_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<Tree>>("delivered");
        QTest::newRow("a file") << QStringList{QStringLiteral("report.txt")}
                                << QList<Tree>{{{QStringLiteral("report.txt"), "server"}}};
        QTest::newRow("a name with spaces and quotes")
            << QStringList{QStringLiteral("it's \"a b\".txt")}
            << QList<Tree>{{{QStringLiteral("it's \"a b\".txt"), "quoted"}}};
        QTest::newRow("a folder") << QStringList{QStringLiteral("docs")}
                                  << QList<Tree>{{{QStringLiteral("docs/a.md"), "a"},
                                                  {QStringLiteral("docs/in/b.md"), "b"}}};
        QTest::newRow("a link to a file") << QStringList{QStringLiteral("link")}
                                          << QList<Tree>{{{QStringLiteral("link"), "server"}}};
        QTest::newRow("a row inside an expanded folder")
            << QStringList{QStringLiteral("docs/a.md")}
            << QList<Tree>{{{QStringLiteral("a.md"), "a"}}};
        QTest::newRow("two rows in order")
            << QStringList{QStringLiteral("report.txt"), QStringLiteral("docs/a.md")}
            << QList<Tree>{{{QStringLiteral("report.txt"), "server"}},
                           {{QStringLiteral("a.md"), "a"}}};
    }
    void deliversOnRequest()
    {
        QFETCH(QStringList, ids);
        QFETCH(QList<Tree>, delivered);
        remote(QStringLiteral("mkdir -p docs/in && printf server > report.txt && printf a > "
                              "docs/a.md && printf b > docs/in/b.md && ln -s report.txt link && "
                              "printf quoted > \"it's \\\"a b\\\".txt\""));
        startBrowser();
        m_browser->toggle(row(*m_browser, QStringLiteral("docs")));
        QTRY_VERIFY(m_browser->children().contains(QStringLiteral("docs")));

        const std::unique_ptr<ServerDragData> data =
            std::make_unique<ServerDragData>(*m_browser, rows(*m_browser, ids));
        const QStringList received = receivedFiles(*data);
        QCOMPARE(received.size(), delivered.size());
        QCOMPARE(m_browser->dragFolders().paths().size(), ids.size());
        QCOMPARE(dragFolders().size(), ids.size());
        for (qsizetype i = 0; i < received.size(); ++i) {
            const QFileInfo file(received.at(i));
            const QString folder = file.path();
            QCOMPARE(folder, m_browser->dragFolders().paths().at(i));
            QCOMPARE(QFileInfo(folder).path(), own());
            QVERIFY2(DragFolderName.match(QFileInfo(folder).fileName()).hasMatch(),
                     qPrintable(folder));
            QCOMPARE(localMode(folder), 0700u);
            QCOMPARE(file.fileName(), RemoteOperations::lastComponent(ids.at(i)));
            QCOMPARE(tree(folder), delivered.at(i));
        }
        QCOMPARE(list().count(), ids.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            QVERIFY(list().at(i).isDone());
            QCOMPARE(list().at(i).name, RemoteOperations::lastComponent(ids.at(i)));
        }
        QCOMPARE(getLines().size(), ids.size());

        // The same files, fetched once.
        QCOMPARE(receivedFiles(*data), received);
        QCOMPARE(awaitTask(data->delivered()), received);
        // text/uri-list as other programs read it: a file URL a line, each ended by CR LF.
        const QByteArray uris = data->data(QStringLiteral("text/uri-list"));
        QVERIFY(uris.endsWith("\r\n"));
        const QList<QByteArray> lines = uris.chopped(2).split('\n');
        QCOMPARE(lines.size(), received.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(lines.at(i).startsWith("file:///"), lines.at(i).constData());
            QCOMPARE(QUrl::fromEncoded(lines.at(i).trimmed()).toLocalFile(), received.at(i));
        }
        QCOMPARE(list().count(), ids.size());
        QCOMPARE(getLines().size(), ids.size());
        QCOMPARE(dragFolders().size(), ids.size());

        QCOMPARE(m_browser->notice(), std::nullopt);
        QCOMPARE(m_browser->problem(), std::nullopt);
        QCOMPARE(m_browser->downloaded(), int(ids.size()));
    }

    // Our own panels await the delivery without asking for the URLs; it ends with the files
    // even when the drag's data has gone meanwhile.
    void deliveredOutlivesTheData()
    {
        remote(QStringLiteral("printf server > report.txt"));
        startBrowser();
        auto data = std::make_unique<ServerDragData>(
            *m_browser, QList<RemoteFile>{row(*m_browser, QStringLiteral("report.txt"))});
        QCoro::Task<QStringList> delivery = data->delivered();
        data.reset();
        const QStringList received = awaitTask(std::move(delivery));
        QCOMPARE(received.size(), 1);
        QCOMPARE(content(received.first()), QByteArray("server"));
    }

    // A name that is not UTF-8 arrives under its exact bytes, and the URL that other programs
    // read names those bytes.
    void notUtf8Name()
    {
        remote(QStringLiteral("printf server > \"$(printf 'ff\\377x')\""));
        startBrowser();
        const QString name = RemoteText::decode("ff\xffx");
        const std::unique_ptr<ServerDragData> data =
            std::make_unique<ServerDragData>(*m_browser, QList<RemoteFile>{row(*m_browser, name)});
        const QStringList received = awaitTask(data->delivered());
        QCOMPARE(received.size(), 1);
        QCOMPARE(QFileInfo(received.first()).fileName(), name);
        QVERIFY(LocalPaths::exists(received.first()));
        const QByteArray uris = data->data(QStringLiteral("text/uri-list"));
        QVERIFY2(uris.endsWith("/ff%FFx\r\n"), uris.constData());
    }

    // Each drag fetches anew into a new drag folder.
    void eachDragItsOwnFolder()
    {
        remote(QStringLiteral("printf server > report.txt"));
        startBrowser();
        const QString first = deliveredOnce(QStringLiteral("report.txt"));
        const QString second = deliveredOnce(QStringLiteral("report.txt"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QVERIFY(QFileInfo(first).path() != QFileInfo(second).path());
        QCOMPARE(QFileInfo(first).fileName(), QFileInfo(second).fileName());
        QCOMPARE(dragFolders().size(), 2);
        QCOMPARE(list().count(), 2);
    }

    // A row whose name can't be a local name, or whose download fails, delivers nothing and
    // leaves no drag folder behind; the other rows of the drag still arrive.
    void undeliverable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<std::optional<QString>>("problem");
        QTest::addColumn<int>("entries");
        QTest::newRow("..") << QStringLiteral("..") << false
                            << std::optional<QString>(QStringLiteral(
                                   "Quillmere can't save “..” under that name here."))
                            << 0;
        QTest::newRow("a slash") << QStringLiteral("docs/x") << false
                                 << std::optional<QString>(QStringLiteral(
                                        "Quillmere can't save “docs/x” under that name here."))
                                 << 0;
        QTest::newRow("an escape")
            << QStringLiteral("e\u001bx") << true
            << std::optional<QString>(
                   QStringLiteral("Quillmere can't save “e<U+001B>x” under that name here."))
            << 0;
        QTest::newRow("unreadable")
            << QStringLiteral("secret") << true << std::optional<QString>() << 1;
    }
    void undeliverable()
    {
        QFETCH(QString, name);
        QFETCH(bool, listed);
        QFETCH(std::optional<QString>, problem);
        QFETCH(int, entries);
        remote(QStringLiteral("mkdir docs && printf x > docs/x && printf data > "
                              "\"$(printf 'e\\033x')\" && printf x > secret && chmod 000 secret "
                              "&& printf good > good.txt"));
        startBrowser();
        RemoteFile refused;
        if (listed) {
            refused = row(*m_browser, name);
            QCOMPARE(refused.name, name);
        } else {
            refused.name = name;
            refused.kind = RemoteFile::Kind::Folder;
        }
        const std::unique_ptr<ServerDragData> data = std::make_unique<ServerDragData>(
            *m_browser, QList<RemoteFile>{refused, row(*m_browser, QStringLiteral("good.txt"))});
        const QStringList received = receivedFiles(*data);
        QCOMPARE(received.size(), 1);
        QCOMPARE(QFileInfo(received.first()).fileName(), QStringLiteral("good.txt"));
        QCOMPARE(content(received.first()), QByteArray("good"));
        QCOMPARE(dragFolders().size(), 1);
        QCOMPARE(m_browser->dragFolders().paths(), QStringList{QFileInfo(received.first()).path()});
        QCOMPARE(list().count(), entries + 1);
        if (entries)
            QVERIFY(list().at(0).error);
        if (problem)
            QCOMPARE(m_browser->problem(), problem);
        QCOMPARE(getLines().size(), entries + 1);

        // Alone, it delivers nothing at all.
        const std::unique_ptr<ServerDragData> alone =
            std::make_unique<ServerDragData>(*m_browser, QList<RemoteFile>{refused});
        QCOMPARE(receivedFiles(*alone), QStringList());
        QCOMPARE(alone->data(QStringLiteral("text/uri-list")), QByteArray());
        QCOMPARE(dragFolders().size(), 1);
    }

    // A drag whose browser has gone delivers nothing.
    void browserGone()
    {
        remote(QStringLiteral("printf server > report.txt"));
        startBrowser();
        const std::unique_ptr<ServerDragData> data = std::make_unique<ServerDragData>(
            *m_browser, QList<RemoteFile>{row(*m_browser, QStringLiteral("report.txt"))});
        awaitTask(m_browser->close());
        m_browser.reset();
        QCOMPARE(receivedFiles(*data), QStringList());
        QCOMPARE(dragFolders(), QStringList());
    }

    // Closing the browser takes its drag folders away, and only its own.
    void closeRemovesDragFolders()
    {
        remote(QStringLiteral("printf server > report.txt"));
        startBrowser();
        std::unique_ptr<FileBrowser> other = browser(m_sshd);
        startAtWork(*other, m_work);
        const std::unique_ptr<ServerDragData> kept = std::make_unique<ServerDragData>(
            *other, QList<RemoteFile>{row(*other, QStringLiteral("report.txt"))});
        const QString keptFile = receivedFiles(*kept).value(0);
        QVERIFY(QFile::exists(keptFile));

        const QString first = deliveredOnce(QStringLiteral("report.txt"));
        const QString second = deliveredOnce(QStringLiteral("report.txt"));
        QCOMPARE(dragFolders().size(), 3);
        awaitTask(m_browser->close());
        QCOMPARE(m_browser->dragFolders().paths(), QStringList());
        QVERIFY(!QFileInfo::exists(QFileInfo(first).path()));
        QVERIFY(!QFileInfo::exists(QFileInfo(second).path()));
        QCOMPARE(dragFolders(), QStringList{QFileInfo(QFileInfo(keptFile).path()).fileName()});
        QCOMPARE(content(keptFile), QByteArray("server"));
        awaitTask(other->close());
        QCOMPARE(dragFolders(), QStringList());
    }

    // Removing by a delivered item takes away the one drag folder that holds it, even when
    // another drag folder holds an item of the same name; it leaves everything alone that is
    // not a drag folder right inside the temporary folder.
    void removeDragFolder_data()
    {
        // {first}: the first delivered item, {firstFolder} its drag folder, {secondName} the name
        // of the second one's.
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("firstGoes");
        QTest::newRow("the delivered item") << QStringLiteral("{first}") << true;
        QTest::newRow("an item that has left it")
            << QStringLiteral("{firstFolder}/moved away") << true;
        QTest::newRow("another drag folder's item through ..")
            << QStringLiteral("{firstFolder}/../{secondName}/report.txt") << false;
        QTest::newRow("a relative path") << QStringLiteral("{relative}") << false;
        QTest::newRow("the drag folder itself") << QStringLiteral("{firstFolder}") << false;
        QTest::newRow("an item deeper inside")
            << QStringLiteral("{firstFolder}/deeper/report.txt") << false;
    }
    void removeDragFolder()
    {
        QFETCH(QString, given);
        QFETCH(bool, firstGoes);
        remote(QStringLiteral("printf server > report.txt"));
        startBrowser();
        const QString first = deliveredOnce(QStringLiteral("report.txt"));
        const QString second = deliveredOnce(QStringLiteral("report.txt"));
        const QString firstFolder = QFileInfo(first).path();
        QVERIFY(QDir().mkpath(firstFolder + QStringLiteral("/deeper")));
        given.replace(QStringLiteral("{first}"), first)
            .replace(QStringLiteral("{firstFolder}"), firstFolder)
            .replace(QStringLiteral("{secondName}"), QFileInfo(QFileInfo(second).path()).fileName())
            .replace(QStringLiteral("{relative}"),
                     QDir(m_cache.path()).relativeFilePath(firstFolder) +
                         QStringLiteral("/report.txt"));
        QVERIFY(QDir::setCurrent(m_cache.path()));

        TemporaryFolders::removeDragFolder(given);
        QCOMPARE(QFileInfo::exists(firstFolder), !firstGoes);
        QCOMPARE(content(second), QByteArray("server"));
        QCOMPARE(dragFolders().size(), firstGoes ? 1 : 2);
    }

    // Nothing outside the temporary folder's own drag folders goes, whatever it is named, and
    // a link named like a drag folder is not followed.
    void removeDragFolderLeavesOthers_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("link");
        QTest::newRow("a folder of another name")
            << QStringLiteral("{tmp}/Quillmere-other") << false;
        QTest::newRow("a drag folder elsewhere")
            << QStringLiteral("{cache}/Quillmere-drag-00000000-0000-0000-0000-000000000000")
            << false;
        QTest::newRow("a link named as a drag folder")
            << QStringLiteral("{tmp}/Quillmere-drag-00000000-0000-0000-0000-000000000000") << true;
    }
    void removeDragFolderLeavesOthers()
    {
        QFETCH(QString, folder);
        QFETCH(bool, link);
        const QString tmp = own();
        QVERIFY(!tmp.isEmpty());
        folder.replace(QStringLiteral("{tmp}"), tmp)
            .replace(QStringLiteral("{cache}"), m_cache.path());
        const QString outside = m_cache.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(write(outside + QStringLiteral("/report.txt"), "mine"));
        if (link)
            QVERIFY(QFile::link(outside, folder));
        else
            QVERIFY(QDir().mkpath(folder) && write(folder + QStringLiteral("/report.txt"), "mine"));

        TemporaryFolders::removeDragFolder(folder + QStringLiteral("/report.txt"));
        QVERIFY(QFileInfo(folder).exists());
        QCOMPARE(content(folder + QStringLiteral("/report.txt")), QByteArray("mine"));
        QCOMPARE(content(outside + QStringLiteral("/report.txt")), QByteArray("mine"));
        LocalPaths::removeAll(outside);
        LocalPaths::removeAll(folder);
    }

    // At quit, every item of the temporary folder whose name begins with "Quillmere-" or
    // "quillmere-relay-" goes, read-only folders too; a link goes, what it leads to stays;
    // other names stay.
    void removeDragFolders()
    {
        const QString tmp = temporary();
        const QString outside = m_cache.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(tmp + QStringLiteral("/Quillmere-drag-A/inside/deeper")));
        QVERIFY(write(tmp + QStringLiteral("/Quillmere-drag-A/inside/deeper/f"), "x"));
        QVERIFY(QFile::setPermissions(tmp + QStringLiteral("/Quillmere-drag-A/inside"),
                                      QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(tmp + QStringLiteral("/quillmere-relay-ABCD1234")));
        QVERIFY(write(tmp + QStringLiteral("/Quillmere-5C0FFEE"), "x"));
        QVERIFY(write(tmp + QStringLiteral("/Quillmere-"), "x"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(write(outside + QStringLiteral("/kept"), "mine"));
        QVERIFY(QFile::link(outside, tmp + QStringLiteral("/Quillmere-link")));
        QVERIFY(write(tmp + QStringLiteral("/keep.txt"), "x"));
        QVERIFY(write(tmp + QStringLiteral("/quillmere-other"), "x"));
        QVERIFY(write(tmp + QStringLiteral("/quillmere-drag-lower"), "x"));
        QVERIFY(write(tmp + QStringLiteral("/.Quillmere-hidden"), "x"));
        QVERIFY(write(tmp + QStringLiteral("/xQuillmere-"), "x"));

        TemporaryFolders::removeDragFolders();
        QCOMPARE(namesIn(tmp),
                 (QStringList{QStringLiteral(".Quillmere-hidden"), QStringLiteral("keep.txt"),
                              QStringLiteral("quillmere-drag-lower"),
                              QStringLiteral("quillmere-other"), QStringLiteral("xQuillmere-")}));
        QCOMPARE(content(outside + QStringLiteral("/kept")), QByteArray("mine"));
        LocalPaths::removeAll(outside);
    }

    // Two instances of one user share the temporary folder: the quit takes this instance's
    // items and what instances no longer running left, never a running one's live copies.
    void removeDragFoldersLeavesRunningInstances()
    {
        const QString mine = own() + QStringLiteral("/Quillmere-drag-A");
        QVERIFY(QDir().mkpath(mine));
        QVERIFY(write(mine + QStringLiteral("/f"), "x"));
        const std::optional<InstanceFolders::Held> running = InstanceFolders::make(temporary());
        QVERIFY(running);
        const QString theirs = running->path + QStringLiteral("/Quillmere-drag-B/f");
        QVERIFY(QDir().mkpath(QFileInfo(theirs).path()));
        QVERIFY(write(theirs, "theirs"));
        QString crashed;
        {
            const std::optional<InstanceFolders::Held> gone = InstanceFolders::make(temporary());
            QVERIFY(gone);
            crashed = gone->path;
            QVERIFY(QDir().mkpath(crashed + QStringLiteral("/Quillmere-preview-C")));
            QVERIFY(write(crashed + QStringLiteral("/Quillmere-preview-C/f"), "x"));
        }

        TemporaryFolders::removeDragFolders();
        QVERIFY(!QFileInfo::exists(mine));
        QCOMPARE(content(theirs), QByteArray("theirs"));
        QVERIFY(!QFileInfo::exists(crashed));
        QCOMPARE(namesIn(temporary()), QStringList{QFileInfo(running->path).fileName()});
    }

    // A temporary folder that is a link is never ours: nothing is listed through it, and
    // nothing where it leads is removed.
    void removeDragFoldersNotThroughALink()
    {
        const QString elsewhere = m_cache.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/Quillmere-drag-A")));
        QVERIFY(QDir().mkpath(m_cache.filePath(QStringLiteral("Quillmere"))));
        QVERIFY(QFile::link(elsewhere, temporary()));

        TemporaryFolders::removeDragFolders();
        TemporaryFolders::removeDragFolder(temporary() + QStringLiteral("/Quillmere-drag-A/x"));
        QCOMPARE(namesIn(elsewhere), QStringList{QStringLiteral("Quillmere-drag-A")});
        LocalPaths::removeAll(elsewhere);
    }
};

QTEST_GUILESS_MAIN(TestDragOut)
#include "tst_dragout.moc"
