#include "BrowserSockets.h"
#include "PanelOnSshd.h"
#include "files/FileListModel.h"
#include "files/ListPair.h"
#include "files/LocalBrowser.h"
#include "files/ui/FileTable.h"
#include "panel/PanelRequests.h"
#include "panel/ui/FilePanel.h"
#include "panel/ui/LocalColumn.h"
#include "platform/Shell.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <array>
#include <memory>

// Two servers' file panels as the tabs of one window, as a tabbed terminal frame holds them:
// the lists of both tabs lie at the same place, one tab's hidden under the other's. Every menu
// of a list, on its rows or on its empty space, acts on that tab's own server or local folder,
// never on the hidden tab's. Real panels over the fixture's sshd, offscreen.
class TestTabbedPanels : public QObject, protected PanelOnSshd {
    Q_OBJECT
    // What one tab shows: its server's browser and its own local folder.
    struct Tab {
        std::unique_ptr<FileBrowser> browser;
        QTemporaryDir localDir;
        std::unique_ptr<LocalBrowser> local;
        ListPair pair;
        FilePanel *panel = nullptr;
        QString remote;
    };
    std::array<Tab, 2> m_tabs;
    std::unique_ptr<QWidget> m_window;
    QTabWidget *m_tabWidget = nullptr;

    FileTable *table(int tab, bool server) const
    {
        FilePanel *p = m_tabs.at(tab).panel;
        return server ? p->list() : p->localColumn()->table();
    }

    static void closePopups()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    static QAction *entry(const QMenu *menu, const QString &title)
    {
        for (QAction *item : menu->actions()) {
            if (item->text() == title)
                return item;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        startServer(QStringLiteral("tabbed"));
        freshSettings();

        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_tabWidget = new QTabWidget;
        layout->addWidget(m_tabWidget);
        const QStringList names{QStringLiteral("walk-key"), QStringLiteral("other-key")};
        for (int i = 0; i < 2; ++i) {
            Tab &tab = m_tabs.at(i);
            tab.remote = m_work + QStringLiteral("/tab%1").arg(i);
            QCOMPARE(m_sshd
                         .asTestUser(QStringLiteral("rm -rf %1 && mkdir -p %1 && touch %1/row.txt")
                                         .arg(Shell::quoted(tab.remote)))
                         .exitCode,
                     0);
            QVERIFY(tab.localDir.isValid());
            QFile row(tab.localDir.filePath(QStringLiteral("row.txt")));
            QVERIFY(row.open(QIODevice::WriteOnly));
            row.close();
            tab.browser = m_sockets.browser(m_sshd, m_settings->defaults());
            Host host = tab.browser->host();
            host.name = names.at(i);
            tab.browser->setHost(host);
            tab.local = std::make_unique<LocalBrowser>(tab.localDir.path(), m_settings->defaults());
            FilePanel::Inputs inputs;
            inputs.browser = tab.browser.get();
            inputs.local = tab.local.get();
            inputs.pair = &tab.pair;
            inputs.showLocal = true;
            inputs.startFolder = tab.remote;
            tab.panel = new FilePanel(std::move(inputs), m_settings->defaults(), PanelViews());
            m_tabWidget->addTab(tab.panel, names.at(i));
        }
        m_window->resize(1000, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // A panel starts its browser when first shown: each tab is shown once.
        for (int i = 0; i < 2; ++i) {
            m_tabWidget->setCurrentIndex(i);
            Tab &tab = m_tabs.at(i);
            QTRY_VERIFY_WITH_TIMEOUT(tab.browser->path() == tab.remote && !tab.browser->loading(),
                                     QuillmereTryMs);
            QTRY_VERIFY(tab.panel->model()->indexOf(QStringLiteral("row.txt")).isValid());
            QTRY_VERIFY(tab.panel->localColumn()->table()->model()->rowCount() == 1);
        }
    }

    void cleanupTestCase()
    {
        closePopups();
        m_window.reset();
        for (Tab &tab : m_tabs) {
            closeBrowser(tab.browser);
            tab.local.reset();
        }
        m_settings.reset();
    }

    void cleanup()
    {
        closePopups();
        for (Tab &tab : m_tabs)
            tab.panel->requests().setNaming(std::nullopt);
    }

    // A right-click on a list of the shown tab, on a row or below the rows, then "New
    // Folder…": the shown tab's panel asks for the name, for the list clicked, and the folder
    // is made in that list's folder; the hidden tab's panel asks for nothing and its folders
    // stay as they were. Both tabs are tried in turn, so the hidden list lies under the shown
    // one whichever tab that is.
    void menusActOnTheShownTab_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("onRow");
        for (int shown = 0; shown < 2; ++shown) {
            for (const bool server : {true, false}) {
                for (const bool onRow : {false, true}) {
                    const QByteArray name = QByteArray("tab ") + QByteArray::number(shown + 1) +
                                            (server ? ", server list" : ", local list") +
                                            (onRow ? ", on a row" : ", empty space");
                    QTest::newRow(name.constData()) << shown << server << onRow;
                }
            }
        }
    }
    void menusActOnTheShownTab()
    {
        QFETCH(int, shown);
        QFETCH(bool, server);
        QFETCH(bool, onRow);
        const int hidden = 1 - shown;
        m_tabWidget->setCurrentIndex(shown);
        FileTable *list = table(shown, server);
        QTRY_VERIFY(list->isVisible());
        QVERIFY(!table(hidden, server)->isVisible());

        // The point clicked, in the window: the shown list's, where the hidden one lies too.
        QWidget *viewport = list->viewport();
        const QModelIndex row = list->fileModel()->indexOf(QStringLiteral("row.txt"));
        QVERIFY(row.isValid());
        const QPoint at = onRow ? list->visualRect(row).center()
                                : QPoint(viewport->width() / 2, viewport->height() - 10);
        QVERIFY(!onRow || list->indexAt(at).isValid());
        QVERIFY(onRow || !list->indexAt(at).isValid());
        QCOMPARE(viewport->mapTo(m_window.get(), at),
                 table(hidden, server)->viewport()->mapTo(m_window.get(), at));
        QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {},
                          viewport->mapTo(m_window.get(), at));

        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->parentWidget(), list);
        QAction *newFolder = entry(menu, QStringLiteral("New Folder…"));
        QVERIFY(newFolder);
        newFolder->trigger();
        closePopups();

        PanelRequests &asked = m_tabs.at(shown).panel->requests();
        QVERIFY(asked.naming());
        QCOMPARE(asked.naming()->server, server);
        QVERIFY(asked.naming()->folder && !asked.naming()->file);
        QVERIFY(!m_tabs.at(hidden).panel->requests().naming());

        // The name goes to the shown tab's folder: on its server, or in its local folder.
        const QString made = QStringLiteral("made-%1")
                                 .arg(QString::fromUtf8(QTest::currentDataTag()))
                                 .replace(QLatin1Char(' '), QLatin1Char('-'))
                                 .remove(QLatin1Char(','));
        asked.setName(made);
        asked.commitName(*asked.naming());
        QTRY_VERIFY_WITH_TIMEOUT(list->fileModel()->indexOf(made).isValid(), QuillmereTryMs);
        const auto exists = [&](int tab) {
            if (!server)
                return QDir(m_tabs.at(tab).localDir.filePath(made)).exists();
            return m_sshd
                       .asTestUser(
                           QStringLiteral("test -d %1")
                               .arg(Shell::quoted(m_tabs.at(tab).remote + QLatin1Char('/') + made)))
                       .exitCode == 0;
        };
        QVERIFY(exists(shown));
        QVERIFY(!exists(hidden));
    }
};

QTEST_MAIN(TestTabbedPanels)
#include "tst_tabbedpanels.moc"
