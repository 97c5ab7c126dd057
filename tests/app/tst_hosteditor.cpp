/*
 * Drives the server editor with key strokes and clicks and checks the result at two places: the
 * editor's own working copy, read through host() and favorites(), and the store, which must change
 * only on Save. Before each test and each data row init() builds settings, store, open windows and
 * list window, each on the ones before it, and cleanup() takes them down in reverse. Widgets are
 * found by object name, so those names are part of what the tests rely on. Closed editors are
 * deleted later, which is why tests hold them in a QPointer and poll until it is null.
 */
#include "TempSettings.h"
#include "app/ServerListModel.h"
#include "app/ui/HostEditor.h"
#include "app/ui/HostListWindow.h"
#include "app/ui/ServerMenu.h"
#include "kit/ui/SettingsSection.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"
#include "settings/ui/PasswordList.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The host id ties the favourite to its server; the store and the editor select favourites by it.
Favorite favorite(const QUuid &host, const QString &name, const QString &path)
{
    Favorite result;
    result.host = host;
    result.name = name;
    result.path = path;
    return result;
}

// Gives null when no line edit has that object name, so the names used here must match the ones
// the editor sets.
QLineEdit *field(QWidget *editor, const char *name)
{
    return editor->findChild<QLineEdit *>(QLatin1String(name));
}

// Replaces a field's text as a user would: select all, then type.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    // The old text is deleted by a key of its own because typing an empty string sends no keys;
    // the "cleared" port row depends on this.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Fetch the entry again after each change to the list: rows may move or be rebuilt, and an older
// pointer may then belong to another row or to none.
QWidget *favoriteEntry(HostEditor *editor, int row)
{
    QListWidget *list = editor->favoritesList();
    return list->itemWidget(list->item(row));
}

} // namespace

// The server editor sheet on the offscreen platform, opened from the server list as the user
// opens it, against a store on temporary settings.
class TestHostEditor : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;
    // The members are declared in the order they depend on each other, so that even plain
    // destruction, which runs backwards, removes the window before the store and the store before
    // the settings.
    std::unique_ptr<HostStore> m_store;
    std::unique_ptr<OpenWindows> m_open;
    std::unique_ptr<HostListWindow> m_window;

    // Dereferences m_settings, so it may be called only between init() and cleanup().
    Defaults &settings() { return m_settings->defaults(); }

    // Gives null when there is no editor under the list window or when it is not exposed in time.
    // It takes the first editor found, so a test with several open editors should keep the
    // pointers it got from edit() or present().
    HostEditor *sheet()
    {
        auto *editor = m_window->findChild<HostEditor *>();
        if (editor && !QTest::qWaitForWindowExposed(editor))
            return nullptr;
        return editor;
    }

    // Saves a server whose name and address are the same text and returns a copy. Later changes to
    // that copy reach the store only through another save(), which replaces the server with the
    // same id.
    Host stored(const QString &address, const QString &group = {})
    {
        Host host;
        host.name = address;
        host.address = address;
        host.group = group;
        m_store->save(host);
        return host;
    }

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        m_store = std::make_unique<HostStore>(settings());
        m_open = std::make_unique<OpenWindows>(settings());
        m_window = std::make_unique<HostListWindow>(*m_store, settings(), *m_open);
        m_window->show();
        // When this check fails, Qt Test skips the test function, so the tests can count on a list
        // window that is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // The sheet stays whole on its screen as password rows are added: past the screen's
    // height its sections scroll, while the buttons, the new row and "Add Password" stay in
    // sight.
    void staysWholeOnTheScreen()
    {
        m_window->newServer();
        HostEditor *editor = sheet();
        QVERIFY(editor);
        // The available geometry leaves out areas reserved by the desktop, such as panels, so it
        // can be smaller than the screen itself.
        const QRect area = editor->screen()->availableGeometry();
        QVERIFY(area.contains(editor->frameGeometry()));
        PasswordList *list = editor->passwordList();
        const auto *scroll = editor->findChild<QScrollArea *>();
        // Without a scroll area the viewport is null, and the check below then looks at the screen
        // only.
        const QWidget *viewport = scroll ? scroll->viewport() : nullptr;
        // Whole on the screen, and whole in sight when it scrolls with the sections.
        const auto shown = [area, viewport](QWidget *widget) {
            const QRect place(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            // isVisible() stays true for a widget that is merely scrolled out of sight, so its
            // rectangle is also compared with the viewport. Save and Cancel are held only to the
            // screen if they lie outside the scroll area.
            return widget->isVisible() && area.contains(place) &&
                   (!viewport || !viewport->isAncestorOf(widget) ||
                    viewport->rect().contains(
                        QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size())));
        };
        // Until the sheet is as high as the screen, and a few more.
        int more = 3;
        // Each pass adds one row, and each pass that ends with the sheet at full height lowers the
        // counter. If row 8 is the first to fill the screen, rows 8, 9 and 10 take it from 3 to 0
        // and the loop ends. The limit of 100 stops a sheet that never gets that high.
        for (int added = 1; more > 0 && added < 100; ++added) {
            QTest::mouseClick(list->addButton(), Qt::LeftButton);
            // A new server starts without passwords, so the number of rows equals the number of
            // clicks.
            QCOMPARE(list->rows().size(), added);
            QWidget *row = list->rows().last();
            QWidget *add = list->addButton();
            // Once the new row has its place, above the button.
            QTRY_VERIFY(shown(row) && shown(add) &&
                        add->mapToGlobal(QPoint(0, 0)).y() >= row->mapToGlobal(QPoint(0, 0)).y());
            QVERIFY(area.contains(editor->frameGeometry()));
            QVERIFY(shown(editor->saveButton()));
            QVERIFY(shown(editor->cancelButton()));
            if (editor->frameGeometry().height() == area.height())
                --more;
        }
        // Fails when the loop ran into its limit, in which case scrolling was never put to the
        // test.
        QCOMPARE(more, 0);
        // The screen is too low for all of them: the first fields have scrolled away.
        QTRY_VERIFY(!shown(field(editor, "name")));
        QVERIFY(shown(list->addButton()));
    }

    // The window goes first because the editors opened from it are its children and work on the
    // store and settings, which must still exist while they are destroyed. Qt Test calls this
    // after a failed test too.
    void cleanup()
    {
        m_window.reset();
        m_open.reset();
        m_store.reset();
        m_settings.reset();
    }

    void newServerOpensTheSheet()
    {
        // Set before the sheet opens, because a new server takes its agent from this setting.
        settings().set(Settings::DefaultAgent, QStringLiteral("1password"));
        QVERIFY(m_window->newServerAction()->isEnabled());
        m_window->newServerAction()->trigger();
        HostEditor *editor = sheet();
        QVERIFY(editor);
        QCOMPARE(editor->width(), 440);
        QCOMPARE(editor->windowModality(), Qt::WindowModal);
        QCOMPARE(editor->host().agent, QStringLiteral("1password"));
        QCOMPARE(editor->host().port, 22);
        QCOMPARE(field(editor, "port")->text(), QStringLiteral("22"));
        QVERIFY(editor->host().name.isEmpty());
        QVERIFY(editor->host().passwords.isEmpty());
        QVERIFY(!editor->host().filesAsRoot);
        auto *agent = editor->findChild<QComboBox *>(QStringLiteral("agent"));
        QCOMPARE(agent->currentData().toString(), QStringLiteral("1password"));
        // An agent missing from the list gives -1 here; unlistedValuesStayAsStored shows the same
        // agent selectable when the stored server uses it.
        QCOMPARE(agent->findData(QStringLiteral("secretive")), -1);
        // No address yet, no Save; no favourites, no section; no groups, no menu.
        QVERIFY(!editor->saveButton()->isEnabled());
        // isHidden() asks whether the section itself was hidden, so the answer does not depend on
        // its parents being shown.
        QVERIFY(editor->favoritesSection()->isHidden());
        QVERIFY(!editor->groupMenuButton());
    }

    void editOpensTheSheetOnTheServer()
    {
        Host host = stored(QStringLiteral("db1"), QStringLiteral("Web"));
        host.passwords = {Host::Password{QUuid::createUuid(), QStringLiteral("root"),
                                         QStringLiteral("keychain://db1")}};
        m_store->save(host);
        ServerMenu *menu = m_window->menuFor(m_window->model().hostIndex(host.id));
        QVERIFY(menu->editItem()->isEnabled());
        menu->editItem()->trigger();
        // The menu belongs to the caller. It can go as soon as the action has run, since the sheet
        // does not depend on it.
        delete menu;
        HostEditor *editor = sheet();
        QVERIFY(editor);
        QCOMPARE(editor->host(), host);
        QCOMPARE(field(editor, "group")->text(), QStringLiteral("Web"));
        QCOMPARE(editor->passwordList()->passwords(), host.passwords);
        QVERIFY(editor->groupMenuButton());
        // Typing goes in at the end of the loaded text, so "db1" becomes "db12".
        QTest::keyClicks(field(editor, "name"), QStringLiteral("2"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // Still one server: Save replaced the stored one by its id. The passwords were not touched
        // in the sheet and must come back equal.
        QCOMPARE(m_store->hosts().size(), 1);
        QCOMPARE(m_store->hosts().constFirst().name, QStringLiteral("db12"));
        QCOMPARE(m_store->hosts().constFirst().passwords, host.passwords);
    }

    void oneEditorPerServer()
    {
        const Host web = stored(QStringLiteral("web"));
        const Host db = stored(QStringLiteral("db"));
        // A QPointer turns null when the sheet is deleted, so it can be checked safely after Save.
        QPointer<HostEditor> first = m_window->edit(web);
        QVERIFY(QTest::qWaitForWindowExposed(first));

        // From another window: the open editor of that server, not a second one.
        QWidget other;
        other.show();
        // Starts as true so that the false expected below can only come from present() itself.
        bool opened = true;
        QCOMPARE(HostEditor::present(web, *m_store, settings(), &other, &opened), first.data());
        QVERIFY(!opened);
        QVERIFY(!other.findChild<HostEditor *>());
        // Another server gets an editor of its own.
        QPointer<HostEditor> second =
            HostEditor::present(db, *m_store, settings(), &other, &opened);
        QVERIFY(opened);
        // A newly opened sheet belongs to the window that asked for it, whereas the request for
        // "web" left the sheet with the list window.
        QCOMPARE(second->parentWidget(), &other);

        // Saved and closed, the editor no longer counts: the next one is new and shows the
        // server as saved.
        QTest::keyClicks(field(first, "name"), QStringLiteral("-prod"));
        QTest::mouseClick(first->saveButton(), Qt::LeftButton);
        QCOMPARE(m_store->hosts().constFirst().id, web.id);
        HostEditor *again = HostEditor::present(m_store->hosts().constFirst(), *m_store, settings(),
                                                &other, &opened);
        QVERIFY(opened);
        // The closed sheet may still be waiting for deletion or already be null; a new editor
        // differs from both.
        QVERIFY(again != first.data());
        QCOMPARE(again->host().name, QStringLiteral("web-prod"));
        // Closes the remaining sheets while their parent, a local variable, still exists.
        again->cancelButton()->click();
        second->cancelButton()->click();
    }

    void portDecidesSave_data()
    {
        QTest::addColumn<QString>("typed");
        // The port expected in the working copy, which is not always one that may be saved.
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("0") << QStringLiteral("0") << 0 << false;
        QTest::newRow("65536") << QStringLiteral("65536") << 65536 << false;
        QTest::newRow("1") << QStringLiteral("1") << 1 << true;
        QTest::newRow("65535") << QStringLiteral("65535") << 65535 << true;
        QTest::newRow("not a number") << QStringLiteral("ssh") << 0 << false;
        QTest::newRow("cleared") << QString() << 0 << false;
    }
    void portDecidesSave()
    {
        QFETCH(QString, typed);
        QFETCH(int, port);
        QFETCH(bool, enabled);
        m_window->newServerAction()->trigger();
        HostEditor *editor = sheet();
        // With an address in place the port alone decides about Save, as the check on the next
        // line confirms for the default port 22.
        QTest::keyClicks(field(editor, "address"), QStringLiteral("db1"));
        QVERIFY(editor->saveButton()->isEnabled());
        retype(field(editor, "port"), typed);
        // The copy takes whatever was typed, even when it cannot be saved: 65536 stays 65536,
        // while "ssh" and an empty field become 0.
        QCOMPARE(editor->host().port, port);
        QCOMPARE(editor->saveButton()->isEnabled(), enabled);
    }

    void saveStoresTheCleanedServer()
    {
        settings().set(Settings::DefaultAgent, QStringLiteral("keychain"));
        m_window->newServerAction()->trigger();
        QPointer<HostEditor> editor = sheet();
        QTest::keyClicks(field(editor, "name"), QStringLiteral(" Web"));
        QTest::keyClicks(field(editor, "address"), QStringLiteral("  db1  "));
        QTest::keyClicks(field(editor, "user"), QStringLiteral("admin "));
        retype(field(editor, "port"), QStringLiteral("2222"));
        // Adds a password row and leaves it empty. It must neither disable Save nor end up in the
        // store.
        QTest::mouseClick(editor->passwordList()->addButton(), Qt::LeftButton);
        QVERIFY(editor->saveButton()->isEnabled());
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // The sheet is deleted through the event loop after it closes, so this polls. The editor
        // must not be used after this point.
        QTRY_VERIFY(!editor);
        QCOMPARE(m_store->hosts().size(), 1);
        const Host saved = m_store->hosts().constFirst();
        // The name keeps its leading space, while address and user are trimmed: the rules of
        // HostEditing::saved apply on the way to the store.
        QCOMPARE(saved.name, QStringLiteral(" Web"));
        QCOMPARE(saved.address, QStringLiteral("db1"));
        QCOMPARE(saved.user, QStringLiteral("admin"));
        QCOMPARE(saved.port, 2222);
        QCOMPARE(saved.agent, QStringLiteral("keychain"));
        QVERIFY(saved.passwords.isEmpty());
    }

    void badReferenceDisablesSave()
    {
        m_window->newServerAction()->trigger();
        HostEditor *editor = sheet();
        QTest::keyClicks(field(editor, "address"), QStringLiteral("db1"));
        QTest::mouseClick(editor->passwordList()->addButton(), Qt::LeftButton);
        auto *reference = editor->passwordList()->rows().constFirst()->findChild<QLineEdit *>(
            QStringLiteral("reference"));
        QTest::keyClicks(reference, QStringLiteral("op://"));
        QVERIFY(!editor->saveButton()->isEnabled());
        QTest::keyClicks(reference, QStringLiteral("v/i/f"));
        QVERIFY(editor->saveButton()->isEnabled());
    }

    void customAgentShowsItsSocket()
    {
        m_window->newServerAction()->trigger();
        HostEditor *editor = sheet();
        auto *agent = editor->findChild<QComboBox *>(QStringLiteral("agent"));
        auto *hint = editor->findChild<QLabel *>(QStringLiteral("hint"));
        QLineEdit *socket = field(editor, "agentPath");
        QVERIFY(!socket->isVisible());
        QVERIFY(hint->isVisible()); // the default agent explains itself
        agent->setFocus();
        agent->setCurrentIndex(agent->findData(QStringLiteral("custom")));
        // Changing the index from code does not emit activated(), which Qt reserves for a choice
        // made by the user. The test emits it so that the editor reacts as it would to a real
        // choice.
        Q_EMIT agent->activated(agent->currentIndex());
        QVERIFY(socket->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("Enter the path to your agent's socket."));
        // Nothing exists at this path, so the hint changes from asking for a path to reporting
        // that no socket is there.
        QTest::keyClicks(socket, QStringLiteral("/nowhere/agent.sock"));
        QCOMPARE(hint->text(), QStringLiteral("No socket found at this path."));
        agent->setCurrentIndex(agent->findData(QString()));
        Q_EMIT agent->activated(agent->currentIndex());
        QVERIFY(!socket->isVisible());
        // The path stays in the copy although its field is hidden again, so trying another agent
        // does not lose what was typed.
        QCOMPARE(editor->host().agentPath, QStringLiteral("/nowhere/agent.sock"));
    }

    void unlistedValuesStayAsStored()
    {
        Host host = stored(QStringLiteral("db1"));
        host.color = QStringLiteral("Green");
        host.theme = QStringLiteral("Deleted theme");
        host.agent = QStringLiteral("secretive");
        host.port = 70000;
        // stored() has already saved this server; saving it again under the same id replaces it
        // with the unusual values.
        m_store->save(host);
        HostEditor *editor = m_window->edit(host);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QCOMPARE(field(editor, "port")->text(), QStringLiteral("70000"));
        // 70000 is displayed as stored but lies above 65535, so Save stays off until the port is
        // corrected.
        QVERIFY(!editor->saveButton()->isEnabled());
        // A value missing from the list leaves the box with no selection. The stored text has to
        // survive in the copy, because reading it back from the box would lose it.
        QCOMPARE(editor->findChild<QComboBox *>(QStringLiteral("color"))->currentIndex(), -1);
        QCOMPARE(editor->findChild<QComboBox *>(QStringLiteral("theme"))->currentIndex(), -1);
        auto *agent = editor->findChild<QComboBox *>(QStringLiteral("agent"));
        // The agent is treated differently from colour and theme: the stored one is offered and
        // selected even though a new server does not list it.
        QCOMPARE(agent->currentData().toString(), QStringLiteral("secretive"));
        // Repairing the port is the only edit, so the other values compared after Save show what
        // the editor does to fields nobody touched.
        retype(field(editor, "port"), QStringLiteral("22"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        const Host saved = m_store->hosts().constFirst();
        QCOMPARE(saved.color, QStringLiteral("Green"));
        QCOMPARE(saved.theme, QStringLiteral("Deleted theme"));
        QCOMPARE(saved.agent, QStringLiteral("secretive"));
        QCOMPARE(saved.port, 22);
    }

    void groupMenuOffersEachGroupOnce()
    {
        stored(QStringLiteral("a"), QStringLiteral("Web"));
        stored(QStringLiteral("b"), QStringLiteral("Clients"));
        stored(QStringLiteral("c"), QStringLiteral("Web"));
        // This server has no group of its own, so the menu's names come from the other three: Web,
        // Clients and Web give two entries in sorted order.
        const Host host = stored(QStringLiteral("d"));
        HostEditor *editor = m_window->edit(host);
        QToolButton *menuButton = editor->groupMenuButton();
        QVERIFY(menuButton);
        QCOMPARE(menuButton->toolTip(), QStringLiteral("Choose an existing group"));
        QStringList names;
        for (QAction *action : menuButton->menu()->actions())
            names.append(action->text());
        QCOMPARE(names, (QStringList{QStringLiteral("Clients"), QStringLiteral("Web")}));
        // The last entry is "Web". Choosing it must update both the visible field and the working
        // copy.
        menuButton->menu()->actions().constLast()->trigger();
        QCOMPARE(field(editor, "group")->text(), QStringLiteral("Web"));
        QCOMPARE(editor->host().group, QStringLiteral("Web"));
    }

    // Renaming, reordering and removing favourites, then Cancel or Save.
    void favoriteEdits_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("cancel") << false;
        QTest::newRow("save") << true;
    }
    void favoriteEdits()
    {
        QFETCH(bool, save);
        const Host host = stored(QStringLiteral("db1"));
        const Host other = stored(QStringLiteral("db2"));
        // Three favourites of the edited server and one of another, to show that saving one
        // server's list leaves the other's alone.
        const QList<Favorite> start{
            favorite(host.id, QStringLiteral("One"), QStringLiteral("/srv/one")),
            favorite(host.id, QStringLiteral("Two"), QStringLiteral("/srv/two")),
            favorite(host.id, QStringLiteral("Three"), QStringLiteral("/srv/three")),
            favorite(other.id, QStringLiteral("Else"), QStringLiteral("/else")),
        };
        m_store->setFavorites(start);
        QPointer<HostEditor> editor = m_window->edit(host);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QVERIFY(editor->favoritesLoaded());
        QVERIFY(editor->favoritesSection()->isVisible());
        QCOMPARE(editor->favoritesList()->count(), 3);

        // Rename "One" to nothing but spaces, move "Three" to the top, remove "Two".
        retype(favoriteEntry(editor, 0)->findChild<QLineEdit *>(QStringLiteral("favoriteName")),
               QStringLiteral("  "));
        // Moves row 2 to the top, so One, Two, Three becomes Three, One, Two. That is why "Two" is
        // found at row 2 afterwards. The move is made on the list's model, and the working copy
        // has to follow it.
        QVERIFY(editor->favoritesList()->model()->moveRow({}, 2, {}, 0));
        QCOMPARE(editor->favorites().constFirst().name, QStringLiteral("Three"));
        QWidget *two = favoriteEntry(editor, 2);
        QCOMPARE(two->findChild<QLabel *>(QStringLiteral("favoritePath"))
                     ->toolTip()
                     .contains(QStringLiteral("/srv/two")),
                 true);
        QTest::mouseClick(two->findChild<QToolButton *>(QStringLiteral("removeFavorite")),
                          Qt::LeftButton);
        // Polled, because the row need not be gone from the list when the click returns.
        QTRY_COMPARE(editor->favoritesList()->count(), 2);

        QTest::mouseClick(save ? editor->saveButton() : editor->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!editor);
        if (!save) {
            // After Cancel the whole list is compared, names, order and the other server's
            // favourite included.
            QCOMPARE(m_store->favorites(), start);
            return;
        }
        const QList<Favorite> kept = m_store->favorites(host.id);
        QCOMPARE(kept.size(), 2);
        // "Three" was only moved, so it must equal the original in full. "One" follows with its
        // old id and, since only spaces were typed, a name derived from its path.
        QCOMPARE(kept.at(0), start.at(2));
        QCOMPARE(kept.at(1).id, start.at(0).id);
        QCOMPARE(kept.at(1).name, Favorite::nameFor(QStringLiteral("/srv/one"), {}));
        QCOMPARE(m_store->favorites(other.id), QList<Favorite>{start.at(3)});
    }

    void removingTheLastFavoriteHidesTheSection()
    {
        const Host host = stored(QStringLiteral("db1"));
        Favorite only = favorite(host.id, QStringLiteral("Site"), QStringLiteral("/var/www"));
        only.local = QStringLiteral("~/site");
        m_store->setFavorites({only});
        QPointer<HostEditor> editor = m_window->edit(host);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QWidget *entry = favoriteEntry(editor, 0);
        QCOMPARE(entry->findChild<QLabel *>(QStringLiteral("favoriteLocal"))
                     ->toolTip()
                     .contains(QStringLiteral("~/site")),
                 true);
        QTest::mouseClick(entry->findChild<QToolButton *>(QStringLiteral("removeLocal")),
                          Qt::LeftButton);
        // The copy loses the local folder at once, while the row's button may disappear a little
        // later and is therefore polled for.
        QVERIFY(!editor->favorites().constFirst().local);
        QTRY_VERIFY(
            !favoriteEntry(editor, 0)->findChild<QToolButton *>(QStringLiteral("removeLocal")));
        // Looks the row up again, since the earlier entry may have been replaced when its local
        // folder was removed.
        QTest::mouseClick(
            favoriteEntry(editor, 0)->findChild<QToolButton *>(QStringLiteral("removeFavorite")),
            Qt::LeftButton);
        QVERIFY(editor->favoritesSection()->isHidden());
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!editor);
        // Saving an empty list must remove the stored favourite and not be taken for "nothing to
        // change".
        QVERIFY(m_store->favorites(host.id).isEmpty());
    }

    // The choosers: the key file as an absolute path, a local folder inside the home folder
    // with "~"; cancelling either changes nothing.
    void choosers_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void choosers()
    {
        QFETCH(bool, confirm);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        // Puts HOME back however the test ends, including the early return of a failed check. As
        // the guard is declared after oldHome and the temporary folder, it runs before either is
        // destroyed.
        const auto restore = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".ssh")));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("sites/www")));
        const QString key = home.filePath(QStringLiteral(".ssh/id_test"));
        QFile keyFile(key);
        QVERIFY(keyFile.open(QIODevice::WriteOnly));
        keyFile.close();

        const Host host = stored(QStringLiteral("db1"));
        m_store->setFavorites({favorite(host.id, QStringLiteral("Site"), QStringLiteral("/var"))});
        HostEditor *editor = m_window->edit(host);
        QVERIFY(QTest::qWaitForWindowExposed(editor));

        // Answers the chooser once it shows, as the user would.
        const auto answer = [confirm](const QString &path) {
            // The timer is set before the chooser opens and fires inside the chooser's own event
            // loop, because pickKey() and pickFolder() return only once it is closed. Both values
            // are captured by copy, as the lambda runs after answer() has returned.
            QTimer::singleShot(0, [confirm, path] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                if (confirm) {
                    dialog->selectFile(path);
                    // accept() is protected in QFileDialog but public in QDialog. The call is
                    // virtual, so it still runs the file dialog's version.
                    static_cast<QDialog *>(dialog)->accept();
                } else {
                    dialog->reject();
                }
            });
        };
        // Has to come before pickKey(); with no answer queued, the chooser would wait for a user.
        answer(key);
        editor->pickKey();
        // The key path stays absolute although it lies inside the home folder, unlike the local
        // folder below, which is shortened to "~/sites/www".
        QCOMPARE(editor->host().keyPath, confirm ? key : QString());
        QCOMPARE(field(editor, "keyPath")->text(), editor->host().keyPath);

        answer(home.filePath(QStringLiteral("sites/www")));
        // The favourite is named by its id, which stays the same when rows are reordered.
        editor->pickFolder(editor->favorites().constFirst().id);
        QCOMPARE(editor->favorites().constFirst().local,
                 confirm ? std::optional<QString>(QStringLiteral("~/sites/www")) : std::nullopt);
    }

    void longPathIsElidedAtItsHead()
    {
        const Host host = stored(QStringLiteral("db1"));
        // 4005 characters in all, far more than a sheet 440 pixels wide can show on one line.
        const QString path =
            QStringLiteral("/") + QString(4000, QLatin1Char('a')) + QStringLiteral("/end");
        m_store->setFavorites({favorite(host.id, QStringLiteral("Deep"), path)});
        HostEditor *editor = m_window->edit(host);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QCOMPARE(editor->width(), 440);
        auto *label = favoriteEntry(editor, 0)->findChild<QLabel *>(QStringLiteral("favoritePath"));
        // 0x2026 is the ellipsis character. The start of the path is cut so that its end, which
        // tells folders apart, stays readable.
        QVERIFY(label->text().startsWith(QChar(0x2026)));
        QVERIFY(label->text().endsWith(QStringLiteral("/end")));
        // The tooltip is where the full path can still be read.
        QVERIFY(label->toolTip().contains(path));
    }
};

// Widgets need a full QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestHostEditor)
#include "tst_hosteditor.moc"
