/*
 * Drives ServerActions against a FileBrowser connected to a test sshd, so that copies, deletions
 * and transfers really happen and are checked on the server or on disk. For most cases init()
 * builds a small server folder, a local temporary folder, a browser and, through actionsOf(), the
 * state, requests and actions over that browser. A case calls the actions or sends keys and
 * signals to a FileTable, then waits for the browser's list, the server or the local folder to
 * show the result. Objects made by actionsOf() point at a browser they don't own, so m_owner is
 * dropped before that browser closes. The menu table works on made-up rows and needs neither
 * server nor browser.
 */
#include "AwaitTask.h"
#include "BrowserSockets.h"
#include "PanelOnSshd.h"
#include "ProcessRun.h"
#include "TempSettings.h"
#include "TransfersOf.h"
#include "editor/ExternalEdit.h"
#include "editor/ExternalEdits.h"
#include "files/FileListModel.h"
#include "files/FileTransfers.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/ServerItems.h"
#include "files/ui/FileTable.h"
#include "kit/AppLanguage.h"
#include "model/HostStore.h"
#include "panel/FilePanelState.h"
#include "panel/PanelRequests.h"
#include "panel/ServerActions.h"
#include "panel/ui/ServerMenus.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/OwnMimeData.h"
#include "platform/Shell.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"
#include "window/WindowServices.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <memory>

// The menu table carries lists of RemoteFile as test data, which QtTest stores by metatype. The
// macro specialises a Qt template, so it stands at global scope and not inside the namespace
// below.
Q_DECLARE_METATYPE(RemoteFile)

namespace {

// Sets name, kind and folderLink and leaves the other fields at RemoteFile's own defaults, so an
// expected menu in the table can't depend on more than these three. folderLink matters together
// with Kind::Link: true is a link to a folder, false a link to a file.
RemoteFile row(const QString &name, RemoteFile::Kind kind, bool folderLink = false)
{
    RemoteFile file;
    file.name = name;
    file.kind = kind;
    file.folderLink = folderLink;
    return file;
}

// text with the folder in place of "%1".
QString filled(const QString &text, const QString &folder)
{
    // QString::arg() warns when there is no marker to fill, hence the check: "" and "/etc" come
    // back unchanged. One call fills every "%1", so "%1/a.txt\n%1/b.txt" gets the folder on both
    // lines.
    return text.contains(QLatin1String("%1")) ? text.arg(folder) : text;
}

} // namespace

// The server list's actions over a real browser on the fixture's sshd: the row menu's entries,
// copy and paste within one list, between two servers and from local files, what a paste
// ignores, Delete, the primary action and where downloads go.
class TestServerActions : public QObject, protected PanelOnSshd {
    Q_OBJECT
public:
    // The browsers transfer through their queues; those of the cases about editing in other
    // applications edit there through watched copies too.
    TestServerActions() : PanelOnSshd(BrowserServices().withTransfers(WindowServices::transfers()))
    {
    }

private:
    // Used by the two cases that init() picks by name. The other cases get a browser without
    // edits, where the editing entries are disabled unless a case passes in an editor.
    BrowserSockets m_editing{BrowserServices()
                                 .withTransfers(WindowServices::transfers())
                                 .withEdits(WindowServices::edits())};
    // Browsers made without any service from above.
    BrowserSockets m_bare{BrowserServices()};
    // Becomes XDG_CACHE_HOME for the whole run, which keeps cached files out of the user's own
    // folder; it is deleted with the test object.
    QTemporaryDir m_cache;
    // Holds the per-user "data" and "config" folders with the test's desktop entry and its default
    // application. It has to outlive the cases, since the environment points into it until the
    // process ends.
    QTemporaryDir m_data;
    // Made anew by init() and dropped by cleanup(). It is null during rowEntries, so localPath()
    // must not be called there.
    std::unique_ptr<QTemporaryDir> m_localDir;
    // Parent of the objects that actionsOf() makes. Resetting it deletes all of them at once,
    // which a case does itself when it made actions over a browser or local list that ends with
    // the case.
    std::unique_ptr<QObject> m_owner;
    // Follows the latest actionsOf() call over m_browser. A case that makes a second set of
    // actions over m_browser moves m_state and m_requests to that set, while m_actions stays with
    // the set from init().
    FilePanelState *m_state = nullptr;
    PanelRequests *m_requests = nullptr;
    // The actions init() made, without an editor and without a local list. Like the two pointers
    // above it is not owning and is invalid once m_owner is reset.
    ServerActions *m_actions = nullptr;

    QString localPath(const QString &name) const { return m_localDir->filePath(name); }

    bool onServer(const QString &path)
    {
        // Asks the server itself and not the browser's list, so a stale or hopeful listing can't
        // make a check pass. The path is quoted for the remote shell, and "test -e" follows links,
        // so a link whose target is gone counts as absent.
        return m_sshd.asTestUser(QStringLiteral("test -e %1").arg(Shell::quoted(path))).exitCode ==
               0;
    }
    // The names in a server folder, sorted.
    QStringList serverNames(const QString &folder)
    {
        // "-A" includes hidden names but leaves out "." and "..", so a leftover dot file would
        // also fail a comparison. Output is split at line breaks, which holds as long as the names
        // have none.
        const auto run = m_sshd.asTestUser(QStringLiteral("ls -A %1").arg(Shell::quoted(folder)));
        QStringList names = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
        // Sorting here makes the order QString's own and not that of the server's locale, so
        // results compare directly with lists sorted the same way.
        names.sort();
        return names;
    }

    // Whether the browser's shown folder lists name.
    static bool listed(const FileBrowser &browser, const QString &name)
    {
        // Looks at the rows the browser holds at this moment and asks nothing of the server. After
        // an action it therefore belongs inside a QTRY macro, which runs the event loop until the
        // new listing is in.
        return std::any_of(browser.files().begin(), browser.files().end(),
                           [&](const RemoteFile &row) { return row.name == name; });
    }

    // A panel's state, requests and actions over browser, all owned by m_owner.
    ServerActions *actionsOf(FileBrowser *browser, bool showLocal = false,
                             LocalBrowser *local = nullptr,
                             ServerActions::EditorOpener openEditor = {})
    {
        PanelInputs inputs;
        inputs.browser = browser;
        inputs.local = local;
        inputs.showLocal = showLocal;
        auto *state = new FilePanelState(inputs, settings(), m_owner.get());
        auto *requests = new PanelRequests(*state, settings(), nullptr, m_owner.get());
        // Panels over a second browser, such as the paste target, must not replace the pointers
        // that go with m_browser.
        if (browser == m_browser.get()) {
            m_state = state;
            m_requests = requests;
        }
        return new ServerActions(*state, *requests, settings(), std::move(openEditor),
                                 m_owner.get());
    }

private Q_SLOTS:
    void initTestCase()
    {
        {
            // The cases compare menu titles word for word, so the language is settled before the
            // first of them runs. The inner block ends the temporary settings as soon as install()
            // is done.
            TempSettings language;
            AppLanguage::install(language.defaults());
        }
        // The desktop's applications: one of ours, the default for plain text, set before
        // GIO's first look; the system's file types stay.
        QVERIFY(m_data.isValid());
        // The per-user folders move, but XDG_DATA_DIRS is left alone. Applications of the machine
        // can therefore still show up, which is why editWithMenu checks the first and last titles
        // of its submenu and not the whole list.
        qputenv("XDG_DATA_HOME", m_data.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_data.filePath(QStringLiteral("config")).toUtf8());
        QVERIFY(QDir().mkpath(m_data.filePath(QStringLiteral("data/applications"))));
        QVERIFY(QDir().mkpath(m_data.filePath(QStringLiteral("config"))));
        // True when the file opened and took all of the data. The QFile is local, so it is closed
        // and flushed on return, before anything reads the file.
        const auto written = [](const QString &path, const QByteArray &data) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
        };
        // The file's name is the application's identifier and has to match the one in
        // mimeapps.list below. Exec is /bin/true, so launching the application succeeds without
        // opening a window.
        QVERIFY(
            written(m_data.filePath(QStringLiteral("data/applications/quillmere-notes.desktop")),
                    "[Desktop Entry]\nType=Application\nName=Notes Stand-in\nExec=/bin/true "
                    "%f\nMimeType=text/plain;\n"));
        QVERIFY(written(m_data.filePath(QStringLiteral("config/mimeapps.list")),
                        "[Default Applications]\ntext/plain=quillmere-notes.desktop\n"));
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        QVERIFY(m_editing.isValid());
        startServer(QStringLiteral("actions"));
    }

    // QtTest calls this before each data row as well as before each plain case, so no row sees
    // files or settings that an earlier one changed.
    void init()
    {
        // The menu table needs no server.
        if (QTest::currentTestFunction() == QByteArrayView("rowEntries"))
            return;
        // Settings come first, because the download folder is stored in them below and the browser
        // and the actions are built on them.
        freshSettings();
        // Removing the folder first makes the start the same whatever the last case left. The
        // result is five entries, "a.txt", "b.txt", "c.txt", "deep" and "other", and each file
        // holds its own letter, which linksOpenOrDownload reads back.
        madeOnServer(QStringLiteral("rm -rf %1 && mkdir -p %1/deep/inner %1/other && cd %1 && "
                                    "printf a > a.txt && printf b > b.txt && printf c > c.txt"));
        m_localDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_localDir->isValid());
        QVERIFY(QDir().mkpath(localPath(QStringLiteral("downloads"))));
        // Points downloads into the temporary folder, so no case writes to the user's own download
        // folder.
        settings().set(Settings::FilesDownloadFolder, localPath(QStringLiteral("downloads")));
        const QByteArrayView test(QTest::currentTestFunction());
        // The names must match the test functions exactly. A case that is renamed here or there
        // but not in both gets a browser without edits, and its checks on external edits no longer
        // have anything to look at.
        const bool editing = test == "linksOpenOrDownload" || test == "editWithMenu";
        m_browser = (editing ? m_editing : m_sockets).started(m_sshd, settings(), m_work);
        // The first wait covers connecting, the second the arrival of the five rows made above.
        // Both are needed because the actions look names up among the listed rows: copyServer()
        // gives no data for a name that isn't listed.
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work, QuillmereTryMs);
        QTRY_COMPARE(m_browser->files().size(), 5);
        // The owner has to exist before actionsOf(), which uses it as parent of everything it
        // makes.
        m_owner = std::make_unique<QObject>();
        m_actions = actionsOf(m_browser.get());
    }

    void cleanup()
    {
        // State, requests and actions refer to the browser and so go before it. The local folder
        // goes last, after the browser that downloads into it. After rowEntries these members are
        // already null and resetting them does nothing.
        m_owner.reset();
        dropBrowser();
        m_localDir.reset();
    }

    // The row menu per selection: "-" is a divider, "(off)" a disabled entry.
    void rowEntries_data()
    {
        using Kind = RemoteFile::Kind;
        // The flags show up in the titles: askWhere adds the dots to "Download…", confirmDelete
        // those to "Delete…", favorites decides whether a favourites entry is offered at all, and
        // favorite chooses between adding and removing.
        QTest::addColumn<QList<RemoteFile>>("rows");
        QTest::addColumn<bool>("askWhere");
        QTest::addColumn<bool>("confirmDelete");
        QTest::addColumn<bool>("favorites");
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<QStringList>("titles");

        // An empty selection is a click on the folder's background. Here "Upload…" and "Refresh"
        // appear, which no other row of the table has, and favorites being true adds nothing
        // without a folder to add.
        QTest::newRow("no rows") << QList<RemoteFile>() << false << true << true << false
                                 << QStringList{"New Folder…", "New File…", "-", "Upload…",
                                                "Refresh"};
        // A folder has no editing entries and no Quick Look; they are left out and not just
        // disabled.
        QTest::newRow("one folder")
            << QList<RemoteFile>{row("d", Kind::Folder)} << false << true << true << false
            << QStringList{"Open",        "Download",          "-",
                           "Rename…",     "Permissions…",      "Copy Path",
                           "Duplicate",   "Add to Favorites…", "-",
                           "New Folder…", "New File…",         "-",
                           "Delete…"};
        // Three flags differ from the row above and change three titles at once: "Download…" gains
        // dots because a question follows, "Delete" loses them because none does, and the
        // favourites entry turns into its opposite.
        QTest::newRow("one favourite folder, asking where, deleting at once")
            << QList<RemoteFile>{row("d", Kind::Folder)} << true << false << true << true
            << QStringList{"Open",
                           "Download…",
                           "-",
                           "Rename…",
                           "Permissions…",
                           "Copy Path",
                           "Duplicate",
                           "Remove from Favorites",
                           "-",
                           "New Folder…",
                           "New File…",
                           "-",
                           "Delete"};
        // With favorites false the entry is gone and not merely disabled; the dividers around it
        // stay as they were.
        QTest::newRow("one folder, no favourites kept")
            << QList<RemoteFile>{row("d", Kind::Folder)} << false << true << false << false
            << QStringList{"Open",         "Download",  "-",         "Rename…",
                           "Permissions…", "Copy Path", "Duplicate", "-",
                           "New Folder…",  "New File…", "-",         "Delete…"};
        // A link gets both sets of entries: "Open" like a folder, and editing and Quick Look like
        // a file. Because it leads to a folder it can also become a favourite.
        QTest::newRow("one link to a folder")
            << QList<RemoteFile>{row("l", Kind::Link, true)} << false << true << true << false
            << QStringList{"Open",
                           "Edit in Quillmere (off)",
                           "Edit With (off)",
                           "Quick Look",
                           "Download",
                           "-",
                           "Rename…",
                           "Permissions…",
                           "Copy Path",
                           "Duplicate",
                           "Add to Favorites…",
                           "-",
                           "New Folder…",
                           "New File…",
                           "-",
                           "Delete…"};
        // Differs from the link to a folder by the absent favourites entry alone, so folderLink is
        // what decides that entry.
        QTest::newRow("one link to a file")
            << QList<RemoteFile>{row("l", Kind::Link)} << false << true << true << false
            << QStringList{"Open",
                           "Edit in Quillmere (off)",
                           "Edit With (off)",
                           "Quick Look",
                           "Download",
                           "-",
                           "Rename…",
                           "Permissions…",
                           "Copy Path",
                           "Duplicate",
                           "-",
                           "New Folder…",
                           "New File…",
                           "-",
                           "Delete…"};
        // A plain file has no "Open", unlike a link, because the double-click setting or the
        // editing entries cover it.
        QTest::newRow("one file") << QList<RemoteFile>{row("f", Kind::File)} << false << true
                                  << true << false
                                  << QStringList{"Edit in Quillmere (off)",
                                                 "Edit With (off)",
                                                 "Quick Look",
                                                 "Download",
                                                 "-",
                                                 "Rename…",
                                                 "Permissions…",
                                                 "Copy Path",
                                                 "Duplicate",
                                                 "-",
                                                 "New Folder…",
                                                 "New File…",
                                                 "-",
                                                 "Delete…"};
        // With several rows the entries that need exactly one go away: editing and "Rename…".
        // Quick Look, permissions, paths and duplicating still work on the whole selection.
        QTest::newRow("two files")
            << QList<RemoteFile>{row("f", Kind::File), row("g", Kind::File)} << false << true
            << true << false << QStringList{"Quick Look", "Download",  "-",      "Permissions…",
                                            "Copy Path",  "Duplicate", "-",      "New Folder…",
                                            "New File…",  "-",         "Delete…"};
        // Several folders lose "Open" and the favourites entry too, and as folders they have no
        // Quick Look, so the menu starts with "Download".
        QTest::newRow("two folders")
            << QList<RemoteFile>{row("d", Kind::Folder), row("e", Kind::Folder)} << false << true
            << true << false
            << QStringList{"Download", "-",           "Permissions…", "Copy Path", "Duplicate",
                           "-",        "New Folder…", "New File…",    "-",         "Delete…"};
    }
    void rowEntries()
    {
        QFETCH(QList<RemoteFile>, rows);
        QFETCH(bool, askWhere);
        QFETCH(bool, confirmDelete);
        QFETCH(bool, favorites);
        QFETCH(bool, favorite);
        QFETCH(QStringList, titles);
        // Fields not set here keep their defaults. The expected titles rest on that: by default
        // Quick Look is enabled while both editing entries are off.
        ServerActions::MenuContext context;
        context.askWhere = askWhere;
        context.confirmDelete = confirmDelete;
        context.favorites = favorites;
        context.favorite = favorite;
        QStringList shown;
        // This static form takes finished rows and a context, so it needs no browser. A divider is
        // known by its command; its title is not looked at.
        for (const ServerActions::Entry &entry : ServerActions::rowEntries(rows, context)) {
            if (entry.command == ServerActions::Command::Separator)
                shown.append(QStringLiteral("-"));
            else
                shown.append(entry.enabled ? entry.title : entry.title + QStringLiteral(" (off)"));
        }
        QCOMPARE(shown, titles);
    }

    // Until server files can be fetched for the preview window, Quick Look is there but off.
    void quickLookWaitsForPreviews()
    {
        ServerActions::MenuContext context;
        context.previews = false;
        const QList<ServerActions::Entry> entries =
            ServerActions::rowEntries({row("f", RemoteFile::Kind::File)}, context);
        const auto quickLook =
            std::find_if(entries.begin(), entries.end(), [](const ServerActions::Entry &entry) {
                return entry.command == ServerActions::Command::QuickLook;
            });
        // Checked before the next line, which would otherwise read through the end iterator. It
        // also tells an entry that is absent from one that is there but off.
        QVERIFY(quickLook != entries.end());
        QVERIFY(!quickLook->enabled);
    }

    // Copy then Paste in one list copies the rows into the shown folder under "copy" names;
    // the clipboard's text is the full paths.
    void copyAndPasteInOneList()
    {
        // The data goes straight from copyServer() to pasteOnServer(), so the desktop's clipboard
        // isn't touched. The caller owns the returned data and lends it to the paste.
        const std::unique_ptr<QMimeData> data =
            m_actions->copyServer({QStringLiteral("a.txt"), QStringLiteral("deep")});
        QVERIFY(data);
        QCOMPARE(data->text(),
                 m_work + QStringLiteral("/a.txt\n") + m_work + QStringLiteral("/deep"));
        // The shown folder is also the source, so both names are taken. "copy" goes before a
        // file's suffix, "a copy.txt", and at the end of a folder's name, "deep copy".
        m_actions->pasteOnServer(data.get());
        QTRY_VERIFY_WITH_TIMEOUT(listed(*m_browser, QStringLiteral("a copy.txt")) &&
                                     listed(*m_browser, QStringLiteral("deep copy")),
                                 QuillmereTryMs);
        // The folder "inner" within the copy shows that the whole tree came along and not just an
        // empty "deep copy".
        QVERIFY(onServer(m_work + QStringLiteral("/deep copy/inner")));
        QCOMPARE(m_browser->problem(), std::nullopt);
        // No rows: no data, and the clipboard keeps what it holds.
        QVERIFY(!m_actions->copyServer({QStringLiteral("gone.txt")}));
    }

    // Rows copied in the list of another server (the same sshd under "localhost") arrive in
    // this list's folder through a relay.
    void pasteFromAnotherServer()
    {
        // The changed address is what makes the panel see a second server. Both names lead to the
        // same disk, so onServer() can check the result through the one fixture.
        Host other = m_sshd.server(QStringLiteral("Target"));
        other.address = QStringLiteral("localhost");
        std::unique_ptr<FileBrowser> target =
            m_sockets.started(other, settings(), m_work + QStringLiteral("/other"));
        QTRY_COMPARE_WITH_TIMEOUT(target->path(), m_work + QStringLiteral("/other"),
                                  QuillmereTryMs);
        // Made over target and not m_browser, so m_state and m_requests keep belonging to the
        // source panel.
        ServerActions *targetActions = actionsOf(target.get());

        const std::unique_ptr<QMimeData> data = m_actions->copyServer({QStringLiteral("b.txt")});
        QVERIFY(data);
        targetActions->pasteOnServer(data.get());
        // "other" starts empty, so the file keeps its name and no "copy" is added.
        QTRY_VERIFY_WITH_TIMEOUT(listed(*target, QStringLiteral("b.txt")), QuillmereTryMs);
        QVERIFY(transfersEnded(*target));
        QVERIFY(onServer(m_work + QStringLiteral("/other/b.txt")));
        // The actions point at target, which is destroyed when this function returns, before
        // cleanup() runs. They have to go first, and then the connection is closed and waited for.
        m_owner.reset();
        awaitTask(target->close());
    }

    // Local files on the clipboard upload into the shown folder.
    void pasteLocalFiles()
    {
        QFile file(localPath(QStringLiteral("up.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("up");
        // Closing writes out the buffered bytes, so the upload finds the finished file.
        file.close();
        QMimeData data;
        // Plain mime data with a file URL is what a file manager leaves on the clipboard. The
        // panel's own item type isn't present, so the URLs decide.
        data.setUrls({QUrl::fromLocalFile(file.fileName())});
        m_actions->pasteOnServer(&data);
        QTRY_VERIFY_WITH_TIMEOUT(listed(*m_browser, QStringLiteral("up.txt")), QuillmereTryMs);
        QVERIFY(transfersEnded(*m_browser));
    }

    // Clipboard contents that must not start anything, followed by a good paste of "c.txt":
    // once that copy landed, the folder holds it and nothing else new, and no transfer ran.
    void pasteIgnores_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("relative path") << QStringLiteral("relative");
        QTest::newRow("line break in the path") << QStringLiteral("line break");
        QTest::newRow("panel that is gone") << QStringLiteral("gone panel");
        QTest::newRow("data of another program") << QStringLiteral("foreign");
        QTest::newRow("remote URL") << QStringLiteral("remote url");
        QTest::newRow("missing local file") << QStringLiteral("missing file");
    }
    void pasteIgnores()
    {
        QFETCH(QString, kind);
        // The identifier of a panel that is alive. Cases that use it can't be ignored for naming
        // an unknown panel, so what is left is the one thing wrong with each.
        const QUuid own = m_browser->id();
        const QString a = m_work + QStringLiteral("/a.txt");
        std::unique_ptr<QMimeData> data;
        // The foreign case carries a well-formed item of a live panel, exactly what a real copy
        // holds. The class of the object, QMimeData in place of OwnMimeData, is the sole
        // difference.
        if (kind == QStringLiteral("foreign"))
            data = std::make_unique<QMimeData>();
        else
            data = std::make_unique<OwnMimeData>();
        // The format under which server items travel: encodeServerItems() packs a panel's
        // identifier together with full paths.
        const QString type = QLatin1String(SFTP::kServerItemType);
        if (kind == QStringLiteral("relative")) {
            // Below the test user's home, where sftp starts.
            const QString relative = QDir(m_sshd.home()).relativeFilePath(a);
            QVERIFY(!relative.startsWith(u'/'));
            data->setData(type, SFTP::encodeServerItems(own, {relative}));
        } else if (kind == QStringLiteral("line break")) {
            // Two full paths joined by a line break form a single item here. Each half would be a
            // real file, so the break is what has to stop it.
            data->setData(type, SFTP::encodeServerItems(own, {a + u'\n' + a}));
        } else if (kind == QStringLiteral("gone panel")) {
            // A freshly made identifier belongs to no open panel, though the path itself exists on
            // the server.
            data->setData(type, SFTP::encodeServerItems(QUuid::createUuid(), {a}));
        } else if (kind == QStringLiteral("foreign")) {
            data->setData(type, SFTP::encodeServerItems(own, {a}));
        } else if (kind == QStringLiteral("remote url")) {
            data->setUrls({QUrl(QStringLiteral("sftp://example.com/etc/passwd"))});
        } else {
            // A proper file URL, but nothing ever creates "missing.txt" in the temporary folder.
            data->setUrls({QUrl::fromLocalFile(localPath(QStringLiteral("missing.txt")))});
        }
        // Taken before the first paste, so anything that paste leaves behind counts as new.
        const QStringList before = serverNames(m_work);
        m_actions->pasteOnServer(data.get());

        // There is no event to wait for when nothing is supposed to happen. The second, valid
        // paste supplies one: once "c copy.txt" is listed, the earlier paste has had its turn as
        // well.
        const std::unique_ptr<QMimeData> good = m_actions->copyServer({QStringLiteral("c.txt")});
        m_actions->pasteOnServer(good.get());
        QTRY_VERIFY_WITH_TIMEOUT(listed(*m_browser, QStringLiteral("c copy.txt")), QuillmereTryMs);
        QTRY_VERIFY(!m_browser->loading());
        // With the fixture's names this gives "a.txt", "b.txt", "c copy.txt", "c.txt", "deep" and
        // "other". The new name has to be sorted in, since a space comes before a dot.
        QStringList expected = before;
        expected.append(QStringLiteral("c copy.txt"));
        expected.sort();
        QCOMPARE(serverNames(m_work), expected);
        QCOMPARE(m_browser->problem(), std::nullopt);
        // Copying within one server is not counted as a transfer either, so the status must still
        // equal one that was never touched.
        QCOMPARE(transfersOf(*m_browser).status(), FileTransfers::Status());
    }

    // A browser made without transfers says so when the list is asked to download, upload or
    // bring items of another server, instead of doing nothing; nothing moves.
    void withoutTransfersRefuses_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::newRow("download") << "download";
        QTest::newRow("upload") << "upload";
        QTest::newRow("bring") << "bring";
    }
    void withoutTransfersRefuses()
    {
        QFETCH(QString, asked);
        QFile written(localPath(QStringLiteral("up.txt")));
        // The file is there for the upload row, where it must exist so that the refusal can't be
        // due to an absent file.
        QVERIFY(written.open(QIODevice::WriteOnly) && written.write("up") == 2);
        written.close();
        const QStringList before = serverNames(m_work);
        // A second browser on the same server and folder. It has its own connection and listing,
        // so it needs the same two waits as the one in init().
        std::unique_ptr<FileBrowser> bare = m_bare.started(m_sshd, settings(), m_work);
        QTRY_COMPARE_WITH_TIMEOUT(bare->path(), m_work, QuillmereTryMs);
        QTRY_COMPARE(bare->files().size(), 5);
        // States what the case rests on: the services of this browser give no transfers object.
        QVERIFY(!bare->services().transfers(*bare));
        ServerActions *actions = actionsOf(bare.get());

        if (asked == QLatin1String("download")) {
            actions->download({QStringLiteral("a.txt")});
        } else if (asked == QLatin1String("upload")) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(written.fileName())});
            actions->pasteOnServer(&data);
        } else if (asked == QLatin1String("bring")) {
            // The item is copied in m_browser's panel, which can transfer, and pasted in the bare
            // one. The refusal therefore depends on the receiving side.
            const std::unique_ptr<QMimeData> data =
                m_actions->copyServer({QStringLiteral("b.txt")});
            QVERIFY(data);
            actions->pasteOnServer(data.get());
        } else {
            // Catches a word in the data table that no branch handles, which would otherwise look
            // like a request that did nothing.
            QFAIL("no such request");
        }
        // Compared without waiting, so the refusal has to be set before the request returns. The
        // message belongs to the browser that was asked; the one the item came from reports no
        // problem.
        QCOMPARE(bare->problem().value_or(QString()),
                 QStringLiteral("Quillmere can't transfer files here."));
        QCOMPARE(m_browser->problem(), std::nullopt);
        QCOMPARE(serverNames(m_work), before);
        // Counts files and folders alike, so a folder or partial file made before the refusal
        // would be noticed too.
        QCOMPARE(QDir(localPath(QStringLiteral("downloads")))
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
        m_owner.reset();
        awaitTask(bare->close());
    }

    // Before the browser is ready a paste does nothing, not even queue an upload.
    void pasteWhileConnecting()
    {
        // No wait follows, unlike in init(), so the paste meets a browser that is still
        // connecting. The next line makes sure of that.
        std::unique_ptr<FileBrowser> waiting =
            m_sockets.browser(m_sshd.server(QStringLiteral("Fixture")), settings());
        QCOMPARE(waiting->status(), FileBrowser::Status::connecting());
        ServerActions *actions = actionsOf(waiting.get());
        QFile file(localPath(QStringLiteral("up.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file.fileName())});
        actions->pasteOnServer(&data);
        // The upload must not be put aside for later either: nothing pending means that it won't
        // start once the connection is up. The paste also stays silent and reports no problem.
        QCOMPARE(transfersOf(*waiting).status().pending, 0);
        QCOMPARE(waiting->problem(), std::nullopt);
        m_owner.reset();
        awaitTask(waiting->close());
    }

    // Delete asks first while "filesConfirmDelete" is on, else removes the rows at once;
    // rows inside a selected folder go with it.
    void deleteRows_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("asking") << true;
        QTest::newRow("at once") << false;
    }
    void deleteRows()
    {
        QFETCH(bool, confirm);
        settings().set(Settings::FilesConfirmDelete, confirm);
        // Names that match no listed row ask nothing and delete nothing, whichever way the setting
        // stands.
        m_actions->askDelete({QStringLiteral("nothing here")});
        QCOMPARE(m_requests->deleting(), QList<RemoteFile>());

        m_actions->askDelete({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        // While the question is open the two rows are kept in the requests and the files stay on
        // the server; confirmDelete() then starts the removal. Without the question that list
        // stays empty although the removal is under way.
        if (confirm) {
            QCOMPARE(m_requests->deleting().size(), 2);
            QVERIFY(onServer(m_work + QStringLiteral("/a.txt")));
            m_requests->confirmDelete();
        } else {
            QCOMPARE(m_requests->deleting(), QList<RemoteFile>());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!listed(*m_browser, QStringLiteral("a.txt")) &&
                                     !listed(*m_browser, QStringLiteral("b.txt")),
                                 QuillmereTryMs);
        // Reads the server and not the list, to show that the two files are really gone and the
        // other three entries untouched.
        QCOMPARE(serverNames(m_work), (QStringList{"c.txt", "deep", "other"}));
    }

    // A double-click on one file downloads it whatever "filesDoubleClick" says (editing is
    // not there yet); one folder opens; several files download into one asked folder.
    void primary_data()
    {
        // The last row stores "launch", a word that is not one of the other three, to show that an
        // unknown setting ends in a download as well.
        QTest::addColumn<QString>("doubleClick");
        QTest::newRow("download") << QStringLiteral("download");
        QTest::newRow("edit") << QStringLiteral("edit");
        QTest::newRow("app") << QStringLiteral("app");
        QTest::newRow("unknown") << QStringLiteral("launch");
    }
    void primary()
    {
        QFETCH(QString, doubleClick);
        settings().set(QStringLiteral("filesDoubleClick"), doubleClick);
        // The panel from init() has neither an editor nor edits, so with "edit" and "app" there is
        // nothing to hand the file to and it is downloaded.
        m_actions->primary({QStringLiteral("a.txt")});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(localPath(QStringLiteral("downloads/a.txt"))),
                                 QuillmereTryMs);
        QVERIFY(transfersEnded(*m_browser));

        // The setting concerns files. The same call on a folder opens it under every value in the
        // table.
        m_actions->primary({QStringLiteral("deep")});
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work + QStringLiteral("/deep"),
                                  QuillmereTryMs);
    }

    // Given an editor, "Edit in Quillmere" is offered and opens it, and so does a double-click
    // on a file with "filesDoubleClick" "edit"; a folder still opens; why the editor refuses a
    // file shows on the problem line. Without one, the entry is there but disabled.
    void editingAsksForTheEditor()
    {
        // Gives three answers: no value when the entry is absent, else whether it is enabled.
        // Comparing with false therefore also proves that the entry is shown.
        const auto editHere = [](const QList<ServerActions::Entry> &entries) {
            const auto found =
                std::find_if(entries.begin(), entries.end(), [](const ServerActions::Entry &entry) {
                    return entry.command == ServerActions::Command::EditHere;
                });
            return found == entries.end() ? std::optional<bool>() : found->enabled;
        };
        QCOMPARE(editHere(m_actions->rowEntries({QStringLiteral("a.txt")})), false);

        // Records what the editor was given, the browser by address, so the case can tell that the
        // file comes with its own panel and folder.
        struct Asked {
            FileBrowser *browser;
            QString name;
            QString folder;
        };
        QList<Asked> asked;
        // The callback holds asked by reference, so these actions must not run after the case
        // returns; cleanup() just deletes them. Returning no text means that the editor took the
        // file.
        ServerActions *actions =
            actionsOf(m_browser.get(), false, nullptr,
                      [&asked](FileBrowser &browser, const RemoteFile &file,
                               const QString &folder) -> std::optional<QString> {
                          asked.append({&browser, file.name, folder});
                          return std::nullopt;
                      });
        QCOMPARE(editHere(actions->rowEntries({QStringLiteral("a.txt")})), true);
        actions->run(ServerActions::Command::EditHere, {QStringLiteral("a.txt")});
        // Checked at once, because the editor is called within run() and nothing has to be fetched
        // first.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).browser, m_browser.get());
        QCOMPARE(asked.at(0).name, QStringLiteral("a.txt"));
        QCOMPARE(asked.at(0).folder, m_work);
        QVERIFY(!m_browser->problem());

        // An editor that refuses the file says why on the problem line.
        const QString refusal = QStringLiteral("\u201Ca.txt\u201D isn't a regular file.");
        // A second panel over the same browser, whose editor turns every file down. The text it
        // returns has to reach the browser's problem unchanged.
        ServerActions *refusing =
            actionsOf(m_browser.get(), false, nullptr,
                      [&refusal](FileBrowser &, const RemoteFile &, const QString &) {
                          return std::optional<QString>(refusal);
                      });
        refusing->run(ServerActions::Command::EditHere, {QStringLiteral("a.txt")});
        QCOMPARE(m_browser->problem().value_or(QString()), refusal);

        // Set after the actions were made, so they must read the setting at the double-click and
        // not remember it from construction.
        settings().set(QStringLiteral("filesDoubleClick"), QStringLiteral("edit"));
        actions->primary({QStringLiteral("b.txt")});
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(1).name, QStringLiteral("b.txt"));
        actions->primary({QStringLiteral("deep")});
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work + QStringLiteral("/deep"),
                                  QuillmereTryMs);
        // Still two: the folder was opened without the editor being asked.
        QCOMPARE(asked.size(), 2);
    }

    // With "filesDoubleClick" "edit" or "app", a double-click on a link to a file neither
    // edits it nor opens it in an application: it goes the way of a link, which downloads it;
    // a link to a folder opens it in the list.
    void linksOpenOrDownload_data()
    {
        QTest::addColumn<QString>("doubleClick");
        QTest::newRow("edit") << QStringLiteral("edit");
        QTest::newRow("app") << QStringLiteral("app");
    }
    void linksOpenOrDownload()
    {
        QFETCH(QString, doubleClick);
        // The links are made behind the browser's back, hence the refresh below. Their targets are
        // relative, "a.txt" and "deep", and resolve within the work folder.
        QCOMPARE(
            m_sshd
                .asTestUser(QStringLiteral("cd %1 && ln -s a.txt to-file && ln -s deep to-folder")
                                .arg(Shell::quoted(m_work)))
                .exitCode,
            0);
        m_browser->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(listed(*m_browser, QStringLiteral("to-file")) &&
                                     listed(*m_browser, QStringLiteral("to-folder")),
                                 QuillmereTryMs);
        // Editing is there both ways, so that only the row's kind decides.
        int asked = 0;
        ServerActions *actions =
            actionsOf(m_browser.get(), false, nullptr,
                      [&asked](FileBrowser &, const RemoteFile &, const QString &) {
                          ++asked;
                          return std::optional<QString>();
                      });
        QList<QUrl> opened;
        // While this object lives it receives the URLs that would go to the desktop's opener.
        // Returning true reports success, so a wrongly opened file shows up in the list and not as
        // an error.
        const FileManager::OpenerOverride opener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        settings().set(QStringLiteral("filesDoubleClick"), doubleClick);

        // The download keeps the link's name but has to hold the target's content: "to-file" leads
        // to "a.txt", so the local file reads "a".
        actions->primary({QStringLiteral("to-file")});
        const QString arrived = localPath(QStringLiteral("downloads/to-file"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(arrived), QuillmereTryMs);
        QVERIFY(transfersEnded(*m_browser));
        QFile copy(arrived);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("a"));
        // One check for each way the link could have gone instead: the editor, a watched copy for
        // another application, the desktop's opener.
        QCOMPARE(asked, 0);
        QVERIFY(m_browser->services().edits(*m_browser)->externalEdits().isEmpty());
        QCOMPARE(opened, QList<QUrl>());

        // The server names the folder reached by its own path.
        actions->primary({QStringLiteral("to-folder")});
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work + QStringLiteral("/deep"),
                                  QuillmereTryMs);
        QCOMPARE(asked, 0);
    }

    void primaryOnSeveralAsksOnce()
    {
        settings().set(Settings::FilesAskWhere, true);
        QVERIFY(QDir().mkpath(localPath(QStringLiteral("chosen"))));
        QStringList starts;
        // The answer is given inside the slot, while the signal is still being sent. The
        // connection is direct, so primary() returns with the question already answered. With
        // m_owner as context it ends together with the actions.
        connect(m_actions, &ServerActions::folderWanted, m_owner.get(), [&](const QString &start) {
            starts.append(start);
            m_actions->answerFolder(localPath(QStringLiteral("chosen")));
        });
        m_actions->primary({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        // Exactly one entry: two files share one question. The folder proposed is the configured
        // download folder, while the files then land in the chosen one.
        QCOMPARE(starts, QStringList{localPath(QStringLiteral("downloads"))});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(localPath(QStringLiteral("chosen/a.txt"))) &&
                                     QFile::exists(localPath(QStringLiteral("chosen/b.txt"))),
                                 QuillmereTryMs);
        QVERIFY(transfersEnded(*m_browser));
    }

    // "Copy Path": full paths in ascending order of the identifiers, one per line.
    void copyPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("text");
        // The names are given as "b.txt", "a.txt" and end up in a set, which keeps no order. The
        // ascending text therefore has to come from copyPath() itself.
        QTest::newRow("two rows") << QString() << QStringList{"b.txt", "a.txt"}
                                  << "%1/a.txt\n%1/b.txt";
        // An identifier is the path below the shown folder. Nothing in this case expands "deep",
        // so "deep/inner" is enough to build the full path.
        QTest::newRow("inside an expanded folder")
            << QString() << QStringList{"deep/inner"} << "%1/deep/inner";
        // At the root the joining slash must not be doubled: "/" and "etc" give "/etc", not
        // "//etc".
        QTest::newRow("root folder") << "/" << QStringList{"etc"} << "/etc";
    }
    void copyPath()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, ids);
        QFETCH(QString, text);
        if (!folder.isEmpty()) {
            // The listing has to move to the folder before the paths are built, so the case waits
            // for open() and requires that it finished with true.
            QCOMPARE(awaitTask(m_browser->open(folder, false, true)), std::optional<bool>(true));
        }
        const QSet<QString> set(ids.begin(), ids.end());
        QCOMPARE(m_actions->copyPath(set), filled(text, m_work));
    }

    // Where downloads go: the local list's folder while shown, else the setting read below
    // the home folder; a missing folder is the answer too (the download makes it).
    void downloadDestination_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("localShown");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("problem");
        // With a temporary folder /t, HOME becomes /t/home. An empty setting then gives /t/home
        // itself, and both "saved" and "~/saved" give /t/home/saved.
        QTest::newRow("absolute") << "%1/downloads" << false << "%1/downloads" << false;
        QTest::newRow("empty") << "" << false << "%1/home" << false;
        QTest::newRow("relative") << "saved" << false << "%1/home/saved" << false;
        QTest::newRow("tilde") << "~/saved" << false << "%1/home/saved" << false;
        QTest::newRow("missing") << "%1/nowhere" << false << "%1/nowhere" << false;
        // The setting names another folder on purpose, so the answer shows that the visible local
        // list wins.
        QTest::newRow("local list shown") << "%1/nowhere" << true << "%1/local" << false;
    }
    void downloadDestination()
    {
        QFETCH(QString, setting);
        QFETCH(bool, localShown);
        QFETCH(QString, folder);
        QFETCH(bool, problem);
        const QString root = m_localDir->path();
        // "nowhere" is left out, because the last check needs it to stay absent.
        for (const QString &made : {QStringLiteral("home/saved"), QStringLiteral("local")})
            QVERIFY(QDir().mkpath(localPath(made)));
        // HOME belongs to the whole process. It is put back right after the one call that needs it
        // and before any comparison, since a failed comparison leaves the function at once and
        // later cases would see the wrong home.
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", localPath(QStringLiteral("home")).toUtf8());
        settings().set(Settings::FilesDownloadFolder, filled(setting, root));
        settings().set(Settings::FilesLocal, Settings::LocalFiles::Side);
        LocalBrowser local(localPath(QStringLiteral("local")), settings());
        // The local list is handed over in every row, shown or not, so showLocal alone decides
        // whether its folder counts.
        ServerActions *actions = actionsOf(m_browser.get(), localShown, &local);
        const std::optional<QString> answer = actions->downloadDestination();
        qputenv("HOME", home);
        if (folder.isEmpty())
            QCOMPARE(answer, std::nullopt);
        else
            QCOMPARE(answer, std::optional<QString>(filled(folder, root)));
        QCOMPARE(m_browser->problem().has_value(), problem);
        // Asking for the destination must not create it; that is left to the download.
        QVERIFY(!QFileInfo::exists(localPath(QStringLiteral("nowhere"))));
        // The actions refer to local, which lives on this function's stack, so they have to be
        // gone before it is.
        m_owner.reset();
    }

    // The menus as the table shows them: names literally, the clipboard commands through the
    // clipboard.
    void rowMenuOnTheTable()
    {
        FileTable table(m_state->serverModel());
        // A child of the table, so both end together when the table leaves the scope.
        auto *menus = new ServerMenus(*m_actions, &table);
        QMenu menu;
        // A single "&" in an action's text marks the access key and would vanish from the title.
        // It has to be doubled for the name to be shown as it is.
        menus->fill(&menu, {ServerActions::Entry{ServerActions::Command::CopyPath, "A & B", true}},
                    {QStringLiteral("b.txt"), QStringLiteral("a.txt")});
        QCOMPARE(menu.actions().size(), 1);
        QCOMPARE(menu.actions().first()->text(), QStringLiteral("A && B"));
        // Runs the command through the menu: the text reaches the real clipboard, again in
        // ascending order although "b.txt" was given first.
        menu.actions().first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 m_work + QStringLiteral("/a.txt\n") + m_work + QStringLiteral("/b.txt"));

        // A right-click on one file: its menu from the actions, the editing entries disabled
        // until server files can be edited, Quick Look on, "Edit With" as a submenu.
        QMenu rows;
        // Sending the table's signal does the work of a right-click. ServerMenus fills the menu
        // before the call returns, so its actions can be read straight away.
        Q_EMIT table.rowMenu(&rows, {QStringLiteral("a.txt")});
        QStringList titles;
        for (QAction *action : rows.actions()) {
            if (action->isSeparator())
                continue;
            titles.append(action->text() +
                          (action->isEnabled() ? QString() : QStringLiteral(" (off)")) +
                          (action->menu() ? QStringLiteral(" >") : QString()));
        }
        // The first four titles and the last are enough here, as the full order is covered by the
        // menu table. What this adds is the " >" mark: "Edit With" has a submenu even while it is
        // disabled.
        QCOMPARE(titles.mid(0, 4), (QStringList{"Edit in Quillmere (off)", "Edit With (off) >",
                                                "Quick Look", "Download"}));
        QCOMPARE(titles.last(), QStringLiteral("Delete…"));
    }

    // In the list, F5 lists the folder again and F2 asks for a new name of the one selected
    // row; the menus show both keys beside their entries.
    void listKeys()
    {
        FileTable table(m_state->serverModel());
        new ServerMenus(*m_actions, &table);
        QCOMPARE(m_sshd
                     .asTestUser(QStringLiteral("touch %1")
                                     .arg(Shell::quoted(m_work + QStringLiteral("/fresh.txt"))))
                     .exitCode,
                 0);
        // Makes sure the list hasn't picked up the new file by itself, so that its appearance
        // afterwards is the work of F5.
        QVERIFY(!listed(*m_browser, QStringLiteral("fresh.txt")));
        QTest::keyClick(&table, Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(listed(*m_browser, QStringLiteral("fresh.txt")), QuillmereTryMs);

        const QModelIndex a = m_state->serverModel()->indexOf(QStringLiteral("a.txt"));
        QVERIFY(a.isValid());
        // F2 acts on one selected row. ClearAndSelect with Rows leaves "a.txt" as the sole
        // selection and makes it current too.
        table.selectionModel()->setCurrentIndex(a, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
        QTest::keyClick(&table, Qt::Key_F2);
        // Has to hold before the next line reads through it. The requests then carry the row to
        // rename, with its present name filled in as the starting text.
        QVERIFY(m_requests->naming());
        QCOMPARE(m_requests->naming()->file.value_or(RemoteFile()).name, QStringLiteral("a.txt"));
        QCOMPARE(m_requests->name(), QStringLiteral("a.txt"));

        // A title that isn't in the menu gives neither F2 nor F5, so an entry that has disappeared
        // fails the checks on those keys.
        const auto keyOf = [](QMenu &menu, const QString &title) {
            for (QAction *action : menu.actions()) {
                if (action->text() == title)
                    return action->shortcut();
            }
            return QKeySequence(QStringLiteral("none"));
        };
        QMenu rows;
        Q_EMIT table.rowMenu(&rows, {QStringLiteral("a.txt")});
        QCOMPARE(keyOf(rows, QStringLiteral("Rename…")), QKeySequence(Qt::Key_F2));
        QCOMPARE(keyOf(rows, QStringLiteral("Download")), QKeySequence());
        QMenu gone;
        // A name that isn't listed resolves to no rows, so the menu is the one for an empty
        // selection, the one that has "Refresh".
        Q_EMIT table.rowMenu(&gone, {QStringLiteral("no such row")});
        QCOMPARE(keyOf(gone, QStringLiteral("Refresh")), QKeySequence(Qt::Key_F5));
    }

    // With editing in other applications: "Edit With" lists the file's applications, the
    // default one first, then "Other…"; an entry opens a private copy in that application, and
    // a double-click with "filesDoubleClick" "app" opens it in the default one.
    void editWithMenu()
    {
        QList<QUrl> opened;
        const FileManager::OpenerOverride opener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        FileTable table(m_state->serverModel());
        new ServerMenus(*m_actions, &table);
        QMenu rows;
        Q_EMIT table.rowMenu(&rows, {QStringLiteral("a.txt")});
        // Stays null when no entry has that title or the entry has no submenu; both are caught by
        // the check after the loop.
        QMenu *editWith = nullptr;
        for (QAction *action : rows.actions()) {
            if (action->text() == QStringLiteral("Edit With"))
                editWith = action->menu();
        }
        QVERIFY(editWith && editWith->menuAction()->isEnabled());
        QStringList titles;
        for (QAction *action : editWith->actions()) {
            if (!action->isSeparator())
                titles.append(action->text());
        }
        QCOMPARE(titles.value(0), QStringLiteral("Notes Stand-in (default)"));
        QCOMPARE(titles.last(), QStringLiteral("Other…"));
        // The first entry is the test's own application, so this starts /bin/true with the private
        // copy.
        editWith->actions().first()->trigger();
        const QString a = m_work + QStringLiteral("/a.txt");
        // Edits are kept by the file's full path on the server. The copy has to be fetched first,
        // so its entry appears some time after the click.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_browser->services().edits(*m_browser)->externalEdits().contains(a), QuillmereTryMs);

        settings().set(QStringLiteral("filesDoubleClick"), QStringLiteral("app"));
        m_actions->primary({QStringLiteral("b.txt")});
        const QString b = m_work + QStringLiteral("/b.txt");
        QTRY_VERIFY_WITH_TIMEOUT(
            m_browser->services().edits(*m_browser)->externalEdits().contains(b), QuillmereTryMs);
        // One URL for two opened files: "b.txt" went through the desktop's opener, which the
        // override caught, while "a.txt" was given to the application chosen in the menu. What is
        // opened is the local copy that belongs to the edit.
        QCOMPARE(opened,
                 QList<QUrl>{QUrl::fromLocalFile(
                     m_browser->services().edits(*m_browser)->externalEdits().value(b)->local())});
    }
};

// The cases need a widget application and a clipboard, which the main function made here sets up.
// The class is declared in a source file, so its moc output is included below.
QTEST_MAIN(TestServerActions)
#include "tst_serveractions.moc"
