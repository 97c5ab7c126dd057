#include "AwaitTask.h"
#include "BrowserSockets.h"
#include "LocalFileBytes.h"
#include "PanelOnSshd.h"
#include "ProcessRun.h"
#include "QueueOf.h"
#include "TempSettings.h"
#include "TransfersOf.h"
#include "files/FileTransfers.h"
#include "files/LocalBrowser.h"
#include "files/LocalName.h"
#include "files/ServerDragData.h"
#include "files/ServerItems.h"
#include "kit/AppLanguage.h"
#include "panel/PanelDrops.h"
#include "platform/Defaults.h"
#include "platform/OwnMimeData.h"
#include "platform/RemotePaths.h"
#include "platform/RuntimeDir.h"
#include "platform/Shell.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteText.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "window/WindowServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <tuple>

Q_DECLARE_METATYPE(Qt::DropAction)

namespace {

using LocalFileBytes::content;
using LocalFileBytes::namesIn;
using LocalFileBytes::write;

RemoteFile folderRow(const QString &name)
{
    RemoteFile row;
    row.name = name;
    row.kind = RemoteFile::Kind::Folder;
    return row;
}

} // namespace

// What the two lists of a file panel do with drops, over real browsers on the fixture's sshd
// (a second window's browser reaches the same sshd as "localhost") and a real Local list in a
// temporary folder: the drop rules of each list, and what each drop leaves on the server or
// on this computer.
class TestPanelDrops : public QObject, protected PanelOnSshd {
    Q_OBJECT
public:
    // Its browsers transfer through their queues.
    TestPanelDrops() : PanelOnSshd(BrowserServices().withTransfers(WindowServices::transfers())) {}

private:
    QTemporaryDir m_cache;
    std::unique_ptr<FileBrowser> m_other;
    std::unique_ptr<QTemporaryDir> m_localDir;
    std::unique_ptr<LocalBrowser> m_local;
    std::unique_ptr<PanelDrops> m_drops;
    QString m_otherWork;

    // The Local list's folder, and a folder apart from it for files a file manager drags.
    QString localFolder() const { return m_localDir->filePath(QStringLiteral("local")); }
    QString outside() const { return m_localDir->filePath(QStringLiteral("outside")); }
    // This instance's own temporary folder, where its drag folders go.
    static QString temporary() { return RuntimeDir::temporaryFolder().path; }

    // The names in a server folder, sorted.
    QStringList serverNames(const QString &folder)
    {
        const ProcessRun run =
            m_sshd.asTestUser(QStringLiteral("ls -A %1").arg(Shell::quoted(folder)));
        QStringList names = RemoteText::decode(run.out).split(u'\n', Qt::SkipEmptyParts);
        names.sort();
        return names;
    }

    // The drag folders left in the temporary folder.
    QStringList dragFolders() const
    {
        QStringList found = namesIn(temporary());
        found.removeIf([](const QString &name) { return !name.startsWith(u"Quillmere-drag-"); });
        return found;
    }

    // The sftp lines that fetched something.
    QStringList getLines() const { return m_sshd.getLines(RemoteText::decode); }

    // The sftp batches that renamed something on the server.
    int renames() const
    {
        int count = 0;
        for (const QStringList &batch : m_sshd.batches(RemoteText::decode)) {
            count += int(std::count_if(batch.begin(), batch.end(), [](const QString &line) {
                return line.startsWith(QStringLiteral("rename "));
            }));
        }
        return count;
    }

    // Another window's browser, on the same server under another address.
    void startOther()
    {
        Host other = m_sshd.server(QStringLiteral("Other"));
        other.address = QStringLiteral("localhost");
        m_other = m_sockets.started(other, settings(), m_otherWork);
        QTRY_COMPARE_WITH_TIMEOUT(m_other->path(), m_otherWork, QuillmereTryMs);
    }

    // A file manager's drag of local files.
    static std::unique_ptr<QMimeData> files(const QStringList &paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }

    // The row of the Local list's folder "into", as the Local list lists it.
    std::optional<RemoteFile> localRow(const QString &id)
    {
        if (id.isEmpty())
            return std::nullopt;
        if (!QTest::qWaitFor([&] { return m_local->items({id}).size() == 1; }, QuillmereTryMs))
            return folderRow(id);
        return m_local->items({id}).first();
    }

    // Drops on the Local list and waits for its work to end.
    bool dropOnLocal(const QMimeData &data, const std::optional<RemoteFile> &into,
                     Qt::DropAction *action = nullptr)
    {
        const FileDrop drop = m_drops->localDrop();
        if (!drop.accepts(&data))
            return false;
        if (action)
            *action = drop.operation(&data, into);
        QSignalSpy done(m_drops.get(), &PanelDrops::localDropDone);
        if (!drop.perform(&data, into))
            return false;
        return done.count() > 0 || done.wait(QuillmereTryMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        {
            TempSettings language;
            AppLanguage::install(language.defaults());
        }
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        startServer(QStringLiteral("drops/work"));
        m_otherWork = m_sshd.workDir() + QStringLiteral("/drops/other");
    }

    void init()
    {
        freshSettings();
        const QString script =
            QStringLiteral("rm -rf %1 && mkdir -p %2/deep %3 && cd %2 && printf a > a.txt && "
                           "printf escaped > ../escape.txt && printf x > %3/x.txt")
                .arg(Shell::quoted(m_sshd.workDir() + QStringLiteral("/drops")),
                     Shell::quoted(m_work), Shell::quoted(m_otherWork));
        QCOMPARE(m_sshd.asTestUser(script).exitCode, 0);
        LocalPaths::removeAll(temporary());
        m_localDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_localDir->isValid());
        QVERIFY(QDir().mkpath(localFolder() + QStringLiteral("/into")));
        QVERIFY(QDir().mkpath(outside()));
        m_browser = m_sockets.started(m_sshd, settings(), m_work);
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work, QuillmereTryMs);
        QTRY_COMPARE(m_browser->files().size(), 2);
        m_local = std::make_unique<LocalBrowser>(localFolder(), settings());
        m_drops = std::make_unique<PanelDrops>(m_browser.get(), m_local.get());
        m_sshd.clearBatches();
    }

    void cleanup()
    {
        m_drops.reset();
        m_local.reset();
        closeBrowser(m_other);
        closeBrowser(m_browser);
        m_localDir.reset();
        m_settings.reset();
    }

    // Each kind of drag over the server list, onto its folder row "deep" or onto the list
    // itself: the action the list shows, what the drop starts and where things end up. Own
    // rows move into a folder row and are refused on the list itself; another window's rows
    // are copied between the servers; local files are uploaded (the usable ones of a list
    // that also holds other addresses); anything else, and our formats offered by another
    // program, is refused.
    void serverDrops_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<Qt::DropAction>("action");
        QTest::addColumn<QString>("ran");
        QTest::addColumn<QStringList>("work");
        QTest::addColumn<QStringList>("deep");
        const QString deep = QStringLiteral("deep");
        const QStringList start{QStringLiteral("a.txt"), deep};
        const auto with = [](QStringList names, const QString &name) {
            names.append(name);
            names.sort();
            return names;
        };
        const struct {
            const char *name;
            const char *kind;
        } kinds[] = {{"own rows", "own"},    {"another window's rows", "other"},
                     {"file URLs", "files"}, {"file URLs among other addresses", "mixed"},
                     {"other data", "text"}, {"our formats from another program", "ours"}};
        for (const auto &kind : kinds) {
            const QString k = QLatin1String(kind.kind);
            for (const bool folder : {true, false}) {
                const QByteArray name =
                    QByteArray(kind.name) + (folder ? " onto a folder row" : " onto empty space");
                Qt::DropAction action = Qt::IgnoreAction;
                QString ran = QStringLiteral("nothing");
                QStringList work = start;
                QStringList inside;
                if (k == QLatin1String("own") && folder) {
                    action = Qt::MoveAction;
                    ran = QStringLiteral("move");
                    work = {deep};
                    inside = {QStringLiteral("a.txt")};
                } else if (k == QLatin1String("other")) {
                    action = Qt::CopyAction;
                    ran = QStringLiteral("bring");
                } else if (k == QLatin1String("files") || k == QLatin1String("mixed")) {
                    action = Qt::CopyAction;
                    ran = QStringLiteral("upload");
                }
                const QString arrived = k == QLatin1String("other") ? QStringLiteral("x.txt")
                                                                    : QStringLiteral("up.txt");
                if (ran == QLatin1String("bring") || ran == QLatin1String("upload")) {
                    if (folder)
                        inside = {arrived};
                    else
                        work = with(start, arrived);
                }
                QTest::newRow(name.constData())
                    << k << (folder ? deep : QString()) << action << ran << work << inside;
            }
        }
    }
    void serverDrops()
    {
        QFETCH(QString, kind);
        QFETCH(QString, onto);
        QFETCH(Qt::DropAction, action);
        QFETCH(QString, ran);
        QFETCH(QStringList, work);
        QFETCH(QStringList, deep);
        const QString up = m_localDir->filePath(QStringLiteral("outside/up.txt"));
        QVERIFY(write(up, "up"));
        std::unique_ptr<QMimeData> data;
        if (kind == QLatin1String("own")) {
            data = std::make_unique<ServerDragData>(*m_browser,
                                                    m_browser->items({QStringLiteral("a.txt")}));
        } else if (kind == QLatin1String("other")) {
            startOther();
            QTRY_COMPARE(m_other->files().size(), 1);
            data = std::make_unique<ServerDragData>(*m_other, m_other->files());
        } else if (kind == QLatin1String("files")) {
            data = files({up});
        } else if (kind == QLatin1String("mixed")) {
            data = std::make_unique<QMimeData>();
            data->setUrls({QUrl(QStringLiteral("https://example.com/up.txt")),
                           QUrl(QStringLiteral("file://[broken")), QUrl::fromLocalFile(up),
                           QUrl(QStringLiteral("sftp://example.com/etc/passwd"))});
        } else if (kind == QLatin1String("text")) {
            data = std::make_unique<QMimeData>();
            data->setText(up);
        } else {
            // Exactly what our own drag carries, but made by someone else.
            const QStringList paths{m_work + QStringLiteral("/a.txt")};
            data = std::make_unique<QMimeData>();
            data->setData(QLatin1String(SFTP::kServerItemType),
                          SFTP::encodeServerItems(m_browser->id(), paths));
            data->setData(QLatin1String(RemotePaths::MimeType), RemotePaths::encode(paths));
        }
        const std::optional<RemoteFile> into =
            onto.isEmpty() ? std::nullopt : std::optional<RemoteFile>(m_browser->items({onto})[0]);

        const FileDrop drop = m_drops->serverDrop();
        QCOMPARE(drop.operation(data.get(), into), action);
        QCOMPARE(drop.perform(data.get(), into), ran != QLatin1String("nothing"));

        QTRY_COMPARE_WITH_TIMEOUT(serverNames(m_work + QStringLiteral("/deep")), deep,
                                  QuillmereTryMs);
        QTRY_COMPARE_WITH_TIMEOUT(serverNames(m_work), work, QuillmereTryMs);
        QVERIFY(transfersEnded(*m_browser));
        const int transfers = int(queueOf(*m_browser).transfers().count());
        QCOMPARE(transfers,
                 ran == QLatin1String("upload") || ran == QLatin1String("bring") ? 1 : 0);
        if (ran == QLatin1String("move"))
            QVERIFY(renames() > 0);
        if (ran == QLatin1String("nothing"))
            QCOMPARE(m_sshd.batches(RemoteText::decode).size(), 0);
        QCOMPARE(m_browser->problem(), std::nullopt);
        // What a drag of server rows offers as files is never fetched for a server drop.
        QCOMPARE(dragFolders(), QStringList());
        if (m_other)
            QCOMPARE(serverNames(m_otherWork), QStringList{QStringLiteral("x.txt")});
    }

    // Own rows onto one of the dragged folders, or a folder inside one: nothing moves.
    void ownFolderOntoItselfRefused_data()
    {
        QTest::addColumn<QString>("onto");
        QTest::newRow("the folder itself") << QStringLiteral("deep");
        QTest::newRow("a folder inside it") << QStringLiteral("deep/inner");
    }
    void ownFolderOntoItselfRefused()
    {
        QFETCH(QString, onto);
        QCOMPARE(
            m_sshd.asTestUser(QStringLiteral("mkdir %1").arg(Shell::quoted(m_work + "/deep/inner")))
                .exitCode,
            0);
        m_browser->toggle(m_browser->items({QStringLiteral("deep")}).first());
        QTRY_VERIFY(m_browser->children().contains(QStringLiteral("deep")));
        m_sshd.clearBatches();
        const std::unique_ptr<ServerDragData> data = std::make_unique<ServerDragData>(
            *m_browser, m_browser->items({QStringLiteral("deep")}));
        const QList<RemoteFile> target = m_browser->items({onto});
        QCOMPARE(target.size(), 1);

        const FileDrop drop = m_drops->serverDrop();
        QCOMPARE(drop.operation(data.get(), target.first()), Qt::IgnoreAction);
        QVERIFY(!drop.perform(data.get(), target.first()));
        QCOMPARE(m_sshd.batches(RemoteText::decode).size(), 0);
        QCOMPARE(serverNames(m_work + QStringLiteral("/deep")), QStringList{"inner"});
    }

    // Until the server list is ready, a drop that would act on it is refused and starts
    // nothing.
    void serverDropsWaitForReady_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("another window's rows") << QStringLiteral("other");
        QTest::newRow("file URLs") << QStringLiteral("files");
    }
    void serverDropsWaitForReady()
    {
        QFETCH(QString, kind);
        std::unique_ptr<FileBrowser> waiting = m_sockets.browser(m_sshd, settings());
        QCOMPARE(waiting->status(), FileBrowser::Status::connecting());
        PanelDrops drops(waiting.get(), nullptr);
        const QString up = m_localDir->filePath(QStringLiteral("outside/up.txt"));
        QVERIFY(write(up, "up"));
        std::unique_ptr<QMimeData> data =
            kind == QLatin1String("other")
                ? std::unique_ptr<QMimeData>(
                      std::make_unique<ServerDragData>(*m_browser, m_browser->files()))
                : files({up});
        const FileDrop drop = drops.serverDrop();
        QCOMPARE(drop.operation(data.get(), std::nullopt), Qt::CopyAction);
        QVERIFY(!drop.perform(data.get(), std::nullopt));
        QCOMPARE(transfersOf(*waiting).status().pending, 0);
        QCOMPARE(queueOf(*waiting).transfers().count(), 0);
        awaitTask(waiting->close());
    }

    // A server row dropped on the Local list is fetched and placed in the folder row, or in
    // the folder shown: under its own name when free, else with " 2" before the extension;
    // the drop is a copy and its drag folder is gone after.
    void serverRowsOntoLocal_data()
    {
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("arrives");
        QTest::newRow("folder row, name free") << QStringLiteral("into") << false << "a.txt";
        QTest::newRow("folder row, name taken") << QStringLiteral("into") << true << "a 2.txt";
        QTest::newRow("empty space, name taken") << QString() << true << "a 2.txt";
    }
    void serverRowsOntoLocal()
    {
        QFETCH(QString, onto);
        QFETCH(bool, taken);
        QFETCH(QString, arrives);
        const QString folder = onto.isEmpty() ? localFolder() : localFolder() + u'/' + onto;
        if (taken)
            QVERIFY(write(folder + QStringLiteral("/a.txt"), "local"));
        const QStringList before = namesIn(folder);
        const std::unique_ptr<ServerDragData> data = std::make_unique<ServerDragData>(
            *m_browser, m_browser->items({QStringLiteral("a.txt")}));

        Qt::DropAction action = Qt::IgnoreAction;
        QVERIFY(dropOnLocal(*data, localRow(onto), &action));
        QCOMPARE(action, Qt::CopyAction);
        QStringList expected = before;
        expected.append(arrives);
        expected.sort();
        QCOMPARE(namesIn(folder), expected);
        QCOMPARE(content(folder + u'/' + arrives), QByteArray("a"));
        if (taken)
            QCOMPARE(content(folder + QStringLiteral("/a.txt")), QByteArray("local"));
        QCOMPARE(dragFolders(), QStringList());
        QCOMPARE(m_local->problem(), std::nullopt);
        // Still on the server: a copy.
        QCOMPARE(serverNames(m_work), (QStringList{QStringLiteral("a.txt"), "deep"}));
    }

    // A server name that could lead out of the folder, or that is no usable local name, is
    // refused before anything is written, with the downloads' message; nothing lands in or
    // beside the Local list's folder.
    void hostileServerNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        const auto refused = [](const QString &name) {
            return std::make_tuple(name, LocalName::refusal(name));
        };
        const auto add = [](const char *title, const std::tuple<QString, QString> &row) {
            QTest::newRow(title) << std::get<0>(row) << std::get<1>(row);
        };
        add("up one folder, to a file that is there", refused(QStringLiteral("../escape.txt")));
        add("the folder above", refused(QStringLiteral("..")));
        add("a slash", refused(QStringLiteral("deep/../../escape.txt")));
        add("an escape", refused(QStringLiteral("bad\x1b[31mname.txt")));
        // Refused a step earlier: sftp can't be told such a path.
        QTest::newRow("a line break")
            << QStringLiteral("bad\nname.txt")
            << QStringLiteral("Quillmere can't download names with a line break.");
    }
    void hostileServerNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        RemoteFile row;
        row.name = name;
        row.kind = RemoteFile::Kind::File;
        const QStringList beside = namesIn(m_localDir->path());
        const std::unique_ptr<ServerDragData> data =
            std::make_unique<ServerDragData>(*m_browser, QList<RemoteFile>{row});

        QVERIFY(dropOnLocal(*data, localRow(QStringLiteral("into"))));
        QCOMPARE(namesIn(localFolder() + QStringLiteral("/into")), QStringList());
        QCOMPARE(namesIn(localFolder()), QStringList{QStringLiteral("into")});
        QCOMPARE(namesIn(m_localDir->path()), beside);
        QCOMPARE(m_browser->problem(), problem);
        QCOMPARE(dragFolders(), QStringList());
        QCOMPARE(getLines(), QStringList());
    }

    // A delivered item that can't be moved into place: the Local list's problem line says so,
    // and its drag folder stays for the clean-up at quit.
    void failedPlacementShown()
    {
        const std::unique_ptr<ServerDragData> data = std::make_unique<ServerDragData>(
            *m_browser, m_browser->items({QStringLiteral("a.txt")}));
        // A folder row whose folder went meanwhile.
        QVERIFY(dropOnLocal(*data, folderRow(QStringLiteral("gone"))));
        QVERIFY(m_local->problem());
        QVERIFY2(m_local->problem()->contains(QStringLiteral("“a.txt”")),
                 qPrintable(*m_local->problem()));
        const QStringList left = dragFolders();
        QCOMPARE(left.size(), 1);
        QCOMPARE(namesIn(temporary() + u'/' + left.first()), QStringList{"a.txt"});
    }

    // Local files dropped on the Local list move into the folder row, or the folder shown,
    // and the drop reports a copy, so the drag's source removes nothing itself. Of a list that
    // also holds other addresses, the local files go.
    void localFilesOntoLocal_data()
    {
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("mixed");
        QTest::newRow("folder row") << QStringLiteral("into") << false;
        QTest::newRow("empty space") << QString() << false;
        QTest::newRow("among other addresses") << QStringLiteral("into") << true;
    }
    void localFilesOntoLocal()
    {
        QFETCH(QString, onto);
        QFETCH(bool, mixed);
        const QStringList paths{outside() + QStringLiteral("/one.txt"),
                                outside() + QStringLiteral("/two.txt")};
        for (const QString &path : paths)
            QVERIFY(write(path, QFileInfo(path).fileName().toUtf8()));
        std::unique_ptr<QMimeData> data = files(paths);
        if (mixed) {
            QList<QUrl> urls = data->urls();
            urls.prepend(QUrl(QStringLiteral("https://example.com/three.txt")));
            urls.insert(2, QUrl(QStringLiteral("file://[broken")));
            urls.append(QUrl());
            data->setUrls(urls);
        }
        const QString folder = onto.isEmpty() ? localFolder() : localFolder() + u'/' + onto;

        Qt::DropAction action = Qt::IgnoreAction;
        QVERIFY(dropOnLocal(*data, localRow(onto), &action));
        QCOMPARE(action, Qt::CopyAction);
        QStringList expected{QStringLiteral("one.txt"), QStringLiteral("two.txt")};
        if (onto.isEmpty())
            expected.prepend(QStringLiteral("into"));
        QCOMPARE(namesIn(folder), expected);
        QCOMPARE(content(folder + QStringLiteral("/two.txt")), QByteArray("two.txt"));
        QCOMPARE(namesIn(outside()), QStringList());
    }

    // Another program's data without files is kept in the folder as "Dropped item" with the
    // suffix of its first format that is neither ours nor the toolkit's own, under a free
    // name; without such a format, or when it is our own data without files, nothing is
    // written, and the drop is taken all the same.
    void foreignDataKept_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("kept");
        const QString serverItem = QLatin1String(SFTP::kServerItemType);
        const QString remotePath = QLatin1String(RemotePaths::MimeType);
        QTest::newRow("text") << false << QStringList{"text/plain"} << false << "Dropped item.txt";
        QTest::newRow("text, its name taken")
            << false << QStringList{"text/plain"} << true << "Dropped item 2.txt";
        QTest::newRow("after the toolkit's formats")
            << false
            << QStringList{"application/x-qt-windows-mime;value=\"x\"", "x-special/thing",
                           "chromium/x-source-url", "text/x-moz-url-priv", "text/html"}
            << false << "Dropped item.html";
        QTest::newRow("after ours")
            << false << QStringList{serverItem, "image/png"} << false << "Dropped item.png";
        QTest::newRow("an unknown format")
            << false << QStringList{"application/x-quite-unknown"} << false << "Dropped item";
        QTest::newRow("our formats only, from another program")
            << false << QStringList{serverItem, remotePath} << false << QString();
        QTest::newRow("the toolkit's formats only")
            << false << QStringList{"x-special/gnome-icon-list"} << false << QString();
        QTest::newRow("our own data without files")
            << true << QStringList{serverItem, remotePath} << false << QString();
    }
    void foreignDataKept()
    {
        QFETCH(bool, own);
        QFETCH(QStringList, formats);
        QFETCH(bool, taken);
        QFETCH(QString, kept);
        if (taken)
            QVERIFY(write(localFolder() + QStringLiteral("/Dropped item.txt"), "earlier"));
        const QStringList before = namesIn(localFolder());
        std::unique_ptr<QMimeData> data(own ? new OwnMimeData : new QMimeData);
        const QStringList paths{m_work + QStringLiteral("/a.txt")};
        for (const QString &format : formats) {
            if (format == QLatin1String(SFTP::kServerItemType))
                data->setData(format, SFTP::encodeServerItems(m_browser->id(), paths));
            else if (format == QLatin1String(RemotePaths::MimeType))
                data->setData(format, RemotePaths::encode(paths));
            else
                data->setData(format, "data of " + format.toUtf8());
        }

        Qt::DropAction action = Qt::IgnoreAction;
        QVERIFY(dropOnLocal(*data, std::nullopt, &action));
        QCOMPARE(action, Qt::CopyAction);
        QStringList expected = before;
        if (!kept.isEmpty())
            expected.append(kept);
        expected.sort();
        QCOMPARE(namesIn(localFolder()), expected);
        if (!kept.isEmpty()) {
            const auto format = std::find_if(formats.begin(), formats.end(), [](const QString &f) {
                return !f.startsWith(u"app.quillmere.") && !f.startsWith(u"application/x-qt-") &&
                       !f.startsWith(u"x-special/") && !f.startsWith(u"chromium/") &&
                       !f.startsWith(u"text/x-moz-");
            });
            QVERIFY(format != formats.end());
            QCOMPARE(content(localFolder() + u'/' + kept),
                     QByteArray("data of " + format->toUtf8()));
        }
        // Nothing was fetched from the server for it.
        QCOMPARE(queueOf(*m_browser).transfers().count(), 0);
        QCOMPARE(m_local->problem(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestPanelDrops)
#include "tst_paneldrops.moc"
