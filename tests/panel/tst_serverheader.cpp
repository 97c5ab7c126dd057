#include "PanelOnSshd.h"
#include "QueuedEvents.h"
#include "files/FileListModel.h"
#include "files/FilesSettings.h"
#include "files/ListPair.h"
#include "files/LocalBrowser.h"
#include "files/ui/PathBar.h"
#include "files/ui/ProblemLine.h"
#include "kit/ui/HeadElidedLabel.h"
#include "model/HostStore.h"
#include "panel/FilePanelState.h"
#include "panel/PanelCoupling.h"
#include "panel/PanelFavorites.h"
#include "panel/PanelRequests.h"
#include "panel/ui/FilePanel.h"
#include "panel/ui/ServerHeader.h"
#include "platform/Defaults.h"
#include "platform/Shell.h"
#include "transfers/TransferSettings.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

// The server list's header on the fixture's sshd: the path bar's title, moves and buttons,
// the More and favourites menus as they open, and the user notice.
class TestServerHeader : public QObject, protected PanelOnSshd {
    Q_OBJECT
    std::unique_ptr<HostStore> m_store;
    std::unique_ptr<LocalBrowser> m_local;
    ListPair m_pair;
    QTemporaryDir m_localDir;

    std::unique_ptr<FilePanel> panel(FilePanel::Inputs inputs = {})
    {
        inputs.browser = m_browser.get();
        inputs.local = m_local.get();
        inputs.pair = &m_pair;
        inputs.store = m_store.get();
        if (!inputs.startFolder)
            inputs.startFolder = m_work;
        auto p = std::make_unique<FilePanel>(std::move(inputs), settings(), PanelViews());
        p->resize(900, 400);
        p->show();
        if (!QTest::qWaitFor([&] { return m_browser->path() == m_work && !m_browser->loading(); },
                             QuillmereTryMs))
            return nullptr;
        return p;
    }

    static QStringList titles(QMenu &menu)
    {
        QStringList list;
        for (QAction *item : menu.actions())
            list << (item->isSeparator() ? QStringLiteral("-") : item->text());
        return list;
    }

    static QAction *entry(QMenu &menu, const QString &title)
    {
        for (QAction *item : menu.actions()) {
            if (item->text() == title)
                return item;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { startServer(QStringLiteral("header")); }

    void init()
    {
        freshSettings();
        m_store = std::make_unique<HostStore>(settings());
        madeOnServer(QStringLiteral("rm -rf %1 && mkdir -p %1/a/b && touch %1/f.txt"));
        m_browser = m_sockets.browser(m_sshd, settings());
        m_local = std::make_unique<LocalBrowser>(m_localDir.path(), settings());
        m_pair.reset();
    }

    void cleanup()
    {
        m_local.reset();
        m_browser.reset();
        m_store.reset();
        m_settings.reset();
    }

    // The title is the server's name, else its address; Up leads to the enclosing folder,
    // "/" at the top; a typed path opens as the server reads it.
    void pathBar()
    {
        QCOMPARE(ServerHeader::enclosing(QStringLiteral("/a")), QStringLiteral("/"));
        QCOMPARE(ServerHeader::enclosing(QStringLiteral("/a/b/")), QStringLiteral("/a"));
        QCOMPARE(ServerHeader::enclosing(QStringLiteral("/")), QStringLiteral("/"));

        Host unnamed = m_browser->host();
        unnamed.name.clear();
        m_browser->setHost(unnamed);
        auto p = panel();
        QVERIFY(p);
        PathBar *bar = p->header()->pathBar();
        QCOMPARE(bar->titleLabel()->fullText(), unnamed.address);
        QCOMPARE(bar->path(), m_work);

        // Typed below the remote home, with "~".
        const QString home = m_browser->home();
        const QString relative = m_work.startsWith(home + QLatin1Char('/'))
                                     ? QStringLiteral("~") + m_work.mid(home.size())
                                     : m_work;
        bar->pathField()->setText(relative + QStringLiteral("/a/b"));
        QTest::keyClick(bar->pathField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work + QStringLiteral("/a/b"),
                                  QuillmereTryMs);
        QTest::mouseClick(bar->upButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work + QStringLiteral("/a"), QuillmereTryMs);
    }

    // A typed path is taken as typed: a folder whose name begins or ends with a blank is
    // reached, absolute, below "~" or relative to the home; only a line break is refused, in
    // the problem line.
    void typedPathAsTyped_data()
    {
        QTest::addColumn<QString>("form"); // "absolute", "tilde" or "relative"
        QTest::addColumn<QString>("name"); // of a folder in the work folder, or in the home
        QTest::addColumn<bool>("reached");
        QTest::newRow("absolute, name ending in a blank") << "absolute"
                                                          << "trail " << true;
        QTest::newRow("below ~, name ending in a blank") << "tilde"
                                                         << "trail " << true;
        QTest::newRow("relative, name beginning with a blank") << "relative"
                                                               << " lead" << true;
        QTest::newRow("line break") << "absolute"
                                    << "a\nb" << false;
    }
    void typedPathAsTyped()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(bool, reached);
        // Look-alikes without the blanks, which a trimmed path would reach instead.
        QCOMPARE(m_sshd
                     .asTestUser(
                         QStringLiteral("cd %1 && mkdir 'trail ' trail").arg(Shell::quoted(m_work)))
                     .exitCode,
                 0);
        auto p = panel();
        QVERIFY(p);
        const QString home = m_browser->home();
        QString typed = m_work + QLatin1Char('/') + name;
        QString folder = typed;
        if (form == QLatin1String("tilde")) {
            if (!m_work.startsWith(home + QLatin1Char('/')))
                QSKIP("The work folder is not below the remote home.");
            typed = QStringLiteral("~") + m_work.mid(home.size()) + QLatin1Char('/') + name;
        } else if (form == QLatin1String("relative")) {
            // Directly in the home, which the test user's other programs share: a name of
            // this run's own.
            const QString own = m_work.section(QLatin1Char('/'), -2, -2);
            typed = name + QLatin1Char('-') + own;
            folder = home + QLatin1Char('/') + typed;
            const QString made = QStringLiteral("mkdir %1 %2")
                                     .arg(Shell::quoted(folder),
                                          Shell::quoted(home + QLatin1Char('/') + typed.trimmed()));
            QCOMPARE(m_sshd.asTestUser(made).exitCode, 0);
        }
        const auto removed = qScopeGuard([&] {
            if (form == QLatin1String("relative"))
                m_sshd.asTestUser(
                    QStringLiteral("rmdir %1 %2")
                        .arg(Shell::quoted(folder),
                             Shell::quoted(home + QLatin1Char('/') + typed.trimmed())));
        });
        PathBar *bar = p->header()->pathBar();
        bar->pathField()->setText(typed);
        QCOMPARE(bar->pathField()->text(), typed);
        QTest::keyClick(bar->pathField(), Qt::Key_Return);
        if (!reached) {
            QTRY_COMPARE_WITH_TIMEOUT(m_browser->problem(),
                                      std::optional<QString>(QStringLiteral(
                                          "Quillmere can't open names with a line break.")),
                                      QuillmereTryMs);
            QCOMPARE(m_browser->path(), m_work);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), folder, QuillmereTryMs);
        QCOMPARE(m_browser->problem(), std::nullopt);
    }

    // "Go to the Terminal's Folder" is there while the terminal knows its folder and asks it
    // again when pressed; the folder is the exact one, even when its name ends in a blank.
    void terminalFolder_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("name");
        QTest::newRow("known") << true << "a";
        QTest::newRow("known, name ending in a blank") << true << "trail ";
        QTest::newRow("unknown") << false << "a";
    }
    void terminalFolder()
    {
        QFETCH(bool, known);
        QFETCH(QString, name);
        // With its look-alike without the blank, which a trimmed path would reach instead.
        QCOMPARE(
            m_sshd
                .asTestUser(
                    QStringLiteral("cd %1 && mkdir -p 'trail ' trail").arg(Shell::quoted(m_work)))
                .exitCode,
            0);
        FilePanel::Inputs inputs;
        const QString folder = m_work + QLatin1Char('/') + name;
        inputs.terminalFolder = [known, folder]() -> std::optional<QString> {
            return known ? std::optional<QString>(folder) : std::nullopt;
        };
        auto p = panel(std::move(inputs));
        QVERIFY(p);
        QCOMPARE(p->header()->terminalButton()->isEnabled(), known);
        // Disabled, it says why.
        QCOMPARE(p->header()->terminalButton()->toolTip().contains(
                     QStringLiteral("hasn't reported its folder")),
                 !known);
        if (!known)
            return;
        p->header()->terminalButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), folder, QuillmereTryMs);
    }

    // The More menu as it opens: Download by the selection and "filesAskWhere", the second
    // server's entries only in its panel, the compare entries only with a list beside.
    void moreMenu_data()
    {
        QTest::addColumn<bool>("showLocal");
        QTest::addColumn<bool>("secondServer");
        QTest::addColumn<bool>("askWhere");
        QTest::newRow("with the local list") << true << false << false;
        QTest::newRow("alone, asking where") << false << false << true;
        QTest::newRow("a second server's") << false << true << false;
    }
    void moreMenu()
    {
        QFETCH(bool, showLocal);
        QFETCH(bool, secondServer);
        QFETCH(bool, askWhere);
        settings().set(Settings::FilesAskWhere, askWhere);
        FilePanel::Inputs inputs;
        inputs.showLocal = showLocal;
        inputs.secondServer = secondServer;
        auto p = panel(std::move(inputs));
        QVERIFY(p);
        QMenu menu;
        p->header()->fillMore(&menu);
        const QString download =
            askWhere ? QStringLiteral("Download…") : QStringLiteral("Download");
        QVERIFY(entry(menu, download));
        QVERIFY(!entry(menu, download)->isEnabled());
        QVERIFY(!entry(menu, QStringLiteral("Synchronize…"))->isEnabled());
        QCOMPARE(bool(entry(menu, QStringLiteral("Show This Computer Here Again"))), secondServer);
        QCOMPARE(bool(entry(menu, QStringLiteral("Move Files to the Left"))), !showLocal);
        QCOMPARE(bool(entry(menu, QStringLiteral("Compare Folders"))), showLocal);
        QCOMPARE(bool(entry(menu, QStringLiteral("Browse Together"))), showLocal);
        QCOMPARE(titles(menu).mid(0, 4), (QStringList{"New Folder…", "New File…", "-", "Upload…"}));

        // With a row selected, Download is there to choose.
        FileListModel *model = p->state().serverModel();
        QTRY_VERIFY(model->indexOf(QStringLiteral("f.txt")).isValid());
        model->selectionModel()->select(model->indexOf(QStringLiteral("f.txt")),
                                        QItemSelectionModel::ClearAndSelect |
                                            QItemSelectionModel::Rows);
        QMenu again;
        p->header()->fillMore(&again);
        QVERIFY(entry(again, download)->isEnabled());

        // Moving the files to the left flips the setting; New Folder asks for a name.
        if (!showLocal) {
            entry(again, QStringLiteral("Move Files to the Left"))->trigger();
            QCOMPARE(settings().get(Settings::FilesSide), Settings::FilesPlace::Left);
        }
        entry(again, QStringLiteral("New Folder…"))->trigger();
        QVERIFY(p->requests().naming());
        QVERIFY(p->requests().naming()->server && p->requests().naming()->folder);
        QVERIFY(!p->requests().naming()->file);
    }

    // The header's Browse Together button shows only while the lists browse together, and
    // stops it; the menu's entry is there to choose once both lists show a folder.
    void browseTogether()
    {
        FilePanel::Inputs inputs;
        inputs.showLocal = true;
        auto p = panel(std::move(inputs));
        QVERIFY(p);
        QTRY_COMPARE(m_local->folder(), m_localDir.path());
        QVERIFY(!p->header()->togetherButton()->isVisibleTo(p.get()));
        QMenu menu;
        p->header()->fillMore(&menu);
        QAction *together = entry(menu, QStringLiteral("Browse Together"));
        QVERIFY(together->isEnabled());
        together->trigger();
        QVERIFY(p->state().coupling().together());
        QTRY_VERIFY(p->header()->togetherButton()->isVisibleTo(p.get()));
        p->header()->togetherButton()->click();
        QVERIFY(!p->state().coupling().together());
        QTRY_VERIFY(!p->header()->togetherButton()->isVisibleTo(p.get()));
    }

    // While the lists browse together, a favourite whose local folder is gone ends browsing
    // together, still opens its server folder, and the server list says why.
    void favoriteWithLocalFolderGone()
    {
        FilePanel::Inputs inputs;
        inputs.showLocal = true;
        auto p = panel(std::move(inputs));
        QVERIFY(p);
        QTRY_COMPARE(m_local->folder(), m_localDir.path());
        p->state().coupling().toggleTogether();
        QVERIFY(p->state().coupling().together());
        m_store->addFavorite(m_work + QStringLiteral("/a"), QStringLiteral("gone"),
                             m_localDir.filePath(QStringLiteral("gone")), m_browser->host().id);
        QMenu menu;
        p->header()->fillFavorites(&menu);
        QAction *gone = entry(menu, QStringLiteral("gone"));
        QVERIFY(gone && gone->isEnabled());
        gone->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->problem(),
                                  std::optional<QString>(PanelFavorites::bothSidesText()),
                                  QuillmereTryMs);
        QCOMPARE(m_browser->path(), m_work + QStringLiteral("/a"));
        QVERIFY(!p->state().coupling().together());
        QCOMPARE(m_local->folder(), m_localDir.path());
    }

    // The favourites: the shown folder added under its default name, the star, the entry that
    // would change nothing disabled, and removing it again.
    void favorites()
    {
        auto p = panel();
        QVERIFY(p);
        QMenu menu;
        p->header()->fillFavorites(&menu);
        QCOMPARE(titles(menu), QStringList{"Add This Folder to Favorites…"});
        entry(menu, QStringLiteral("Add This Folder to Favorites…"))->trigger();
        QCOMPARE(p->requests().newFavorite(), m_work);
        QCOMPARE(p->requests().favoriteName(), QStringLiteral("header"));
        p->requests().addFavorite(false);
        QVERIFY(p->favorites().isFavorite());

        QMenu added;
        p->header()->fillFavorites(&added);
        QCOMPARE(titles(added), (QStringList{"header", "-", "Remove This Folder from Favorites"}));
        QVERIFY(!entry(added, QStringLiteral("header"))->isEnabled());

        // Elsewhere, the favourite opens its folder again.
        runQueuedEvents();
        awaitOpen(m_work + QStringLiteral("/a"));
        QMenu elsewhere;
        p->header()->fillFavorites(&elsewhere);
        QVERIFY(entry(elsewhere, QStringLiteral("header"))->isEnabled());
        entry(elsewhere, QStringLiteral("header"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work, QuillmereTryMs);
        QMenu back;
        p->header()->fillFavorites(&back);
        entry(back, QStringLiteral("Remove This Folder from Favorites"))->trigger();
        QVERIFY(!p->favorites().isFavorite());
    }

    // The user notice: the long text for a root terminal, the short one otherwise, none when
    // the users agree or the terminal's is unknown; dismissed, it stays away.
    void userNotice_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("expected");
        QTest::newRow("root") << "root"
                              << "long";
        QTest::newRow("another") << "alice"
                                 << "short";
        QTest::newRow("unknown") << ""
                                 << "";
    }
    void userNotice()
    {
        QFETCH(QString, terminal);
        QFETCH(QString, expected);
        FilePanel::Inputs inputs;
        if (!terminal.isEmpty())
            inputs.terminalUser = terminal;
        auto p = panel(std::move(inputs));
        QVERIFY(p);
        QTRY_VERIFY(m_browser->user().has_value());
        const QString files = *m_browser->user();
        ProblemLine *notice = p->userNotice();
        if (expected.isEmpty()) {
            QVERIFY(!notice->isVisible());
            return;
        }
        QTRY_VERIFY(notice->isVisible());
        if (expected == QLatin1String("long")) {
            QCOMPARE(notice->text(),
                     QStringLiteral("The terminal is root, the files are %1's. For root's files, "
                                    "turn on Files as root in this server's settings.")
                         .arg(files));
        } else {
            QCOMPARE(
                notice->text(),
                QStringLiteral("The terminal is %1, the files are %2's.").arg(terminal, files));
        }
        QTest::mouseClick(notice->dismissButton(), Qt::LeftButton);
        QVERIFY(!notice->isVisible());
        m_browser->refresh();
        QTRY_VERIFY(!m_browser->loading());
        QVERIFY(!notice->isVisible());
    }

private:
    void awaitOpen(const QString &folder)
    {
        m_browser->open(folder, false, true);
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), folder, QuillmereTryMs);
    }
};

QTEST_MAIN(TestServerHeader)
#include "tst_serverheader.moc"
