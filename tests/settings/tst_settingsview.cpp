/*
 * Opens a SettingsView over temporary settings and checks the link between the stored pane key,
 * the sidebar and the pane on show. The tests write the key or act on the sidebar, then read back
 * both the key and the type of the detail widget. The view is given the settings, the store and
 * the updates object, so init builds it last and cleanup destroys it first. Checks made without
 * waiting require the change to be done when the call returns; those that may take an event loop
 * pass use the QTRY forms.
 */
#include "SettingActions.h"
#include "TempSettings.h"
#include "kit/AppSettings.h"
#include "kit/SettingsPane.h"
#include "kit/SidebarModel.h"
#include "kit/ui/SidebarSettings.h"
#include "kit/updates/ui/Updates.h"
#include "model/HostStore.h"
#include "platform/Defaults.h"
#include "platform/Shortcuts.h"
#include "settings/SettingsPanes.h"
#include "settings/ui/AppearancePane.h"
#include "settings/ui/FilesPane.h"
#include "settings/ui/GeneralPane.h"
#include "settings/ui/PasswordsPane.h"
#include "settings/ui/SettingsView.h"
#include "settings/ui/SnippetsPane.h"

#include <QComboBox>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

// The settings window over temporary settings: which pane it shows for what "settingsPane"
// holds, what choosing and closing write, and where the keyboard goes.
class TestSettingsView : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;
    // Declared in the order they are built, so that members left over are also destroyed from the
    // view back to the settings.
    std::unique_ptr<HostStore> m_store;
    std::unique_ptr<Updates> m_updates;
    std::unique_ptr<SettingsView> m_view;

    Defaults &settings() { return m_settings->defaults(); }
    // The pane as the typed setting reads it, turned back to text so that it can be compared with
    // the names in the tables.
    QString stored() { return toString(settings().get(Settings::SettingsPane)); }

    // The pane on show, by the type of its widget.
    QString shownPane() const
    {
        // qobject_cast gives null for a null pointer too, so a missing detail widget ends as
        // "none" at the bottom. A new pane type needs its own case here or it is reported as
        // "none" as well.
        QWidget *detail = m_view->content()->detailView();
        if (qobject_cast<GeneralPane *>(detail))
            return QStringLiteral("general");
        if (qobject_cast<PasswordsPane *>(detail))
            return QStringLiteral("passwords");
        if (qobject_cast<SnippetsPane *>(detail))
            return QStringLiteral("snippets");
        if (qobject_cast<AppearancePane *>(detail))
            return QStringLiteral("appearance");
        if (qobject_cast<FilesPane *>(detail))
            return QStringLiteral("files");
        return QStringLiteral("none");
    }

    // Finds the row by the pane id in the model's data and not by position, so the tests that
    // choose a pane do not depend on the order of the sidebar. The index is invalid if no row has
    // that id.
    QModelIndex row(SettingsPane pane) const
    {
        QAbstractItemModel *model = m_view->content()->sidebar()->model();
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex index = model->index(i, 0);
            if (index.data(SidebarModel::PaneRole).value<SidebarPane>().id == toString(pane))
                return index;
        }
        return {};
    }

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        // settings() reads through m_settings, so the line above has to run first.
        m_store = std::make_unique<HostStore>(settings());
        // No update feed: no check can start, as with this repository's builds.
        m_updates = std::make_unique<Updates>([](bool) {}, settings());
        m_view = std::make_unique<SettingsView>(settings(), *m_store, *m_updates);
    }
    void cleanup()
    {
        // The reverse of init: each object goes before those it was given references to.
        m_view.reset();
        m_updates.reset();
        m_store.reset();
        m_settings.reset();
    }

    void sidebarRows()
    {
        QStringList titles;
        QList<bool> enabled;
        QAbstractItemModel *model = m_view->content()->sidebar()->model();
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex index = model->index(i, 0);
            titles << index.data().toString();
            enabled << bool(index.flags() & Qt::ItemIsEnabled);
        }
        // The order counts as well as the titles, since both lists are filled in model order.
        QCOMPARE(titles, (QStringList{"General", "Appearance", "Passwords", "Snippets", "Files"}));
        QCOMPARE(enabled, (QList<bool>{true, true, true, true, true}));
        QCOMPARE(SettingsPanes::sidebarPane(SettingsPane::Snippets).icon.symbol,
                 QStringLiteral("chevron.left.forwardslash.chevron.right"));
        // Read before the window is opened, so the size has to be set when the view is built.
        QCOMPARE(m_view->content()->size(), QSize(720, 500));
        QCOMPARE(m_view->content()->sidebar()->width(), 200);
    }

    // What "settingsPane" holds when the window opens decides the pane; a text that names no
    // pane shows General.
    void opensOnTheStoredPane_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        // An invalid QVariant stands for a missing key; the test removes the key for it instead of
        // writing a value.
        QTest::newRow("absent, as after every start") << QVariant() << "general";
        QTest::newRow("snippets") << QVariant("snippets") << "snippets";
        QTest::newRow("passwords") << QVariant("passwords") << "passwords";
        QTest::newRow("bogus") << QVariant("bogus") << "general";
        QTest::newRow("files, as the file panel asks") << QVariant("files") << "files";
        QTest::newRow("appearance") << QVariant("appearance") << "appearance";
    }
    void opensOnTheStoredPane()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        // Writes the bare text under the key and not a SettingsPane value, since "bogus" has no
        // such value.
        if (stored.isValid())
            settings().set(Settings::SettingsPane.key, stored);
        else
            settings().remove(Settings::SettingsPane.key);
        m_view->open();
        QVERIFY(m_view->isVisible());
        QCOMPARE(shownPane(), shown);
        // The title of the window has to follow the pane on show, also when General stands in for
        // a text that names no pane.
        QCOMPARE(m_view->windowTitle(), m_view->content()->pane().title);
    }

    // Closing sets General: opened again from the menu, the window starts there.
    void closingGoesBackToGeneral()
    {
        settings().set(Settings::SettingsPane, SettingsPane::Snippets);
        m_view->open();
        QCOMPARE(shownPane(), QStringLiteral("snippets"));
        // close() returns true when the window accepts it. The key must read General right after,
        // with no event loop pass between.
        QVERIFY(m_view->close());
        QCOMPARE(stored(), QStringLiteral("general"));
        m_view->open();
        QCOMPARE(shownPane(), QStringLiteral("general"));
    }

    void escapeAndTheCloseKeysClose_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Ctrl+Shift+W") << Shortcuts::CloseWindow;
    }
    void escapeAndTheCloseKeysClose()
    {
        QFETCH(QKeySequence, keys);
        settings().set(Settings::SettingsPane, SettingsPane::Passwords);
        m_view->open();
        // Key presses for a shortcut need an active window to be matched against.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        // Sent to the sidebar and not to the window itself, so the list must not keep Escape or
        // the close keys for itself.
        QTest::keySequence(m_view->content()->sidebar(), keys);
        QTRY_VERIFY(!m_view->isVisible());
        QCOMPARE(stored(), QStringLiteral("general"));
    }

    // Choosing a row writes the key; a write from elsewhere while open shows its pane.
    void followsTheSettingBothWays()
    {
        m_view->open();
        QListView *sidebar = m_view->content()->sidebar();
        // Sets the current row through the selection model, without mouse or focus, which
        // separates the choice itself from the click tried further down.
        sidebar->selectionModel()->setCurrentIndex(row(SettingsPane::Snippets),
                                                   QItemSelectionModel::ClearAndSelect);
        QCOMPARE(stored(), QStringLiteral("snippets"));
        QCOMPARE(shownPane(), QStringLiteral("snippets"));

        // The other direction: the key is written past the view, which has to switch panes before
        // set() returns.
        settings().set(Settings::SettingsPane, SettingsPane::Passwords);
        QCOMPARE(shownPane(), QStringLiteral("passwords"));

        // An item view takes mouse events on its viewport, and visualRect() is in viewport
        // coordinates, so the centre of the row can be passed as it is.
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                          sidebar->visualRect(row(SettingsPane::Files)).center());
        QCOMPARE(stored(), QStringLiteral("files"));
        QCOMPARE(shownPane(), QStringLiteral("files"));
    }

    // The Appearance pane's light or dark choice is told to the window's owner, which applies
    // it to every window; other choices are not.
    void appearanceChoiceIsTold()
    {
        settings().set(Settings::SettingsPane, SettingsPane::Appearance);
        m_view->open();
        QCOMPARE(shownPane(), QStringLiteral("appearance"));
        // Made after opening, so signals sent while the window opens are not counted.
        QSignalSpy told(m_view.get(), &SettingsView::appearanceChanged);
        auto *pane = m_view->content()->detailView();
        // A choice on the same pane that must not be told: the count stays 0 here and is 1 after
        // the choice of "Dark".
        SettingActions::choose(pane->findChild<QComboBox *>(QStringLiteral("serverColor")),
                               QStringLiteral("Not in the window"));
        QCOMPARE(told.size(), 0);
        SettingActions::choose(pane->findChild<QComboBox *>(QStringLiteral("appearance")),
                               QStringLiteral("Dark"));
        QCOMPARE(told.size(), 1);
    }

    // Once a pane shows, no field of it has the keyboard: the sidebar has it.
    void theSidebarHasTheKeyboard()
    {
        settings().set(Settings::SettingsPane, SettingsPane::Snippets);
        // Gives the pane a row with text fields that could take the focus; an empty list would
        // leave less to check.
        m_store->setSnippets({Snippet{QUuid::createUuid(), QStringLiteral("Logs"),
                                      QStringLiteral("tail -f /var/log/syslog")}});
        m_view->open();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QTRY_VERIFY(m_view->content()->sidebar()->hasFocus());
        // Replacing the pane in an open window must leave the keyboard in the sidebar too.
        settings().set(Settings::SettingsPane, SettingsPane::General);
        QTRY_VERIFY(m_view->content()->sidebar()->hasFocus());
    }
};

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
