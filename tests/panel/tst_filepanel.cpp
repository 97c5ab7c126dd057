#include "PanelOnSshd.h"
#include "ProcessRun.h"
#include "QueueOf.h"
#include "TempSettings.h"
#include "TransfersOf.h"
#include "files/FileColumns.h"
#include "files/FileListModel.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/ServerDragData.h"
#include "files/ui/EmptyPlaceholder.h"
#include "files/ui/FileTable.h"
#include "files/ui/FilterField.h"
#include "files/ui/PathBar.h"
#include "files/ui/ServerOverlay.h"
#include "kit/AppLanguage.h"
#include "kit/ui/HeadElidedLabel.h"
#include "kit/ui/Split.h"
#include "panel/FilePanelState.h"
#include "panel/ui/FilePanel.h"
#include "panel/ui/LocalColumn.h"
#include "panel/ui/ServerHeader.h"
#include "platform/Defaults.h"
#include "platform/Shell.h"
#include "platform/TildePath.h"
#include "remote/ServerSession.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "window/WindowServices.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <memory>

// The file panel on the offscreen platform over a real browser on the fixture's sshd: it
// starts where it is told, lists the folder's rows, opens folders on a double-click, goes
// Back, Forward and Up, shows and dismisses the problem line, shows a lost connection
// with "Try Again", which lists again once the server is back, uploads local files dropped on
// it and tells how its transfers go.
class TestFilePanel : public QObject, protected PanelOnSshd {
    Q_OBJECT
public:
    // Its browsers transfer through their queues.
    TestFilePanel() : PanelOnSshd(BrowserServices().withTransfers(WindowServices::transfers())) {}

private:
    QTemporaryDir m_cache;

    std::unique_ptr<FilePanel> panel(FilePanel::Inputs inputs)
    {
        inputs.browser = m_browser.get();
        auto p = std::make_unique<FilePanel>(std::move(inputs), settings(), PanelViews());
        p->resize(700, 400);
        return p;
    }

    std::unique_ptr<FilePanel> panelAtWork()
    {
        FilePanel::Inputs inputs;
        inputs.startFolder = m_work;
        auto p = panel(std::move(inputs));
        p->show();
        if (!QTest::qWaitFor([&] { return m_browser->path() == m_work; }, QuillmereTryMs))
            return nullptr;
        return p;
    }

    static QStringList shownNames(const FilePanel &p)
    {
        QStringList list;
        const QAbstractItemModel *model = p.list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            list.append(model->index(row, 0).data().toString());
        return list;
    }

    static void doubleClick(FilePanel &p, const QString &id)
    {
        const QModelIndex index = p.model()->indexOf(id);
        QVERIFY(index.isValid());
        p.list()->scrollTo(index);
        const QRect rect = p.list()->visualRect(index);
        // A user's double-click: a click, then the second press arriving as a double-click.
        QWidget *viewport = p.list()->viewport();
        const QPoint at = rect.center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QMouseEvent second(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &second);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }

    // The rows selected in the list, by identifier, sorted.
    static QStringList selectedIds(const FilePanel &p)
    {
        QStringList ids;
        const QModelIndexList rows = p.model()->selectionModel()->selectedRows();
        for (const QModelIndex &row : rows)
            ids << row.data(FileListModel::IdRole).toString();
        ids.sort();
        return ids;
    }

    // The point of the list's viewport over a row; with no row, the empty space below the rows.
    static QPoint pointOver(const FilePanel &p, const QString &id)
    {
        QWidget *viewport = p.list()->viewport();
        if (id.isEmpty())
            return {viewport->width() / 2, viewport->height() - 4};
        return p.list()->visualRect(p.model()->indexOf(id)).center();
    }

    struct Dropped {
        bool entered = false;
        bool moved = false;
        bool dropped = false;
        // The accent border over the column while the drag hovered, and once it dropped.
        bool bordered = false;
        bool borderAfter = false;
        // What the drop answers the file manager.
        Qt::DropAction action = Qt::IgnoreAction;
    };

    // A file manager's drag over the list and its drop there, offering to copy, move or link.
    static Dropped dragAndDrop(FilePanel &p, const QMimeData &data, const QPoint &at,
                               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *viewport = p.list()->viewport();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        Dropped result;
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &enter);
        result.entered = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        result.moved = move.isAccepted() && move.dropAction() == Qt::CopyAction;
        const QWidget *border = p.findChild<QWidget *>(QStringLiteral("dropBorder"));
        result.bordered = border && border->isVisible();
        QDropEvent drop(at, offered, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &drop);
        result.dropped = drop.isAccepted();
        result.borderAfter = border && border->isVisible();
        result.action = drop.dropAction();
        return result;
    }

    static QMimeData *files(const QStringList &paths)
    {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }

    // Local files with these names, each holding its name.
    static QStringList localFiles(const QTemporaryDir &dir, const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(name.toUtf8()) != name.size())
                return {};
            paths << file.fileName();
        }
        return paths;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The English forms of the texts with a count.
        {
            TempSettings language;
            AppLanguage::install(language.defaults());
        }
        // Drag folders of this test only.
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        startServer(QStringLiteral("panel"));
    }

    void init()
    {
        freshSettings();
        madeOnServer(QStringLiteral("rm -rf %1 && mkdir -p %1/docs/inner %1/src && cd %1 && "
                                    "printf hello > notes.txt && touch docs/a.md docs/b.md"));
        m_browser = m_sockets.browser(m_sshd, settings());
    }

    void cleanup() { dropBrowser(); }

    // Nothing connects before the panel is shown; then the start folder is listed.
    void listsTheStartFolder()
    {
        FilePanel::Inputs inputs;
        inputs.startFolder = m_work;
        auto p = panel(std::move(inputs));
        QCOMPARE(m_browser->status(), FileBrowser::Status::connecting());
        QVERIFY(!m_browser->session().isConnected());
        QCOMPARE(p->overlay()->title(), QStringLiteral("Connecting to Fixture…"));

        p->show();
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work, QuillmereTryMs);
        QTRY_COMPARE(shownNames(*p), (QStringList{QStringLiteral("docs"), QStringLiteral("src"),
                                                  QStringLiteral("notes.txt")}));
        QVERIFY(p->list()->isVisible());
        QCOMPARE(p->header()->pathBar()->path(), m_work);
        QCOMPARE(p->header()->pathBar()->titleLabel()->fullText(), QStringLiteral("Fixture"));
        QVERIFY(p->header()->pathBar()->controlsEnabled());
        QVERIFY(p->header()->pathBar()->upButton()->isEnabled());
        QVERIFY(!p->problemBar()->isVisible());
        const QModelIndex notes = p->model()->indexOf(QStringLiteral("notes.txt"));
        QCOMPARE(notes.siblingAtColumn(FileListModel::SizeColumn).data().toString(),
                 QStringLiteral("5 bytes"));
    }

    // Remote names in tooltips show as they are: a name that looks like HTML is not drawn
    // as rich text showing another name.
    void tooltipsShowNamesLiterally()
    {
        const QString folder = m_work + QStringLiteral("/<i>in");
        const QString name = QStringLiteral("<b>bold.txt");
        QCOMPARE(m_sshd
                     .asTestUser(QStringLiteral("mkdir %1 && touch %1/%2")
                                     .arg(Shell::quoted(folder), Shell::quoted(name)))
                     .exitCode,
                 0);
        FilePanel::Inputs inputs;
        inputs.startFolder = folder;
        auto p = panel(std::move(inputs));
        p->show();
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(*p), QStringList{name}, QuillmereTryMs);
        const auto shown = [](const QString &toolTip) {
            QTextDocument document;
            document.setHtml(toolTip);
            return document.toPlainText();
        };
        QCOMPARE(shown(p->list()->model()->index(0, 0).data(Qt::ToolTipRole).toString()), name);
        QCOMPARE(p->header()->pathBar()->pathField()->text(), folder);
    }

    void startRule_data()
    {
        QTest::addColumn<bool>("startFolder");
        QTest::addColumn<QString>("filesStart");
        QTest::addColumn<QString>("expected"); // "work", "docs" or "home"
        QTest::newRow("start folder over the terminal's") << true << "terminal"
                                                          << "work";
        QTest::newRow("the terminal's folder") << false << "terminal"
                                               << "docs";
        QTest::newRow("home when the terminal is not followed") << false << "home"
                                                                << "home";
    }
    void startRule()
    {
        QFETCH(bool, startFolder);
        QFETCH(QString, filesStart);
        QFETCH(QString, expected);
        settings().set(Settings::FilesStart, filesStart);
        FilePanel::Inputs inputs;
        if (startFolder)
            inputs.startFolder = m_work;
        const QString docs = m_work + QStringLiteral("/docs");
        inputs.terminalFolder = [docs]() -> std::optional<QString> { return docs; };
        auto p = panel(std::move(inputs));
        p->show();
        const QString folder = expected == QLatin1String("work")   ? m_work
                               : expected == QLatin1String("docs") ? docs
                                                                   : m_sshd.home();
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), folder, QuillmereTryMs);
        QTRY_VERIFY(!m_browser->loading());
        // The header offers the terminal's folder, whichever folder the list started in.
        QVERIFY(p->header()->terminalButton()->isEnabled());
    }

    // A double-click opens a folder; Back, Forward and Up move between folders.
    void navigation()
    {
        auto p = panelAtWork();
        QVERIFY(p);
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("docs")).isValid());
        doubleClick(*p, QStringLiteral("docs"));
        const QString docs = m_work + QStringLiteral("/docs");
        QTRY_COMPARE(m_browser->path(), docs);
        QTRY_COMPARE(shownNames(*p), (QStringList{QStringLiteral("inner"), QStringLiteral("a.md"),
                                                  QStringLiteral("b.md")}));
        QCOMPARE(p->header()->pathBar()->path(), docs);
        QTRY_VERIFY(!m_browser->history().earlier.isEmpty());

        // Back and Forward are the table's keys.
        p->list()->setFocus();
        QTest::keyClick(p->list(), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(m_browser->path(), m_work);
        QTRY_VERIFY(!m_browser->history().later.isEmpty());
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("notes.txt")).isValid());

        QTest::keyClick(p->list(), Qt::Key_Right, Qt::AltModifier);
        QTRY_COMPARE(m_browser->path(), docs);
        QTRY_VERIFY(m_browser->history().later.isEmpty());

        QTest::mouseClick(p->header()->pathBar()->upButton(), Qt::LeftButton);
        QTRY_COMPARE(m_browser->path(), m_work);

        // An empty folder says so once it is listed; the table's Back key leaves it.
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("src")).isValid());
        doubleClick(*p, QStringLiteral("src"));
        QTRY_COMPARE(m_browser->path(), m_work + QStringLiteral("/src"));
        const auto *empty = p->list()->findChild<EmptyPlaceholder *>();
        QVERIFY(empty);
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("Empty Folder"));
        QTest::keyClick(p->list(), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(m_browser->path(), m_work);
        QTRY_VERIFY(!empty->isVisible());
    }

    // The arrow of a folder row lists the folder in place; the browser knows it expanded.
    void expandInPlace()
    {
        auto p = panelAtWork();
        QVERIFY(p);
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("docs")).isValid());
        p->list()->expand(p->model()->indexOf(QStringLiteral("docs")));
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("docs/a.md")).isValid());
        QVERIFY(m_browser->opened().contains(QStringLiteral("docs")));
        QVERIFY(p->list()->isExpanded(p->model()->indexOf(QStringLiteral("docs"))));
        // A refresh keeps it open in the view too.
        QTest::mouseClick(p->refreshButton(), Qt::LeftButton);
        QTRY_VERIFY(m_browser->loading());
        QTRY_VERIFY(!m_browser->loading());
        QTRY_VERIFY(p->list()->isExpanded(p->model()->indexOf(QStringLiteral("docs"))));
        p->list()->collapse(p->model()->indexOf(QStringLiteral("docs")));
        QTRY_VERIFY(!p->model()->indexOf(QStringLiteral("docs/a.md")).isValid());
        QVERIFY(!m_browser->opened().contains(QStringLiteral("docs")));
    }

    // The list follows the server side's hidden-files and folders-first settings.
    void listSettings()
    {
        settings().set(Settings::FilesHiddenServer, true);
        auto p = panelAtWork();
        QVERIFY(p);
        QVERIFY(p->model()->showsHidden());
        QVERIFY(p->model()->foldersFirst());
        settings().set(Settings::FilesFoldersFirstServer, false);
        QVERIFY(!p->model()->foldersFirst());
        QTRY_COMPARE(shownNames(*p),
                     (QStringList{QStringLiteral("docs"), QStringLiteral("notes.txt"),
                                  QStringLiteral("src")}));
        settings().set(Settings::FilesHiddenServer, false);
        QVERIFY(!p->model()->showsHidden());

        // The columns the user shows or hides are the server lists' saved layout, and a
        // layout saved elsewhere (another window's list) shows here.
        QHeaderView *header = p->list()->header();
        QVERIFY(header->isSectionHidden(FileListModel::OwnerColumn));
        const QList<QAction *> entries = p->list()->headerMenu()->actions();
        const auto owner = std::find_if(entries.begin(), entries.end(), [](QAction *a) {
            return a->data().toInt() == FileListModel::OwnerColumn;
        });
        QVERIFY(owner != entries.end());
        (*owner)->trigger();
        QVERIFY(!header->isSectionHidden(FileListModel::OwnerColumn));
        QVERIFY(FileColumns::decoded(settings().get(Settings::FilesColumnsServer)));
        QVERIFY(!FileColumns::layout(settings().get(Settings::FilesColumnsServer))
                     .isHidden(QStringLiteral("owner")));
        settings().set(Settings::FilesColumnsServer,
                       FileColumns::withPermissions(QByteArray(), true));
        QVERIFY(header->isSectionHidden(FileListModel::OwnerColumn));
        QVERIFY(!header->isSectionHidden(FileListModel::PermissionsColumn));
    }

    // A folder gone on the server: the problem line with sftp's message, dismissed by its
    // button; the list stays.
    void problemLine()
    {
        auto p = panelAtWork();
        QVERIFY(p);
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("src")).isValid());
        QCOMPARE(m_sshd
                     .asTestUser(QStringLiteral("rmdir ") +
                                 Shell::quoted(m_work + QStringLiteral("/src")))
                     .exitCode,
                 0);
        doubleClick(*p, QStringLiteral("src"));
        QTRY_VERIFY(p->problemBar()->isVisible());
        QVERIFY(!p->problemLabel()->text().isEmpty());
        QCOMPARE(p->problemLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(m_browser->path(), m_work);
        QTest::mouseClick(p->dismissProblemButton(), Qt::LeftButton);
        QVERIFY(!p->problemBar()->isVisible());
        QCOMPARE(m_browser->problem(), std::nullopt);
    }

    // A double-clicked file lands in the download folder, made when it is missing; the line
    // under the list says so. A download that failed says so on the transfers line.
    void downloadSaysHowItEnded()
    {
        QTemporaryDir local;
        QVERIFY(local.isValid());
        const QString folder = local.filePath(QStringLiteral("fresh/Downloads"));
        settings().set(Settings::FilesDownloadFolder, folder);
        QCOMPARE(m_sshd
                     .asTestUser(QStringLiteral("cd %1 && printf x > secret && chmod 000 secret")
                                     .arg(Shell::quoted(m_work)))
                     .exitCode,
                 0);
        auto p = panelAtWork();
        QVERIFY(p);
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("secret")).isValid());
        doubleClick(*p, QStringLiteral("secret"));
        QTRY_VERIFY_WITH_TIMEOUT(p->transfersLabel()->text().startsWith(QStringLiteral("Failed: ")),
                                 QuillmereTryMs);
        QVERIFY(transfersOf(*m_browser)
                    .status()
                    .failure.value_or(QString())
                    .contains(QStringLiteral("Permission denied")));
        QVERIFY(!p->problemBar()->isVisible());

        doubleClick(*p, QStringLiteral("notes.txt"));
        QTRY_COMPARE(p->problemLabel()->text(), QStringLiteral("Downloaded “notes.txt” to ") +
                                                    TildePath::abbreviate(folder) +
                                                    QLatin1Char('.'));
        QVERIFY(p->problemBar()->isVisible());
        QCOMPARE(m_browser->problem(), std::nullopt);
        QFile arrived(QDir(folder).filePath(QStringLiteral("notes.txt")));
        QVERIFY(arrived.open(QIODevice::ReadOnly));
        QCOMPARE(arrived.readAll(), QByteArray("hello"));

        QTest::mouseClick(p->dismissProblemButton(), Qt::LeftButton);
        QVERIFY(!p->problemBar()->isVisible());
        QCOMPARE(m_browser->notice(), std::nullopt);
    }

    // The line about a download is news while its folder shows: the list in another folder
    // shows it no more.
    void noticeGoesWithItsFolder()
    {
        QTemporaryDir local;
        QVERIFY(local.isValid());
        settings().set(Settings::FilesDownloadFolder, local.path());
        auto p = panelAtWork();
        QVERIFY(p);
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("notes.txt")).isValid());
        doubleClick(*p, QStringLiteral("notes.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(m_browser->notice().has_value(), QuillmereTryMs);
        QVERIFY(p->problemBar()->isVisible());

        doubleClick(*p, QStringLiteral("docs"));
        QTRY_COMPARE(m_browser->path(), m_work + QStringLiteral("/docs"));
        QCOMPARE(m_browser->notice(), std::nullopt);
        QVERIFY(!p->problemBar()->isVisible());
    }

    // The server stops: the next listing shows the failure over the list with "Try Again";
    // once the server is back, "Try Again" lists the folder again.
    void lostConnectionAndTryAgain()
    {
        auto p = panelAtWork();
        QVERIFY(p);
        const quint16 port = m_sshd.port();
        m_sshd.stop();
        // The server's end takes the file side's master with it.
        m_browser->session().close();
        QTest::mouseClick(p->refreshButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->status().kind(), FileBrowser::Status::Kind::Failed,
                                  QuillmereTryMs);
        ServerOverlay *overlay = p->overlay();
        QVERIFY(overlay->isVisible());
        QVERIFY(overlay->tryAgainButton()->isVisible());
        QCOMPARE(overlay->title(), QStringLiteral("Can't Show Files"));
        QCOMPARE(overlay->description(), m_browser->status().message());
        QVERIFY(!overlay->description().isEmpty());

        QVERIFY2(m_sshd.startAgain(port), qPrintable(m_sshd.error()));
        QTest::mouseClick(overlay->tryAgainButton(), Qt::LeftButton);
        QCOMPARE(m_browser->status(), FileBrowser::Status::connecting());
        QVERIFY(!overlay->tryAgainButton()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->status(), FileBrowser::Status::ready(),
                                  QuillmereTryMs);
        QTRY_VERIFY(!overlay->isVisible());
        QTRY_COMPARE(m_browser->path(), m_work);
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("notes.txt")).isValid());
    }

    void transfersLine_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("stopped");
        QTest::addColumn<QString>("running"); // empty: none
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("failure"); // empty: none
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing") << 0 << 0 << QString() << 0.0 << QString() << QString();
        QTest::newRow("one waiting") << 1 << 0 << QString() << 0.0 << QString()
                                     << QStringLiteral("1 transfer waiting or going");
        QTest::newRow("two, one of them running")
            << 2 << 0 << QStringLiteral("big.iso") << 0.427 << QString()
            << QStringLiteral("2 transfers waiting or going · “big.iso”, 42 % done");
        // Not done before it has ended.
        QTest::newRow("almost done")
            << 1 << 0 << QStringLiteral("big.iso") << 0.999 << QString()
            << QStringLiteral("1 transfer waiting or going · “big.iso”, 99 % done");
        QTest::newRow("stopped ones beside a running one")
            << 1 << 2 << QStringLiteral("a.txt") << 0.5 << QString()
            << QStringLiteral("1 transfer waiting or going · “a.txt”, 50 % done · 2 transfers "
                              "stopped");
        QTest::newRow("a failure alone")
            << 0 << 0 << QString() << 0.0 << QStringLiteral("Permission denied")
            << QStringLiteral("Failed: Permission denied");
        QTest::newRow("all three")
            << 3 << 0 << QStringLiteral("a.txt") << 0.5 << QStringLiteral("No space left on device")
            << QStringLiteral("3 transfers waiting or going · “a.txt”, 50 % done · Failed: No "
                              "space left on device");
        // Names from outside: a "%2" stays, a byte that is not UTF-8 shows as U+FFFD, and a
        // line break or a direction override can't break or reorder the line.
        QTest::newRow("a hostile name")
            << 1 << 0 << QStringLiteral("<b>%2</b>\nx") + QChar(0xDCE9) + QChar(0x202E) << 0.1
            << QStringLiteral("remote open(\"/a\r\nb\"): Permission denied")
            << QStringLiteral("1 transfer waiting or going · “<b>%2</b>\uFFFDx\uFFFD\uFFFD”, 10 % "
                              "done · Failed: remote open(\"/a\uFFFD\uFFFDb\"): Permission denied");
    }
    void transfersLine()
    {
        QFETCH(int, pending);
        QFETCH(int, stopped);
        QFETCH(QString, running);
        QFETCH(double, fraction);
        QFETCH(QString, failure);
        QFETCH(QString, line);
        FileTransfers::Status status;
        status.pending = pending;
        if (!running.isEmpty())
            status.running = running;
        status.fraction = fraction;
        status.stopped = stopped;
        if (!failure.isEmpty())
            status.failure = failure;
        QCOMPARE(FilePanel::transfersLine(status), line);
    }

    // Local files dropped on the list go to the server: onto a folder row into that folder,
    // anywhere else into the current folder, the column bordered while the drag hovers there.
    // The file manager is told they were copied, also when it asked to move them. The
    // transfers line counts them while they go; once they have arrived it is gone, and the
    // list, listed again, selects what arrived here.
    void dropUploads_data()
    {
        QTest::addColumn<QString>("onto"); // a row, or empty space
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("into");
        QTest::addColumn<QStringList>("selected");
        const QStringList both{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
        QTest::newRow("empty space") << QString() << Qt::KeyboardModifiers() << QString() << both;
        QTest::newRow("a file row, asked to move")
            << QStringLiteral("notes.txt") << Qt::KeyboardModifiers(Qt::ShiftModifier) << QString()
            << both;
        // What arrived elsewhere is not in this list.
        QTest::newRow("a folder row") << QStringLiteral("docs") << Qt::KeyboardModifiers()
                                      << QStringLiteral("/docs") << QStringList();
    }
    void dropUploads()
    {
        QFETCH(QString, onto);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, into);
        QFETCH(QStringList, selected);
        QTemporaryDir local;
        const QStringList paths =
            localFiles(local, {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        QCOMPARE(paths.size(), 2);
        auto p = panelAtWork();
        QVERIFY(p);
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("notes.txt")).isValid());
        QVERIFY(!p->transfersLabel()->isVisible());
        const QPoint at = pointOver(*p, onto);
        QCOMPARE(p->list()->indexAt(at).data(FileListModel::IdRole).toString(), onto);

        QStringList lines;
        connect(&transfersOf(*m_browser), &FileTransfers::statusChanged, p.get(), [&] {
            lines << (p->transfersLabel()->isVisible() ? p->transfersLabel()->text() : QString());
        });
        std::unique_ptr<QMimeData> data(files(paths));
        const Dropped dropped = dragAndDrop(*p, *data, at, modifiers);
        QVERIFY(dropped.entered);
        QVERIFY(dropped.moved);
        QVERIFY(dropped.dropped);
        QCOMPARE(dropped.action, Qt::CopyAction);
        // Over a folder row the row is marked instead.
        QCOMPARE(dropped.bordered, into.isEmpty());
        QVERIFY(!dropped.borderAfter);

        // Until nothing waits or goes.
        QTRY_VERIFY_WITH_TIMEOUT(!lines.isEmpty() && lines.last().isEmpty(), QuillmereTryMs);
        const QString folder = m_work + into;
        QCOMPARE(
            m_sshd.asTestUser(QStringLiteral("cd %1 && cat a.txt b.txt").arg(Shell::quoted(folder)))
                .out,
            QByteArray("a.txtb.txt"));
        QVERIFY2(lines.first().startsWith(QStringLiteral("2 transfers waiting or going")),
                 qPrintable(lines.first()));
        QVERIFY(!p->transfersLabel()->isVisible());
        // In the order they arrived.
        const auto highlighted = [this] {
            QStringList ids = m_browser->highlighted();
            ids.sort();
            return ids;
        };
        QTRY_COMPARE(highlighted(), selected);
        QTRY_COMPARE(selectedIds(*p), selected);
        QVERIFY(QFile::exists(paths.first()));
    }

    // Only local files are taken: text or a web address is refused and uploads nothing; of a
    // list that holds both, the files go.
    void dropOfOtherThingsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << QStringLiteral("text");
        QTest::newRow("a web address") << QStringLiteral("web");
    }
    void dropOfOtherThingsRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir local;
        const QStringList paths =
            localFiles(local, {QStringLiteral("refused.txt"), QStringLiteral("taken.txt")});
        QCOMPARE(paths.size(), 2);
        auto p = panelAtWork();
        QVERIFY(p);
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("notes.txt")).isValid());

        QMimeData data;
        const QUrl web(QStringLiteral("https://example.com/refused.txt"));
        if (kind == QLatin1String("text"))
            data.setText(paths.first());
        else
            data.setUrls({web});
        const Dropped dropped = dragAndDrop(*p, data, pointOver(*p, QString()));
        QVERIFY(!dropped.entered);
        QVERIFY(!dropped.moved);
        QVERIFY(!dropped.dropped);
        QVERIFY(!dropped.bordered);

        // A drop that is taken after it: once it has arrived, it is all that went.
        std::unique_ptr<QMimeData> taken(files({paths.last()}));
        QVERIFY(dragAndDrop(*p, *taken, pointOver(*p, QString())).dropped);
        QTRY_COMPARE_WITH_TIMEOUT(selectedIds(*p), QStringList{QStringLiteral("taken.txt")},
                                  QuillmereTryMs);
        const TransferList &list = queueOf(*m_browser).transfers();
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.at(0).name, QStringLiteral("taken.txt"));
        QVERIFY(!p->model()->indexOf(QStringLiteral("refused.txt")).isValid());
    }

    // An upload into a folder the server won't let the user write: the transfers line shows
    // the failure until the failed transfer is cleared.
    void failedUploadOnTheTransfersLine()
    {
        QCOMPARE(m_sshd
                     .asTestUser(QStringLiteral("mkdir %1 && chmod 555 %1")
                                     .arg(Shell::quoted(m_work + QStringLiteral("/locked"))))
                     .exitCode,
                 0);
        QTemporaryDir local;
        const QStringList paths = localFiles(local, {QStringLiteral("a.txt")});
        QCOMPARE(paths.size(), 1);
        auto p = panelAtWork();
        QVERIFY(p);
        // Wide enough for sftp's message with its path.
        p->resize(2000, 400);
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("locked")).isValid());

        std::unique_ptr<QMimeData> data(files(paths));
        QVERIFY(dragAndDrop(*p, *data, pointOver(*p, QStringLiteral("locked"))).dropped);
        QTRY_VERIFY_WITH_TIMEOUT(p->transfersLabel()->text().startsWith(QStringLiteral("Failed: ")),
                                 QuillmereTryMs);
        QVERIFY(p->transfersLabel()->isVisible());
        QCOMPARE(p->transfersLabel()->textFormat(), Qt::PlainText);
        const std::optional<QString> failure = transfersOf(*m_browser).status().failure;
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("Permission denied")), qPrintable(*failure));
        QCOMPARE(p->transfersLabel()->text(), QStringLiteral("Failed: ") + *failure);

        queueOf(*m_browser).clearFailed();
        QTRY_VERIFY(!p->transfersLabel()->isVisible());
        QCOMPARE(p->transfersLabel()->text(), QString());
    }

    // Our own drag of server rows, dropped back on the list: onto a folder row the rows move
    // there on the server, the row marked and no border shown; onto the list itself the drop
    // is refused. Their files are never fetched for it.
    void ownRowsMoveOntoFolderRows_data()
    {
        QTest::addColumn<QString>("onto");
        QTest::addColumn<QStringList>("top");
        QTest::addColumn<QStringList>("inDocs");
        QTest::newRow("a folder row") << QStringLiteral("docs") << QStringList{"docs", "src"}
                                      << QStringList{"a.md", "b.md", "inner", "notes.txt"};
        QTest::newRow("empty space") << QString() << QStringList{"docs", "notes.txt", "src"}
                                     << QStringList{"a.md", "b.md", "inner"};
    }
    void ownRowsMoveOntoFolderRows()
    {
        QFETCH(QString, onto);
        QFETCH(QStringList, top);
        QFETCH(QStringList, inDocs);
        auto p = panelAtWork();
        QVERIFY(p);
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("notes.txt")).isValid());
        const std::unique_ptr<ServerDragData> data = std::make_unique<ServerDragData>(
            *m_browser, m_browser->items({QStringLiteral("notes.txt")}));
        QCOMPARE(data->rows().size(), 1);

        // As our lists' drags offer it: a copy, or a move when the receiver asks.
        QWidget *viewport = p->list()->viewport();
        const QPoint at = pointOver(*p, onto);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        const Qt::DropAction expected = onto.isEmpty() ? Qt::IgnoreAction : Qt::MoveAction;
        QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QCOMPARE(move.isAccepted() ? move.dropAction() : Qt::IgnoreAction, expected);
        const QWidget *border = p->findChild<QWidget *>(QStringLiteral("dropBorder"));
        QVERIFY(border);
        QVERIFY(!border->isVisible());
        QDropEvent drop(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCOMPARE(drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction, expected);

        const auto names = [this](const QString &folder) {
            const ProcessRun run =
                m_sshd.asTestUser(QStringLiteral("ls -A %1").arg(Shell::quoted(folder)));
            QStringList found = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
            found.sort();
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(names(m_work), top, QuillmereTryMs);
        QCOMPARE(names(m_work + QStringLiteral("/docs")), inDocs);
        QTRY_COMPARE(shownNames(*p).contains(QStringLiteral("notes.txt")), onto.isEmpty());
        QCOMPARE(queueOf(*m_browser).transfers().count(), 0);
        QCOMPARE(m_browser->dragFolders().paths(), QStringList());
        QCOMPARE(m_browser->problem(), std::nullopt);
    }

    // Over the Local list, a drag is taken as a copy wherever it is: the Local column is
    // bordered off any folder row, the folder row marked instead; a file dropped there moves
    // into that folder.
    void dropOnTheLocalList_data()
    {
        QTest::addColumn<QString>("onto");
        QTest::newRow("a folder row") << QStringLiteral("sub");
        QTest::newRow("empty space") << QString();
    }
    void dropOnTheLocalList()
    {
        QFETCH(QString, onto);
        QTemporaryDir local;
        QTemporaryDir elsewhere;
        QVERIFY(QDir(local.path()).mkdir(QStringLiteral("sub")));
        const QStringList paths = localFiles(elsewhere, {QStringLiteral("moved.txt")});
        QCOMPARE(paths.size(), 1);
        LocalBrowser browser(local.path(), settings());
        FilePanel::Inputs inputs;
        inputs.local = &browser;
        inputs.showLocal = true;
        inputs.startFolder = m_work;
        auto p = panel(std::move(inputs));
        p->resize(900, 500);
        p->show();
        FileListModel *model = p->state().localModel();
        QTRY_COMPARE(model->rowCount(), 1);
        FileTable *table = p->localColumn()->table();
        QWidget *viewport = table->viewport();
        const QPoint at = onto.isEmpty() ? QPoint(viewport->width() / 2, viewport->height() - 4)
                                         : table->visualRect(model->indexOf(onto)).center();

        std::unique_ptr<QMimeData> data(files(paths));
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, offered, data.get(), Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::CopyAction);
        const QWidget *border =
            p->localColumn()->findChild<QWidget *>(QStringLiteral("dropBorder"));
        QVERIFY(border);
        QCOMPARE(border->isVisible(), onto.isEmpty());
        QDropEvent drop(at, offered, data.get(), Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QVERIFY(!border->isVisible());

        const QString target = onto.isEmpty() ? local.path() : local.filePath(onto);
        QTRY_VERIFY(QFile::exists(target + QStringLiteral("/moved.txt")));
        QVERIFY(!QFile::exists(paths.first()));
    }

    // Pressing on a selected row and moving away drags the selected rows out, in the list's
    // order, to be copied unless the receiver asks for a move.
    void dragsTheSelectedRows()
    {
        auto p = panelAtWork();
        QVERIFY(p);
        QTRY_VERIFY(p->model()->indexOf(QStringLiteral("notes.txt")).isValid());
        QItemSelectionModel *selection = p->model()->selectionModel();
        const QModelIndex notes = p->model()->indexOf(QStringLiteral("notes.txt"));
        selection->select(notes, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection->select(p->model()->indexOf(QStringLiteral("docs")),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);

        QWidget *viewport = p->list()->viewport();
        const QPoint from = pointOver(*p, QStringLiteral("notes.txt"));
        QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        for (const int step : {5, 60}) {
            const QPoint to = from + QPoint(step, 0);
            QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        // The drag has ended (the offscreen platform drops nothing) and is deleted later.
        const QDrag *drag = p->list()->findChild<QDrag *>();
        QVERIFY(drag);
        const auto *data = qobject_cast<const ServerDragData *>(drag->mimeData());
        QVERIFY(data);
        QCOMPARE(data->paths(), (QStringList{m_work + QStringLiteral("/docs"),
                                             m_work + QStringLiteral("/notes.txt")}));
        QCOMPARE(drag->supportedActions(), Qt::CopyAction | Qt::MoveAction);
        QCOMPARE(drag->defaultAction(), Qt::CopyAction);
        QCOMPARE(queueOf(*m_browser).transfers().count(), 0);
    }

    // With the local list beside it, the panel shows the local folder, the start one first,
    // beside or above the server list as "filesLocal" says; "off" (or a text naming no
    // place) shows the server list alone, and so does a panel that may not show it.
    void localColumn_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("minimumWidth");
        QTest::newRow("side") << "side" << int(Qt::Horizontal) << 460;
        QTest::newRow("above") << "above" << int(Qt::Vertical) << 240;
        QTest::newRow("off") << "off" << 0 << 240;
        QTest::newRow("unknown") << "left" << 0 << 240;
    }
    void localColumn()
    {
        QFETCH(QString, place);
        QFETCH(int, orientation);
        QFETCH(int, minimumWidth);
        settings().set(QStringLiteral("filesLocal"), place);
        QTemporaryDir local;
        LocalBrowser browser(QDir::homePath(), settings());
        FilePanel::Inputs inputs;
        inputs.local = &browser;
        inputs.showLocal = true;
        inputs.startLocalFolder = local.path();
        inputs.startFolder = m_work;
        auto p = panel(std::move(inputs));
        p->resize(700, 500);
        p->show();
        // The local folder changes once it has been listed.
        QTRY_COMPARE(browser.folder(), local.path());
        QCOMPARE(p->minimumWidth(), minimumWidth);
        if (orientation == 0) {
            QVERIFY(!p->split());
            QVERIFY(!p->localColumn()->isVisible());
        } else {
            QVERIFY(p->split());
            QCOMPARE(p->split()->sidePart(), p->localColumn());
            QCOMPARE(p->split()->mainPart(), p->serverColumn());
            QCOMPARE(p->split()->first(), p->localColumn());
            QVERIFY(p->localColumn()->isVisible());
            QCOMPARE(p->localColumn()->pathBar()->path(), local.path());
            browser.setFolder(QStringLiteral("/tmp"));
            QTRY_COMPARE(p->localColumn()->pathBar()->path(), QStringLiteral("/tmp"));
            // The home folder shows as "~".
            browser.setFolder(QDir::homePath());
            QTRY_COMPARE(p->localColumn()->pathBar()->path(), QStringLiteral("~"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work, QuillmereTryMs);

        // The place changes while the panel shows.
        settings().set(QStringLiteral("filesLocal"), QStringLiteral("side"));
        QVERIFY(p->split());
        QVERIFY(p->localColumn()->isVisible());
        QCOMPARE(p->minimumWidth(), 460);

        FilePanel::Inputs serverOnly;
        serverOnly.local = &browser;
        auto alone = panel(std::move(serverOnly));
        QVERIFY(!alone->localColumn());
        QVERIFY(!alone->split());
        QCOMPARE(alone->minimumWidth(), 240);
    }

    // Typing in a list's filter line filters its rows and keeps the keyboard in the line,
    // while the model keeps the selected row selected; a row the user selects takes the
    // focus to its list.
    void filterLineKeepsTheKeyboard()
    {
        QTemporaryDir local;
        QVERIFY(QDir(local.path()).mkdir(QStringLiteral("css")));
        QVERIFY(QDir(local.path()).mkdir(QStringLiteral("img")));
        for (const char *name : {"index.html", "only-local.txt"}) {
            QFile file(local.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        LocalBrowser browser(local.path(), settings());
        FilePanel::Inputs inputs;
        inputs.local = &browser;
        inputs.showLocal = true;
        inputs.startFolder = m_work;
        auto p = panel(std::move(inputs));
        p->resize(800, 500);
        p->show();
        QVERIFY(QTest::qWaitForWindowActive(p.get()));
        // The server list, once listed and given the keyboard a moment after the panel
        // appeared: neither comes in the middle of what follows then.
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work, QuillmereTryMs);
        QTRY_VERIFY(p->list()->hasFocus());
        FileListModel *model = p->state().localModel();
        QTRY_COMPARE(model->rowCount(), 4);
        FileTable *table = p->localColumn()->table();
        table->setFocus();
        QTRY_VERIFY(table->hasFocus());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(model->indexOf(QStringLiteral("index.html"))).center());
        QCOMPARE(p->state().selection(PanelSide::Local), QSet<QString>{"index.html"});
        p->state().filterRequested(nullptr);
        QVERIFY(!p->state().filter(PanelSide::Local));

        p->state().setFilter(PanelSide::Local, QString());
        auto *line = p->localColumn()->findChild<FilterField *>();
        QVERIFY(line);
        QTRY_VERIFY(line->field()->hasFocus());
        QTest::keyClicks(line->field(), QStringLiteral("in"));
        QCOMPARE(line->text(), QStringLiteral("in"));
        QCOMPARE(p->state().filter(PanelSide::Local), QStringLiteral("in"));
        QTRY_COMPARE(model->rowCount(), 1);
        QVERIFY(line->field()->hasFocus());

        // The user's own choice of a row, later, brings the keyboard to the list.
        model->selectionModel()->clearSelection();
        QCoreApplication::processEvents();
        QVERIFY(line->field()->hasFocus());
        model->selectionModel()->select(model->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
        QTRY_VERIFY(table->hasFocus());
    }
};

QTEST_MAIN(TestFilePanel)
#include "tst_filepanel.moc"
