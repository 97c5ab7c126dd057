#include "AwaitTask.h"
#include "BusyPool.h"
#include "ModelRows.h"
#include "ModelSignals.h"
#include "TempSettings.h"
#include "files/FileListModel.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "remote/LocalPaths.h"
#include "remote/ReadingPool.h"
#include "remote/RemoteText.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QItemSelectionModel>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// The local list: its rows read from a real folder off the main thread, expanded folders
// listed inside their rows, opening and the history, and changes on disk seen by watching and
// taken in place by the file list (checked by the model tester).
class TestLocalBrowser : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<LocalBrowser> m_browser;
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    static bool write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    QStringList names(const QModelIndex &parent = {}) const { return rowNames(*m_model, parent); }

    QString cell(const QString &id, int column) const { return rowCell(*m_model, id, column); }

    QSet<QString> ids(const QList<RemoteFile> &rows) const
    {
        QSet<QString> found;
        for (const RemoteFile &row : rows)
            found.insert(row.id());
        return found;
    }

    RemoteFile row(const QString &id) const
    {
        const QList<RemoteFile> found = m_browser->items({id});
        return found.isEmpty() ? RemoteFile() : found.first();
    }

    // Expands a row and waits for its rows.
    bool expand(const QString &id)
    {
        m_browser->toggle(row(id));
        return QTest::qWaitFor([&] { return m_browser->children().contains(id); }, QuillmereTryMs);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_settings = std::make_unique<TempSettings>();
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("docs/deeper")));
        QVERIFY(write(path(QStringLiteral("notes.txt")), "hello"));
        QVERIFY(write(path(QStringLiteral(".hidden")), ""));
        QVERIFY(write(path(QStringLiteral("docs/inner.md")), "# x\n"));
        QVERIFY(QFile::link(QStringLiteral("docs"), path(QStringLiteral("todocs"))));
        QVERIFY(QFile::link(QStringLiteral("notes.txt"), path(QStringLiteral("tonotes"))));
        QVERIFY(QFile::link(QStringLiteral("nowhere"), path(QStringLiteral("broken"))));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("notes.txt")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        m_browser = std::make_unique<LocalBrowser>(m_dir->path(), m_settings->defaults());
        m_model = std::make_unique<FileListModel>(m_browser.get());
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QTRY_COMPARE(m_model->rowCount(), 5);
        QTRY_VERIFY(m_browser->watched().contains(QString()));
    }

    void cleanup()
    {
        m_tester.reset();
        m_model.reset();
        m_browser.reset();
        m_settings.reset();
        // Names that are not UTF-8 are beyond Qt's removal.
        LocalPaths::removeAll(m_dir->path());
        m_dir.reset();
    }

    void rowsOfAFolder()
    {
        QCOMPARE(names(), (QStringList{"docs", "todocs", "broken", "notes.txt", "tonotes"}));
        QCOMPARE(m_browser->listing().folder, m_dir->path());
        QCOMPARE(m_browser->folder(), m_dir->path());
        QCOMPARE(cell(QStringLiteral("notes.txt"), FileListModel::SizeColumn),
                 QStringLiteral("5 bytes"));
        QVERIFY(
            m_model->indexOf(QStringLiteral("todocs")).data(FileListModel::FolderRole).toBool());
        QVERIFY(
            !m_model->indexOf(QStringLiteral("tonotes")).data(FileListModel::FolderRole).toBool());
        QVERIFY(!cell(QStringLiteral("notes.txt"), FileListModel::ModifiedColumn).isEmpty());
        // Hidden files are rows; the list shows them when asked to.
        QVERIFY(ids(m_browser->files()).contains(QStringLiteral(".hidden")));
        m_model->setShowHidden(true);
        QVERIFY(m_model->indexOf(QStringLiteral(".hidden")).isValid());
    }

    // Each row as the item itself says, a link's own attributes, a link to a folder listed as
    // a folder.
    void rows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("folderLink");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<qint64>("size");
        QTest::newRow("file") << "notes.txt" << int(RemoteFile::Kind::File) << false << "-rw-r-----"
                              << qint64(5);
        QTest::newRow("hidden file")
            << ".hidden" << int(RemoteFile::Kind::File) << false << "-rw-------" << qint64(0);
        QTest::newRow("folder") << "docs" << int(RemoteFile::Kind::Folder) << false << "drwx--x--x"
                                << qint64(0);
        QTest::newRow("link to a folder")
            << "todocs" << int(RemoteFile::Kind::Folder) << true << "drwxrwxrwx" << qint64(0);
        QTest::newRow("link to a file")
            << "tonotes" << int(RemoteFile::Kind::Link) << false << "lrwxrwxrwx" << qint64(9);
        QTest::newRow("broken link")
            << "broken" << int(RemoteFile::Kind::Link) << false << "lrwxrwxrwx" << qint64(7);
    }
    void rows()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(bool, folderLink);
        QFETCH(QString, mode);
        QFETCH(qint64, size);
        QVERIFY(QFile::setPermissions(path(QStringLiteral(".hidden")),
                                      QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(::chmod(QFile::encodeName(path(QStringLiteral("docs"))).constData(), 0711) == 0);
        const QList<RemoteFile> rows = LocalBrowser::read(m_dir->path(), QStringLiteral("up"));
        QCOMPARE(rows.size(), 6);
        const auto found = std::find_if(rows.cbegin(), rows.cend(),
                                        [&](const RemoteFile &row) { return row.name == name; });
        QVERIFY(found != rows.cend());
        QCOMPARE(int(found->kind), kind);
        QCOMPARE(found->folderLink, folderLink);
        QCOMPARE(found->mode, mode);
        QCOMPARE(found->size, size);
        QCOMPARE(found->parent, QStringLiteral("up"));
        QCOMPARE(found->id(), QStringLiteral("up/") + name);
        QVERIFY(!found->dayOnly);
        struct stat item {};
        QCOMPARE(::lstat(QFile::encodeName(path(name)).constData(), &item), 0);
        QCOMPARE(found->modified.toMSecsSinceEpoch(),
                 qint64(item.st_mtim.tv_sec) * 1000 + item.st_mtim.tv_nsec / 1000000);
        // The same row for the item alone, at the top level.
        RemoteFile top = *found;
        top.parent.clear();
        QCOMPARE(LocalBrowser::item(path(name)), top);
    }

    // Owners and groups by their account names, looked up per listing; an id without a name
    // shows nothing rather than a number.
    void owners_data()
    {
        QTest::addColumn<uint>("uid");
        QTest::addColumn<uint>("gid");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("group");
        QTest::newRow("root") << 0u << 0u << "root"
                              << "root";
        QTest::newRow("nobody") << 65534u << 65534u << "nobody"
                                << "nogroup";
        QTest::newRow("no names") << 123456u << 123457u << QString() << QString();
    }
    void owners()
    {
        QFETCH(uint, uid);
        QFETCH(uint, gid);
        QFETCH(QString, owner);
        QFETCH(QString, group);
        QCOMPARE(::geteuid(), uid_t(0));
        const QByteArray file = QFile::encodeName(path(QStringLiteral("notes.txt")));
        QCOMPARE(::chown(file.constData(), uid, gid), 0);
        const RemoteFile row = LocalBrowser::item(path(QStringLiteral("notes.txt")));
        QCOMPARE(row.owner, owner);
        QCOMPARE(row.group, group);
    }

    // A name that is not UTF-8 lists by its bytes and is read by them; a folder so named is
    // expanded, but Qt's watcher can't name it, so it is not watched.
    void namesThatAreNotUtf8()
    {
        const QByteArray folder = QFile::encodeName(m_dir->path()) + "/d\xff";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        const int fd = ::open((folder + "/caf\xe9").constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const QString name = RemoteText::decode("d\xff");
        m_browser->reload();
        QTRY_VERIFY(ids(m_browser->files()).contains(name));
        QVERIFY(expand(name));
        QCOMPARE(ids(m_browser->children().value(name)),
                 QSet<QString>{name + QLatin1Char('/') + RemoteText::decode("caf\xe9")});
        QCOMPARE(m_browser->watched(), QSet<QString>{QString()});
    }

    void unreadableFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << "missing"
                                 << "Can't open the folder “missing”: No such file or directory";
        QTest::newRow("a file") << "notes.txt"
                                << "Can't open the folder “notes.txt”: Not a directory";
        QTest::newRow("a broken link")
            << "broken"
            << "Can't open the folder “broken”: No such file or directory";
    }
    // A folder that can't be listed changes nothing but the problem line; the next folder
    // that can clears it.
    void unreadableFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        try {
            LocalBrowser::read(path(name));
            QFAIL("read a folder that is not there");
        } catch (const LocalBrowser::Failure &failure) {
            QCOMPARE(failure.message(), problem);
        }
        QVERIFY(expand(QStringLiteral("docs")));
        QVERIFY(awaitTask(m_browser->open(path(QStringLiteral("docs/deeper")), true)) == true);
        QVERIFY(awaitTask(m_browser->open(m_dir->path(), true)) == true);
        QVERIFY(expand(QStringLiteral("docs")));
        const FileListing before = m_browser->listing();
        const FolderHistory<QString> history = m_browser->history();
        // Watches are made on a thread of their own.
        QTRY_COMPARE(m_browser->watched(), (QSet<QString>{QString(), QStringLiteral("docs")}));
        const QSet<QString> watched = m_browser->watched();

        QCOMPARE(awaitTask(m_browser->open(path(name), true)), std::optional<bool>(false));
        QCOMPARE(m_browser->problem(), std::optional<QString>(problem));
        QCOMPARE(m_browser->folder(), m_dir->path());
        QCOMPARE(m_browser->listing().rows, before.rows);
        QCOMPARE(m_browser->opened(), before.expanded);
        QCOMPARE(m_browser->children(), before.children);
        QCOMPARE(m_browser->history(), history);
        QCOMPARE(m_browser->watched(), watched);

        QCOMPARE(awaitTask(m_browser->open(path(QStringLiteral("docs")), true)),
                 std::optional<bool>(true));
        QCOMPARE(m_browser->problem(), std::nullopt);
    }

    // Opening the folder shown keeps its expanded folders and watches them again; another
    // folder collapses them and goes into the history; Back and Forward step through it.
    void openingAndHistory()
    {
        QVERIFY(expand(QStringLiteral("docs")));
        QVERIFY(expand(QStringLiteral("docs/deeper")));
        QCOMPARE(awaitTask(m_browser->open(m_dir->path() + QStringLiteral("/"), true)),
                 std::optional<bool>(true));
        QCOMPARE(m_browser->opened(),
                 (QSet<QString>{QStringLiteral("docs"), QStringLiteral("docs/deeper")}));
        QCOMPARE(m_browser->watched(),
                 (QSet<QString>{QString(), QStringLiteral("docs"), QStringLiteral("docs/deeper")}));
        QVERIFY(m_browser->history().earlier.isEmpty());

        const QString docs = path(QStringLiteral("docs"));
        const QString deeper = path(QStringLiteral("docs/deeper"));
        QVERIFY(awaitTask(m_browser->open(docs, true)) == true);
        QVERIFY(m_browser->opened().isEmpty());
        QVERIFY(m_browser->children().isEmpty());
        QCOMPARE(m_browser->watched(), QSet<QString>{QString()});
        QVERIFY(awaitTask(m_browser->open(QStringLiteral("deeper"), true)) == true);
        QCOMPARE(m_browser->folder(), deeper);
        QCOMPARE(m_browser->history().earlier, (QStringList{m_dir->path(), docs}));

        m_browser->go(true);
        QTRY_COMPARE(m_browser->folder(), docs);
        QCOMPARE(m_browser->history().later, QStringList{deeper});
        m_browser->go(false);
        QTRY_COMPARE(m_browser->folder(), deeper);
        QCOMPARE(m_browser->history().earlier, (QStringList{m_dir->path(), docs}));

        // A step to a folder that has gone leaves the history as it was.
        QVERIFY(QDir(m_dir->path()).rename(QStringLiteral("docs"), QStringLiteral("docs2")));
        const FolderHistory<QString> history = m_browser->history();
        QSignalSpy problem(m_browser.get(), &LocalBrowser::problemChanged);
        m_browser->go(true);
        QTRY_COMPARE(problem.count(), 1);
        QCOMPARE(m_browser->folder(), deeper);
        QCOMPARE(m_browser->history(), history);
        QVERIFY(awaitTask(m_browser->open(m_dir->path(), true)) == true);
        QCOMPARE(m_browser->history().earlier, (QStringList{m_dir->path(), docs, deeper}));
        QVERIFY(m_browser->history().later.isEmpty());
    }

    // Of two opens under way, only the later one is shown.
    void onlyTheLatestOpenLands()
    {
        // Every thread of the pool busy: both readings wait, so that the first can't land
        // before the second open starts.
        BusyPool busy(localFilesPool());
        QCoro::Task<std::optional<bool>> first =
            m_browser->open(path(QStringLiteral("docs")), true);
        QCoro::Task<std::optional<bool>> second =
            m_browser->open(path(QStringLiteral("docs/deeper")), true);
        busy.release();
        QCOMPARE(awaitTask(std::move(first)), std::nullopt);
        QCOMPARE(awaitTask(std::move(second)), std::optional<bool>(true));
        QCOMPARE(m_browser->folder(), path(QStringLiteral("docs/deeper")));
        QCOMPARE(m_browser->history().earlier, QStringList{m_dir->path()});
    }

    // An open that another overtakes while its folder's watch is being made leaves only the
    // later folder watched: a change there is listed.
    void watchOfAnOvertakenOpen()
    {
        const QString docs = path(QStringLiteral("docs"));
        const QString deeper = path(QStringLiteral("docs/deeper"));
        QCoro::Task<std::optional<bool>> first = m_browser->open(docs, true);
        QTRY_COMPARE(m_browser->folder(), docs);
        QCoro::Task<std::optional<bool>> second = m_browser->open(deeper, true);
        QCOMPARE(awaitTask(std::move(first)), std::optional<bool>(true));
        QCOMPARE(awaitTask(std::move(second)), std::optional<bool>(true));
        QCOMPARE(m_browser->folder(), deeper);
        QCOMPARE(m_browser->watched(), QSet<QString>{QString()});
        QVERIFY(write(path(QStringLiteral("docs/deeper/new")), "n"));
        QTRY_VERIFY(ids(m_browser->files()).contains(QStringLiteral("new")));
    }

    // Three files made within a tenth of a second make one listing, not three.
    void aBurstOfChangesIsListedOnce()
    {
        int listings = 0;
        connect(m_browser.get(), &LocalBrowser::loadingChanged, this, [&] {
            if (m_browser->loading())
                ++listings;
        });
        // The test's own watcher paces the burst: each file is made once the last one was
        // reported.
        QFileSystemWatcher paced({m_dir->path()});
        QSignalSpy reported(&paced, &QFileSystemWatcher::directoryChanged);
        for (const char *name : {"one", "two", "three"}) {
            QVERIFY(write(path(QString::fromLatin1(name)), name));
            QVERIFY(reported.wait(QuillmereTryMs));
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(ids(m_browser->files()).contains(QStringLiteral("three")));
        QVERIFY(ids(m_browser->files()).contains(QStringLiteral("one")));
        QTRY_VERIFY(!m_browser->loading());
        QCOMPARE(listings, 1);

        // The next change is listed on its own.
        QVERIFY(write(path(QStringLiteral("four")), "4"));
        QTRY_VERIFY(ids(m_browser->files()).contains(QStringLiteral("four")));
        QTRY_VERIFY(!m_browser->loading());
        QCOMPARE(listings, 2);
    }

    // An expanded folder is watched too, before its rows show, so that no change made after
    // is missed; one that has gone collapses with everything expanded below it, without a
    // word.
    void watchedExpandedFolders()
    {
        QVERIFY(expand(QStringLiteral("docs")));
        QVERIFY(expand(QStringLiteral("docs/deeper")));
        QVERIFY(m_browser->watched().contains(QStringLiteral("docs/deeper")));
        QVERIFY(write(path(QStringLiteral("docs/deeper/new")), "n"));
        QTRY_COMPARE(ids(m_browser->children().value(QStringLiteral("docs/deeper"))),
                     QSet<QString>{QStringLiteral("docs/deeper/new")});
        QVERIFY(QDir(path(QStringLiteral("docs"))).removeRecursively());
        QTRY_VERIFY(m_browser->opened().isEmpty());
        QVERIFY(m_browser->children().isEmpty());
        QTRY_COMPARE(m_browser->watched(), QSet<QString>{QString()});
        QTRY_VERIFY(!ids(m_browser->files()).contains(QStringLiteral("docs")));
        QCOMPARE(m_browser->problem(), std::nullopt);
    }

    // Opening the folder shown again keeps watching it, also when it was made anew meanwhile
    // at the same place: a change in it is listed.
    void reopenedFolderStaysWatched_data()
    {
        QTest::addColumn<bool>("madeAnew");
        QTest::newRow("the same folder") << false;
        QTest::newRow("made anew") << true;
    }
    void reopenedFolderStaysWatched()
    {
        QFETCH(bool, madeAnew);
        const QString docs = path(QStringLiteral("docs"));
        QCOMPARE(awaitTask(m_browser->open(docs, true)), std::optional<bool>(true));
        if (madeAnew) {
            QVERIFY(QDir(docs).removeRecursively());
            QVERIFY(QDir().mkpath(docs));
            // The changes it saw are listed: only a watch of the new folder sees the next.
            QTRY_VERIFY(m_browser->files().isEmpty());
        }
        QCOMPARE(awaitTask(m_browser->open(docs, false)), std::optional<bool>(true));
        QCOMPARE(m_browser->watched(), QSet<QString>{QString()});
        QVERIFY(write(path(QStringLiteral("docs/new")), "n"));
        QTRY_VERIFY(ids(m_browser->files()).contains(QStringLiteral("new")));
    }

    // Names the user's filters match leave the rows at once when the filters change.
    void nameFilters()
    {
        QVERIFY(expand(QStringLiteral("docs")));
        m_settings->defaults().set(Settings::FilesFilters, QStringLiteral("*.md, notes.*"));
        m_settings->defaults().set(Settings::FilesHideFiltered, true);
        NotificationHub::instance().postNameFiltersChanged();
        QTRY_VERIFY(!ids(m_browser->files()).contains(QStringLiteral("notes.txt")));
        QTRY_COMPARE(ids(m_browser->children().value(QStringLiteral("docs"))),
                     QSet<QString>{QStringLiteral("docs/deeper")});
        QVERIFY(ids(m_browser->files()).contains(QStringLiteral("tonotes")));
    }

    // Changes on disk while folders are expanded two levels deep: rows change in place, and
    // the selected and expanded rows stay so.
    void changesWhileExpanded()
    {
        m_model->setExpanded(m_model->indexOf(QStringLiteral("docs")), true);
        QTRY_COMPARE(names(m_model->indexOf(QStringLiteral("docs"))),
                     (QStringList{"deeper", "inner.md"}));
        m_model->setExpanded(m_model->indexOf(QStringLiteral("docs/deeper")), true);
        QTRY_VERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("docs/deeper"))));
        for (const char *id : {"notes.txt", "docs/inner.md"})
            m_model->selectionModel()->select(m_model->indexOf(QString::fromLatin1(id)),
                                              QItemSelectionModel::Select |
                                                  QItemSelectionModel::Rows);

        const ModelSignals counted(*m_model);
        QVERIFY(QFile::rename(path(QStringLiteral("tonotes")), path(QStringLiteral("alink"))));
        QVERIFY(write(path(QStringLiteral("docs/deeper/x")), "x"));
        m_browser->reload();
        QTRY_COMPARE(names(m_model->indexOf(QStringLiteral("docs/deeper"))), QStringList{"x"});
        QTRY_COMPARE(names(), (QStringList{"docs", "todocs", "alink", "broken", "notes.txt"}));
        QCOMPARE(counted.resets, 0);
        QCOMPARE(counted.layouts, 0);
        QCOMPARE(counted.removed, 1);
        QCOMPARE(counted.inserted, 2);
        QVERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("docs"))));
        QVERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("docs/deeper"))));
        const QModelIndexList selected = m_model->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 2);
        for (const QModelIndex &index : selected)
            QVERIFY(index == m_model->indexOf(QStringLiteral("notes.txt")) ||
                    index == m_model->indexOf(QStringLiteral("docs/inner.md")));

        // An expanded folder gone from disk can't stay expanded.
        QVERIFY(QDir(path(QStringLiteral("docs/deeper"))).removeRecursively());
        m_browser->reload();
        QTRY_VERIFY(!m_model->indexOf(QStringLiteral("docs/deeper")).isValid());
        QTRY_VERIFY(!m_browser->listing().expanded.contains(QStringLiteral("docs/deeper")));
        QVERIFY(m_model->isExpanded(m_model->indexOf(QStringLiteral("docs"))));
    }

    // Another folder is another list: one reset, once its rows are read.
    void anotherFolder()
    {
        QSignalSpy folder(m_browser.get(), &LocalBrowser::folderChanged);
        const ModelSignals counted(*m_model);
        m_browser->setFolder(path(QStringLiteral("docs")));
        QTRY_COMPARE(folder.size(), 1);
        QCOMPARE(m_browser->folder(), path(QStringLiteral("docs")));
        QTRY_COMPARE(names(), (QStringList{"deeper", "inner.md"}));
        QCOMPARE(counted.resets, 1);
        QCOMPARE(counted.inserted + counted.removed, 0);
    }
};

QTEST_GUILESS_MAIN(TestLocalBrowser)
#include "tst_localbrowser.moc"
