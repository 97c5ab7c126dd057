#include "AwaitTask.h"
#include "BusyPool.h"
#include "LocalFileBytes.h"
#include "PanelOnSshd.h"
#include "QueuedEvents.h"
#include "TempSettings.h"
#include "TransfersOf.h"
#include "files/FileListModel.h"
#include "files/FileTransfers.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/LocalFiles.h"
#include "files/ServerItems.h"
#include "files/ui/FileTable.h"
#include "files/ui/FilterField.h"
#include "files/ui/PathBar.h"
#include "files/ui/ProblemLine.h"
#include "kit/AppLanguage.h"
#include "model/HostStore.h"
#include "panel/FilePanelState.h"
#include "panel/LocalActions.h"
#include "panel/PanelRequests.h"
#include "panel/ui/FilePanel.h"
#include "panel/ui/LocalColumn.h"
#include "panel/ui/LocalMenus.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/NotificationHub.h"
#include "platform/OpenSSH.h"
#include "platform/OwnMimeData.h"
#include "platform/Shell.h"
#include "remote/ReadingPool.h"
#include "transfers/TransferQueue.h"
#include "window/WindowServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <memory>

Q_DECLARE_METATYPE(RemoteFile)

namespace {

using LocalFileBytes::write;

RemoteFile row(const QString &name, RemoteFile::Kind kind, const QString &parent = {})
{
    RemoteFile file;
    file.name = name;
    file.kind = kind;
    file.parent = parent;
    return file;
}

// The entries as titles: "-" a divider, "(off)" after a disabled one.
QStringList titles(const QList<LocalActions::Entry> &entries)
{
    QStringList list;
    for (const LocalActions::Entry &entry : entries) {
        if (entry.command == LocalActions::Command::Separator)
            list << QStringLiteral("-");
        else
            list << entry.title + (entry.enabled ? QString() : QStringLiteral(" (off)"));
    }
    return list;
}

QStringList titles(QMenu &menu)
{
    QStringList list;
    for (QAction *item : menu.actions())
        list << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return list;
}

QAction *entry(QMenu &menu, const QString &title)
{
    for (QAction *item : menu.actions()) {
        if (item->text() == title)
            return item;
    }
    return nullptr;
}

} // namespace

// The local list's actions: its menus as a function of the rows and the server list's state,
// which rows each command takes, opening, Copy Path, Duplicate, the trash, pasting local files
// and server items of live lists on the fixture's sshd, and the local header and More menu
// on a real panel.
class TestLocalActions : public QObject, protected PanelOnSshd {
    Q_OBJECT
public:
    // Its browsers transfer through their queues.
    TestLocalActions() : PanelOnSshd(BrowserServices().withTransfers(WindowServices::transfers()))
    {
    }

private:
    QTemporaryDir m_data;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalBrowser> m_local;
    std::unique_ptr<QObject> m_owner;
    FilePanelState *m_state = nullptr;
    PanelRequests *m_requests = nullptr;
    LocalActions *m_actions = nullptr;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // A panel's state, requests and actions over the local folder (and a browser), owned by
    // m_owner.
    void makeActions(FileBrowser *browser = nullptr, PanelInputs inputs = {})
    {
        m_owner = std::make_unique<QObject>();
        inputs.browser = browser;
        inputs.local = m_local.get();
        inputs.showLocal = true;
        m_state = new FilePanelState(inputs, settings(), m_owner.get());
        m_requests = new PanelRequests(*m_state, settings(), nullptr, m_owner.get());
        m_actions = new LocalActions(*m_state, *m_requests, m_owner.get());
    }

    // The local folder: "d" holding "f.txt" (expanded in the list), "e", "top.txt".
    bool makeFolder()
    {
        QDir dir(m_dir->path());
        if (!dir.mkpath(QStringLiteral("d")) || !dir.mkpath(QStringLiteral("e")) ||
            !write(path(QStringLiteral("d/f.txt")), "f") ||
            !write(path(QStringLiteral("top.txt")), "top"))
            return false;
        m_local = std::make_unique<LocalBrowser>(m_dir->path(), settings());
        if (!QTest::qWaitFor(
                [&] {
                    return m_local
                               ->items({QStringLiteral("d"), QStringLiteral("e"),
                                        QStringLiteral("top.txt")})
                               .size() == 3;
                },
                QuillmereTryMs))
            return false;
        const QList<RemoteFile> d = m_local->items({QStringLiteral("d")});
        if (d.size() != 1)
            return false;
        m_local->toggle(d.first());
        return QTest::qWaitFor(
            [&] { return m_local->items({QStringLiteral("d/f.txt")}).size() == 1; }, 5000);
    }

    // Until the guard goes, the trash is that of a home on the test folder's own volume,
    // hidden in it.
    [[nodiscard]] auto ownTrash()
    {
        const QByteArray home = qgetenv("HOME");
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(m_dir->path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral(".data"))));
        return qScopeGuard([home, data] {
            qputenv("HOME", home);
            if (data.isNull())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", data);
        });
    }

    QStringList names() const
    {
        return QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
    }

    // A file panel over the server list and the local folder, shown, with what inputs say
    // besides.
    std::unique_ptr<FilePanel> shownPanel(FileBrowser &browser, FilePanel::Inputs inputs = {})
    {
        inputs.browser = &browser;
        inputs.local = m_local.get();
        inputs.showLocal = true;
        inputs.startFolder = m_work;
        inputs.startLocalFolder = m_dir->path();
        auto panel = std::make_unique<FilePanel>(std::move(inputs), settings(), PanelViews());
        panel->resize(900, 400);
        panel->show();
        return panel;
    }

    // For the cases that need a server (only they start it): the fixture running, its
    // programs in use and the work folder's name known.
    bool useServer()
    {
        if (!m_sshd.port() && !m_sshd.start())
            return false;
        m_work = m_sshd.workDir() + QStringLiteral("/localactions");
        m_sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        {
            TempSettings language;
            AppLanguage::install(language.defaults());
        }
        QVERIFY(m_data.isValid());
        // The caches of this run stay in its own folder.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_data.filePath(QStringLiteral("cache"))));
        QVERIFY(m_sockets.isValid());
    }

    void init()
    {
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        m_owner.reset();
        m_local.reset();
        m_dir.reset();
        m_settings.reset();
    }

    // The row menu per outermost rows and whether the server list is ready.
    void rowEntries_data()
    {
        QTest::addColumn<QList<RemoteFile>>("rows");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("expected");
        const RemoteFile folder = row(QStringLiteral("d"), RemoteFile::Kind::Folder);
        const RemoteFile file = row(QStringLiteral("top.txt"), RemoteFile::Kind::File);
        QTest::newRow("no rows") << QList<RemoteFile>{} << true
                                 << QStringList{"New Folder…", "New File…", "-", "Refresh"};
        QTest::newRow("one row, ready") << QList<RemoteFile>{folder} << true
                                        << QStringList{"Open",
                                                       "Quick Look",
                                                       "Upload",
                                                       "-",
                                                       "Rename…",
                                                       "Permissions…",
                                                       "Show in File Manager",
                                                       "Copy Path",
                                                       "Duplicate",
                                                       "-",
                                                       "New Folder…",
                                                       "New File…",
                                                       "-",
                                                       "Move to Trash"};
        QTest::newRow("two rows, not ready") << QList<RemoteFile>{folder, file} << false
                                             << QStringList{"Open",
                                                            "Quick Look",
                                                            "Upload (off)",
                                                            "-",
                                                            "Permissions…",
                                                            "Show in File Manager",
                                                            "Copy Path",
                                                            "Duplicate",
                                                            "-",
                                                            "New Folder…",
                                                            "New File…",
                                                            "-",
                                                            "Move to Trash"};
    }
    void rowEntries()
    {
        QFETCH(QList<RemoteFile>, rows);
        QFETCH(bool, ready);
        QFETCH(QStringList, expected);
        QCOMPARE(titles(LocalActions::rowEntries(rows, ready)), expected);
    }

    // The More menu's first entries: Upload needs a selection and a ready server list; the
    // servers' submenu only where the panel may put a server in the local list's place.
    void moreEntries_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("showServer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty selection")
            << false << true << false
            << QStringList{"New Folder…", "New File…", "-", "Upload (off)", "-"};
        QTest::newRow("selection, not ready")
            << true << false << false
            << QStringList{"New Folder…", "New File…", "-", "Upload (off)", "-"};
        QTest::newRow("selection, ready, servers")
            << true << true << true
            << QStringList{"New Folder…", "New File…",          "-", "Upload",
                           "-",           "Show a Server Here", "-"};
    }
    void moreEntries()
    {
        QFETCH(bool, selected);
        QFETCH(bool, ready);
        QFETCH(bool, showServer);
        QFETCH(QStringList, expected);
        QCOMPARE(titles(LocalActions::moreEntries(selected, ready, showServer)), expected);
    }

    // Every server, in group order, flat; one without a name under its address.
    void serverChoices()
    {
        Host plain;
        plain.name = QStringLiteral("Plain");
        plain.address = QStringLiteral("plain.example");
        Host nameless;
        nameless.address = QStringLiteral("192.0.2.7");
        nameless.group = QStringLiteral("Lab");
        Host named;
        named.name = QStringLiteral("Named");
        named.address = QStringLiteral("named.example");
        named.group = QStringLiteral("Lab");
        const QList<LocalActions::ServerChoice> choices = LocalActions::serverChoices(
            {{QString(), {plain}}, {QStringLiteral("Lab"), {nameless, named}}});
        QStringList shown;
        for (const LocalActions::ServerChoice &choice : choices)
            shown << choice.title;
        QCOMPARE(shown, (QStringList{"Plain", "192.0.2.7", "Named"}));
        QCOMPARE(choices.at(1).host.id, nameless.id);
    }

    // Of a folder and a file inside it, the commands on a selection take the folder alone;
    // Quick Look, Copy Path and Permissions take both.
    void rowsFor_data()
    {
        QTest::addColumn<LocalActions::Command>("command");
        QTest::addColumn<QStringList>("expected");
        using Command = LocalActions::Command;
        const QStringList folder{"d"};
        const QStringList both{"d", "d/f.txt"};
        QTest::newRow("Open") << Command::Open << folder;
        QTest::newRow("Upload") << Command::Upload << folder;
        QTest::newRow("Show in File Manager") << Command::ShowInFileManager << folder;
        QTest::newRow("Duplicate") << Command::Duplicate << folder;
        QTest::newRow("Move to Trash") << Command::Trash << folder;
        QTest::newRow("Rename") << Command::Rename << folder;
        QTest::newRow("Quick Look") << Command::QuickLook << both;
        QTest::newRow("Copy Path") << Command::CopyPath << both;
        QTest::newRow("Permissions") << Command::Permissions << both;
    }
    void rowsFor()
    {
        QFETCH(LocalActions::Command, command);
        QFETCH(QStringList, expected);
        QVERIFY(makeFolder());
        makeActions();
        QStringList ids;
        for (const RemoteFile &taken :
             m_actions->rowsFor(command, {QStringLiteral("d"), QStringLiteral("d/f.txt")}))
            ids << taken.id();
        QCOMPARE(ids, expected);
        // The row menu of that selection is that of one row: Rename is there.
        QVERIFY(titles(m_actions->rowEntries({QStringLiteral("d"), QStringLiteral("d/f.txt")}))
                    .contains(QStringLiteral("Rename…")));
    }

    // What the commands do with that selection.
    void commandsOnAFolderAndItsFile()
    {
        QVERIFY(makeFolder());
        makeActions();
        const QSet<QString> ids{QStringLiteral("d"), QStringLiteral("d/f.txt")};

        QCOMPARE(m_actions->copyPath(ids),
                 path(QStringLiteral("d")) + QLatin1Char('\n') + path(QStringLiteral("d/f.txt")));

        QSignalSpy previews(m_actions, &LocalActions::previewWanted);
        m_actions->run(LocalActions::Command::QuickLook, ids);
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews.first().first().value<QList<QUrl>>(),
                 (QList<QUrl>{QUrl::fromLocalFile(path(QStringLiteral("d"))),
                              QUrl::fromLocalFile(path(QStringLiteral("d/f.txt")))}));

        m_actions->run(LocalActions::Command::Permissions, ids);
        QVERIFY(m_requests->permissionsFor());
        QVERIFY(!m_requests->permissionsFor()->server);
        QCOMPARE(m_requests->permissionsFor()->items.size(), 2);

        m_actions->run(LocalActions::Command::Rename, ids);
        QVERIFY(m_requests->naming());
        QCOMPARE(m_requests->naming()->file->name, QStringLiteral("d"));
        QCOMPARE(m_requests->name(), QStringLiteral("d"));

        // One copy, of the folder, beside it; none of the file inside it.
        m_actions->run(LocalActions::Command::Duplicate, ids);
        QTRY_VERIFY(QFileInfo(path(QStringLiteral("d copy/f.txt"))).isFile());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("d/f copy.txt"))));

        // Delete and "Move to Trash" ask nothing.
        const auto restore = ownTrash();
        m_actions->trash(ids);
        QTRY_VERIFY(!QFileInfo::exists(path(QStringLiteral("d"))));
        QCOMPARE(names(), (QStringList{"d copy", "e", "top.txt"}));
        QCOMPARE(m_local->problem(), std::nullopt);
        QVERIFY(QFileInfo::exists(path(QStringLiteral(".data/Trash/files/d/f.txt"))));
        QVERIFY(m_requests->deleting().isEmpty());
    }

    // Move to Trash of a file whose name takes all the 255 bytes a name may have ends: the
    // file is in the trash, under a shorter name that keeps its ending.
    void trashLongName()
    {
        const QString name = QString(251, QLatin1Char('*')) + QStringLiteral(".txt");
        QVERIFY(write(path(name), "long"));
        QVERIFY(makeFolder());
        makeActions();
        QTRY_COMPARE(m_local->items({name}).size(), 1);
        const auto restore = ownTrash();
        m_actions->trash({name});
        QTRY_VERIFY(!QFileInfo::exists(path(name)));
        QCOMPARE(m_local->problem(), std::nullopt);
        const QStringList trashed =
            QDir(path(QStringLiteral(".data/Trash/files"))).entryList(QDir::Files);
        QCOMPARE(trashed.size(), 1);
        QVERIFY2(trashed.first().endsWith(QLatin1String(".txt")) &&
                     trashed.first().size() < name.size(),
                 qPrintable(trashed.first()));
        QTRY_VERIFY(m_local->items({name}).isEmpty());
    }

    // Copy writes the outermost rows' files as file managers paste them.
    void copyLocal()
    {
        QVERIFY(makeFolder());
        makeActions();
        const std::unique_ptr<QMimeData> data = m_actions->copyLocal(
            {QStringLiteral("d"), QStringLiteral("d/f.txt"), QStringLiteral("top.txt")});
        QVERIFY(data);
        // In the list's order, which is the file system's.
        QStringList copied = LocalFiles::read(data.get());
        copied.sort();
        QCOMPARE(copied, (QStringList{path(QStringLiteral("d")), path(QStringLiteral("top.txt"))}));
        QVERIFY(data->hasFormat(QLatin1String(LocalFiles::GnomeCopiedFiles)));
        QVERIFY(!m_actions->copyLocal({QStringLiteral("gone.txt")}));
    }

    // One folder opens in the list; anything else goes to the desktop one item at a time, a
    // folder to the file manager; a program is refused, says why and can be shown.
    void openLocal_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QStringList>("handed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("one folder") << QStringList{"d"} << "d" << QStringList{} << false;
        QTest::newRow("a folder and a file inside it")
            << QStringList{"d", "d/f.txt"} << "d" << QStringList{} << false;
        QTest::newRow("two folders")
            << QStringList{"d", "e"} << "" << QStringList{"d", "e"} << false;
        QTest::newRow("a file") << QStringList{"top.txt"} << "" << QStringList{"top.txt"} << false;
        QTest::newRow("a program") << QStringList{"run.sh"} << "" << QStringList{} << true;
    }
    void openLocal()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, listed);
        QFETCH(QStringList, handed);
        QFETCH(bool, refused);
        QVERIFY(write(path(QStringLiteral("run.sh")), "#!/bin/sh\necho hi\n"));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("run.sh")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(makeFolder());
        QTRY_COMPARE(m_local->files().size(), 4);
        makeActions();
        QList<QUrl> opened;
        FileManager::OpenerOverride opener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        QSignalSpy refusals(m_actions, &LocalActions::refused);
        m_actions->openLocal(QSet<QString>(ids.begin(), ids.end()));
        const QString folder = listed.isEmpty() ? m_dir->path() : path(listed);
        QTRY_COMPARE(m_local->folder(), folder);
        QList<QUrl> expected;
        for (const QString &name : handed)
            expected.append(QUrl::fromLocalFile(path(name)));
        std::sort(opened.begin(), opened.end());
        QCOMPARE(opened, expected);
        QCOMPARE(m_local->problem().has_value(), refused);
        QCOMPARE(refusals.size(), refused ? 1 : 0);
    }

    // Files copied in the file manager are copied into the shown folder, under a free name
    // where theirs is taken; a copy in GNOME's own format counts too.
    void pasteLocalFiles_data()
    {
        QTest::addColumn<bool>("gnome");
        QTest::newRow("URLs") << false;
        QTest::newRow("GNOME copy only") << true;
    }
    void pasteLocalFiles()
    {
        QFETCH(bool, gnome);
        QVERIFY(makeFolder());
        makeActions();
        QTemporaryDir elsewhere;
        QVERIFY(write(elsewhere.filePath(QStringLiteral("top.txt")), "other"));
        QVERIFY(write(elsewhere.filePath(QStringLiteral("new.txt")), "new"));
        const QStringList sources{elsewhere.filePath(QStringLiteral("top.txt")),
                                  elsewhere.filePath(QStringLiteral("new.txt")),
                                  elsewhere.filePath(QStringLiteral("missing.txt"))};
        QMimeData data;
        if (gnome) {
            QByteArray copied("cut");
            for (const QString &source : sources)
                copied += '\n' + QUrl::fromLocalFile(source).toEncoded();
            data.setData(QLatin1String(LocalFiles::GnomeCopiedFiles), copied);
        } else {
            LocalFiles::write(data, sources);
        }
        m_actions->pasteLocally(&data);
        QTRY_COMPARE(names(), (QStringList{"d", "e", "new.txt", "top copy.txt", "top.txt"}));
        QFile copy(path(QStringLiteral("top copy.txt")));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("other"));
        // A cut is copied: the originals stay.
        QVERIFY(QFileInfo::exists(sources.first()));
        QCOMPARE(m_local->problem(), std::nullopt);
    }

    // Server items download from their live list into the shown folder, even from another
    // panel; the items of a closed list are skipped, and URLs beside server items are not
    // taken.
    void pasteServerItems()
    {
        QVERIFY2(useServer(), qPrintable(m_sshd.error()));
        QCOMPARE(
            m_sshd
                .asTestUser(QStringLiteral("rm -rf %1 && mkdir -p %1/sub && cd %1 && printf a > "
                                           "a.txt && printf b > sub/b.txt")
                                .arg(Shell::quoted(m_work)))
                .exitCode,
            0);
        QVERIFY(makeFolder());
        std::unique_ptr<FileBrowser> browser = m_sockets.started(m_sshd, settings(), m_work);
        QTRY_COMPARE_WITH_TIMEOUT(browser->path(), m_work, QuillmereTryMs);
        makeActions();

        QTemporaryDir elsewhere;
        QVERIFY(write(elsewhere.filePath(QStringLiteral("url.txt")), "url"));
        OwnMimeData data;
        const QStringList live{m_work + QStringLiteral("/a.txt"),
                               m_work + QStringLiteral("/sub/b.txt")};
        const QStringList closed{m_work + QStringLiteral("/a.txt")};
        data.setData(QLatin1String(SFTP::kServerItemType),
                     SFTP::encodeServerItems(QUuid::createUuid(), closed) + '\0' +
                         SFTP::encodeServerItems(browser->id(), live));
        data.setUrls({QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("url.txt")))});
        QCOMPARE(SFTP::serverItems(&data).size(), 3);
        m_actions->pasteLocally(&data);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("b.txt"))), QuillmereTryMs);
        QVERIFY(transfersEnded(*browser));
        QCOMPARE(names(), (QStringList{"a.txt", "b.txt", "d", "e", "top.txt"}));
        QCOMPARE(transfersOf(*browser).status().pending, 0);

        // Only items of a closed list: nothing happens at all.
        OwnMimeData gone;
        gone.setData(QLatin1String(SFTP::kServerItemType),
                     SFTP::encodeServerItems(QUuid::createUuid(), closed));
        gone.setUrls({QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("url.txt")))});
        m_actions->pasteLocally(&gone);
        runQueuedEvents();
        QCOMPARE(transfersOf(*browser).status().pending, 0);
        QCOMPARE(names(), (QStringList{"a.txt", "b.txt", "d", "e", "top.txt"}));
        m_owner.reset();
        awaitTask(browser->close());
    }

    // The header on a real panel: Home Folder, Show in File Manager, Filter with its key and
    // More; the More menu with Upload by the selection and the server list's state, the
    // servers' submenu only where allowed, and the view entries of the local settings.
    // In the list, F5 reads the folder again and F2 asks for a new name of the one selected
    // row, whose menu entry shows the key.
    void listKeys()
    {
        QVERIFY(makeFolder());
        makeActions();
        FileTable table(m_state->localModel());
        new LocalMenus(*m_actions, *m_state, *m_requests, settings(), &table);
        QSignalSpy reading(m_local.get(), &LocalBrowser::loadingChanged);
        QTest::keyClick(&table, Qt::Key_F5);
        QTRY_VERIFY(reading.count() >= 2);
        QVERIFY(!m_local->loading());

        const QModelIndex top = m_state->localModel()->indexOf(QStringLiteral("top.txt"));
        QVERIFY(top.isValid());
        table.selectionModel()->setCurrentIndex(top, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
        QTest::keyClick(&table, Qt::Key_F2);
        QVERIFY(m_requests->naming());
        QCOMPARE(m_requests->naming()->file.value_or(RemoteFile()).name, QStringLiteral("top.txt"));
        QCOMPARE(m_requests->name(), QStringLiteral("top.txt"));

        QMenu rows;
        Q_EMIT table.rowMenu(&rows, {QStringLiteral("top.txt")});
        QAction *rename = entry(rows, QStringLiteral("Rename…"));
        QVERIFY(rename);
        QCOMPARE(rename->shortcut(), QKeySequence(Qt::Key_F2));
        QCOMPARE(entry(rows, QStringLiteral("Open"))->shortcut(), QKeySequence());

        // Refresh is offered where the server list offers it, with its key: in the menu of
        // rows that have gone and in the menu below the rows, whose entry reads the folder.
        QMenu gone;
        Q_EMIT table.rowMenu(&gone, {QStringLiteral("no such row")});
        QAction *again = entry(gone, QStringLiteral("Refresh"));
        QVERIFY(again);
        QCOMPARE(again->shortcut(), QKeySequence(Qt::Key_F5));
        table.resize(400, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QModelIndex last =
            m_state->localModel()->index(m_state->localModel()->rowCount() - 1, 0);
        const QPoint below(20, table.visualRect(last).bottom() + 30);
        QVERIFY(table.viewport()->rect().contains(below));
        QTest::mouseClick(table.windowHandle(), Qt::RightButton, {},
                          table.viewport()->mapTo(&table, below));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const auto closed = qScopeGuard([menu] { menu->close(); });
        QAction *refresh = entry(*menu, QStringLiteral("Refresh"));
        QVERIFY(refresh);
        QCOMPARE(refresh->shortcut(), QKeySequence(Qt::Key_F5));
        const qsizetype before = reading.count();
        refresh->trigger();
        QTRY_VERIFY(reading.count() >= before + 2);
        QVERIFY(!m_local->loading());
    }

    // A click or a key in the window while the server list waits to take the keyboard, a
    // moment after the panel appeared: the keyboard stays where the user put it, and the list
    // does not take it midway through what they type.
    void firstInputKeepsTheKeyboard()
    {
        QVERIFY2(useServer(), qPrintable(m_sshd.error()));
        QVERIFY(makeFolder());
        std::unique_ptr<FileBrowser> browser = m_sockets.browser(m_sshd, settings());
        QObject window;
        FilePanel::Inputs inputs;
        inputs.window = &window;
        const std::unique_ptr<FilePanel> panel = shownPanel(*browser, std::move(inputs));
        // Nothing has run the event loop since the panel appeared: the moment is still to come.
        QVERIFY(panel->state().focusSettling());
        QLineEdit *path = panel->localColumn()->pathBar()->pathField();
        QTest::mouseClick(path, Qt::LeftButton);
        QVERIFY(!panel->state().focusSettling());
        path->setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        path->selectAll();
        for (const char key : {'/', 't', 'm', 'p'})
            QTest::keyClick(panel->windowHandle(), key);
        QCOMPARE(path->text(), QStringLiteral("/tmp"));
        QCOMPARE(QApplication::focusWidget(), path);
        awaitTask(browser->close());
    }

    // A folder typed into the path field with Return, a click on the list, Find and typing
    // at once: the folder that lands while the filter line has the keys is the one asked for
    // before the line opened, and the line keeps every key typed. A folder asked for after the
    // line opened closes it, as any other.
    void filterKeepsTheKeysWhileTheFolderArrives()
    {
        QVERIFY2(useServer(), qPrintable(m_sshd.error()));
        QVERIFY(makeFolder());
        QCOMPARE(
            m_sshd.asTestUser(QStringLiteral("mkdir -p %1").arg(Shell::quoted(m_work))).exitCode,
            0);
        std::unique_ptr<FileBrowser> browser = m_sockets.browser(m_sshd, settings());
        QObject window;
        FilePanel::Inputs inputs;
        inputs.window = &window;
        const std::unique_ptr<FilePanel> panel = shownPanel(*browser, std::move(inputs));
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        LocalColumn *column = panel->localColumn();
        FileTable *table = column->table();
        const auto shownRow = [table](const QString &id) {
            return table->fileModel()->indexOf(id);
        };
        QTRY_VERIFY(shownRow(QStringLiteral("top.txt")).isValid());
        const auto type = [&panel](char key) { QTest::keyClick(panel->windowHandle(), key); };
        FilterField *line = panel->findChild<FilterField *>(QStringLiteral("localFilter"));
        QVERIFY(line);
        {
            // The folder's reading waits until the first key is in.
            BusyPool busy(localFilesPool());
            QLineEdit *path = column->pathBar()->pathField();
            path->setFocus();
            path->setText(this->path(QStringLiteral("d")));
            QTest::keyClick(path, Qt::Key_Return);
            QVERIFY(m_local->loading());
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(shownRow(QStringLiteral("top.txt"))).center());
            QCOMPARE(QApplication::focusWidget(), table);
            NotificationHub::instance().postFilterFiles(&window);
            QCOMPARE(QApplication::focusWidget(), line->field());
            type('f');
        }
        QTRY_COMPARE(m_local->folder(), path(QStringLiteral("d")));
        for (const char key : {'.', 't'})
            type(key);
        QCOMPARE(line->field()->text(), QStringLiteral("f.t"));
        QCOMPARE(panel->state().filter(FilePanelState::Side::Local),
                 std::optional<QString>(QStringLiteral("f.t")));
        QCOMPARE(QApplication::focusWidget(), line->field());
        QTRY_VERIFY(shownRow(QStringLiteral("f.txt")).isValid());

        m_local->open(this->path(QStringLiteral("e")), true);
        QTRY_COMPARE(m_local->folder(), path(QStringLiteral("e")));
        QCOMPARE(panel->state().filter(FilePanelState::Side::Local), std::nullopt);
        awaitTask(browser->close());
    }

    void headerAndMoreMenu_data()
    {
        QTest::addColumn<bool>("secondServer");
        QTest::newRow("beside its server list") << false;
        QTest::newRow("no place to give") << true;
    }
    void headerAndMoreMenu()
    {
        QFETCH(bool, secondServer);
        QVERIFY2(useServer(), qPrintable(m_sshd.error()));
        QCOMPARE(
            m_sshd.asTestUser(QStringLiteral("mkdir -p %1").arg(Shell::quoted(m_work))).exitCode,
            0);
        QVERIFY(makeFolder());
        HostStore store(settings());
        Host nameless;
        nameless.address = QStringLiteral("192.0.2.7");
        store.setHosts({nameless});
        std::unique_ptr<FileBrowser> browser = m_sockets.browser(m_sshd, settings());
        FilePanel::Inputs inputs;
        inputs.secondServer = secondServer;
        inputs.store = &store;
        std::unique_ptr<FilePanel> panel = shownPanel(*browser, std::move(inputs));
        LocalColumn *column = panel->localColumn();
        QVERIFY(column);
        QCOMPARE(column->homeButton()->toolTip(), QStringLiteral("Home Folder"));
        QCOMPARE(column->revealButton()->toolTip(), QStringLiteral("Show in File Manager"));
        QVERIFY(column->filterButton()->toolTip().startsWith(QStringLiteral("Filter (")));
        QCOMPARE(column->moreButton()->toolTip(), QStringLiteral("More"));

        // Pressing Filter opens the local filter line and closes it again.
        column->filterButton()->click();
        QCOMPARE(panel->state().filter(FilePanelState::Side::Local), std::optional<QString>(""));
        column->filterButton()->click();
        QCOMPARE(panel->state().filter(FilePanelState::Side::Local), std::nullopt);

        // Selected, while the server list still connects: Upload stays off until it is ready.
        FileListModel *model = panel->state().localModel();
        QTRY_VERIFY(model->indexOf(QStringLiteral("top.txt")).isValid());
        model->selectionModel()->select(model->indexOf(QStringLiteral("top.txt")),
                                        QItemSelectionModel::ClearAndSelect |
                                            QItemSelectionModel::Rows);
        QMenu connecting;
        if (browser->status().kind() != FileBrowser::Status::Kind::Ready) {
            column->menus().fillMore(&connecting);
            QVERIFY(!entry(connecting, QStringLiteral("Upload"))->isEnabled());
        }
        QTRY_COMPARE_WITH_TIMEOUT(browser->path(), m_work, QuillmereTryMs);
        QMenu menu;
        column->menus().fillMore(&menu);
        QVERIFY(entry(menu, QStringLiteral("Upload"))->isEnabled());
        QAction *servers = entry(menu, QStringLiteral("Show a Server Here"));
        QCOMPARE(bool(servers), !secondServer);
        QCOMPARE(titles(menu).mid(0, 5),
                 (QStringList{"New Folder…", "New File…", "-", "Upload", "-"}));
        if (servers) {
            QSignalSpy shown(panel.get(), &FilePanel::showServerInstead);
            QMenu *submenu = servers->menu();
            QVERIFY(submenu);
            Q_EMIT submenu->aboutToShow();
            QCOMPARE(titles(*submenu), QStringList{"192.0.2.7"});
            submenu->actions().first()->trigger();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().first().value<Host>().id, nameless.id);
        }

        // The view entries are the local list's own.
        QAction *hidden = entry(menu, QStringLiteral("Show Hidden Files"));
        QVERIFY(hidden && !hidden->isChecked());
        hidden->trigger();
        QVERIFY(settings().get(Settings::FilesHiddenLocal));
        QVERIFY(!settings().get(Settings::FilesHiddenServer));
        QVERIFY(entry(menu, QStringLiteral("File Settings…")));

        // Upload sends the selection into the server list's folder.
        entry(menu, QStringLiteral("Upload"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(
            m_sshd.asTestUser(QStringLiteral("test -f %1/top.txt").arg(Shell::quoted(m_work)))
                    .exitCode == 0,
            QuillmereTryMs);
        QVERIFY(transfersEnded(*browser));

        // Copy and Paste on the table: the selected file comes back under a free name.
        FileTable *table = column->table();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(LocalFiles::read(QGuiApplication::clipboard()->mimeData()),
                 QStringList{path(QStringLiteral("top.txt"))});
        QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(QFileInfo::exists(path(QStringLiteral("top copy.txt"))));
        // The row menu the table opens is the local one.
        QMenu rowMenu;
        Q_EMIT table->rowMenu(&rowMenu, {QStringLiteral("top.txt")});
        QVERIFY(entry(rowMenu, QStringLiteral("Move to Trash")));
        QVERIFY(entry(rowMenu, QStringLiteral("Upload"))->isEnabled());

        // A program is not opened: the problem line says why and offers to show it.
        QVERIFY(write(path(QStringLiteral("run.sh")), "#!/bin/sh\n"));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("run.sh")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QTRY_VERIFY(model->indexOf(QStringLiteral("run.sh")).isValid());
        QVERIFY(!column->problemLine()->offerButton()->isVisibleTo(column));
        column->actions().openLocal({QStringLiteral("run.sh")});
        QVERIFY(column->problemLine()->isVisibleTo(column));
        QVERIFY(column->problemLine()->text().contains(QStringLiteral("run.sh")));
        QVERIFY(column->problemLine()->offerButton()->isVisibleTo(column));
        QCOMPARE(column->problemLine()->offerButton()->text(),
                 QStringLiteral("Show in File Manager"));
        QTest::mouseClick(column->problemLine()->dismissButton(), Qt::LeftButton);
        QCOMPARE(m_local->problem(), std::nullopt);

        // Home Folder opens the home folder in the list.
        column->homeButton()->click();
        QTRY_COMPARE(m_local->folder(), QDir::homePath());
        panel.reset();
        awaitTask(browser->close());
    }

    // A typed path: "~" is the home folder, a relative path is taken from the shown folder,
    // and the result is cleaned; nothing is trimmed.
    void typedFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("~/Documents") << "~/Documents" << QDir::homePath() + "/Documents";
        QTest::newRow("sub") << "sub"
                             << "/srv/shown/sub";
        QTest::newRow("/") << "/"
                           << "/";
        QTest::newRow("..") << ".."
                            << "/srv";
        // Taken as typed: blanks at the ends belong to the names.
        QTest::newRow("name ending in a blank") << "sub "
                                                << "/srv/shown/sub ";
        QTest::newRow("name beginning with a blank") << "/srv/ lead"
                                                     << "/srv/ lead";
        QTest::newRow("below ~, name ending in a blank")
            << "~/Documents " << QDir::homePath() + "/Documents ";
        QTest::newRow("empty") << ""
                               << "/srv/shown";
    }
    void typedFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(LocalColumn::typedFolder(typed, QStringLiteral("/srv/shown")), expected);
    }
};

QTEST_MAIN(TestLocalActions)
#include "tst_localactions.moc"
