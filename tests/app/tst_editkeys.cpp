/*
 * Presses editing keys in the application's real windows and checks what they set off. One
 * terminal window, opened in initTestCase() on a host served by the fixture's sshd, is shared by
 * all rows, so each row must leave it, its shell and kept.txt as they were. focusOn() brings the
 * wanted widget to the front with the keyboard, signal spies on the menu bar's actions count which
 * items act, and SentBytes shows what reached the terminal's program. The second test uses this to
 * tell keys meant for the program from keys that belong to the menu.
 */
#include "AppCommandsFixture.h"
#include "SentBytes.h"
#include "SshdOnBusFixture.h"
#include "app/ui/HostListWindow.h"
#include "app/ui/QuillmereApp.h"
#include "app/ui/QuillmereCommands.h"
#include "app/ui/ServerListView.h"
#include "files/FileBrowser.h"
#include "files/FileListModel.h"
#include "files/ui/FileTable.h"
#include "kit/AppSettings.h"
#include "kit/ui/IntroWindow.h"
#include "kit/updates/ui/Updates.h"
#include "model/HostStore.h"
#include "model/Session.h"
#include "panel/ui/FilePanel.h"
#include "platform/Defaults.h"
#include "platform/Shell.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSettings.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/PaneView.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/TerminalFindBar.h"
#include "terminal/ui/TerminalFrames.h"
#include "window/ui/TerminalWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <memory>

// The editing keys in every kind of widget of the real windows: the server list, and a
// terminal window showing its terminal and file panel against the fixture's sshd. None of
// them may crash, loop or delete a file.
class TestEditKeys : public QObject, SshdOnBusFixture, AppCommandsFixture {
    Q_OBJECT
    QString m_work;
    // Becomes null by itself when the window is destroyed, so a key that closes it makes the
    // checks fail and leaves no dangling pointer.
    QPointer<TerminalWindow> m_terminal;
    QString kept() const { return m_work + QStringLiteral("/kept.txt"); }

    static bool activate(QWidget *window)
    {
        window->raise();
        QApplication::setActiveWindow(window);
        return QTest::qWaitForWindowActive(window);
    }

    FilePanel *panel() const { return m_terminal ? m_terminal->besidePanel() : nullptr; }

    // Searches by name on each call, because a kept index could go stale when the listing reloads.
    // Without a panel or a matching row the index is invalid, which lets initTestCase() poll this
    // until the file is listed.
    QModelIndex keptRow() const
    {
        if (!panel())
            return {};
        const FileListModel *model = panel()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, FileListModel::NameColumn);
            if (index.data().toString() == QLatin1String("kept.txt"))
                return index;
        }
        return {};
    }

    PaneView *pane() const
    {
        const QList<PaneView *> panes =
            m_terminal ? m_terminal->findChildren<PaneView *>() : QList<PaneView *>();
        return panes.isEmpty() ? nullptr : panes.first();
    }

    // Each link is tested in turn, since this is also polled while the window has no session yet.
    bool terminalRunning() const
    {
        if (!m_terminal)
            return false;
        const Pane pane = m_terminal->panes().current();
        return pane.ref && pane.ref->session() && pane.ref->session()->isRunning();
    }

    // The widget of that kind, in its window in front, with the keyboard.
    QWidget *focusOn(const QString &place)
    {
        QWidget *widget = nullptr;
        if (place == QLatin1String("server search field") ||
            place == QLatin1String("server rows")) {
            HostListWindow &hosts = m_app->hosts();
            m_app->showHosts();
            if (!activate(&hosts))
                return nullptr;
            // Text left in the search field by an earlier row could filter the server list.
            hosts.searchField()->clear();
            widget = place == QLatin1String("server rows") ? static_cast<QWidget *>(hosts.list())
                                                           : hosts.searchField();
        } else {
            // The frame is what gets activated here, and null is returned if the terminal window
            // is gone.
            if (!m_terminal || !activate(TerminalFrames::frameOf(m_terminal)))
                return nullptr;
            if (place == QLatin1String("terminal")) {
                widget = pane()->terminalView();
            } else if (place == QLatin1String("terminal find field")) {
                // The find bar has to be open before its field can take the keyboard.
                pane()->performFind(FindTarget::Action::Show);
                widget = pane()->findBar()->field();
            } else if (place == QLatin1String("file list")) {
                QTreeView *list = panel()->list();
                list->clearSelection();
                // Making kept.txt the current row aims Delete and Cut at the very file whose
                // survival is checked afterwards.
                list->setCurrentIndex(keptRow());
                widget = list;
            } else if (place == QLatin1String("file panel button")) {
                widget = panel()->refreshButton();
                // Set here so that the button accepts the keyboard whatever policy the panel gave
                // it.
                widget->setFocusPolicy(Qt::StrongFocus);
            }
        }
        if (!widget)
            return nullptr;
        widget->setFocus(Qt::OtherFocusReason);
        // The widget is returned only once it really holds the focus. Null stands for every
        // failure, and the callers check for it.
        return QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; },
                               QuillmereTryMs)
                   ? widget
                   : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        startServer();
        m_work = m_sshd.workDir() + QStringLiteral("/edit");
        // One arg() call fills both places of %1. The && makes a failed mkdir show in the exit
        // code checked next.
        const QString script =
            QStringLiteral("mkdir -p %1 && printf kept > %1/kept.txt").arg(Shell::quoted(m_work));
        QCOMPARE(m_sshd.asTestUser(script).exitCode, 0);

        startApp();

        const Host server = m_sshd.server(QStringLiteral("Fixture"));
        m_app->store().setHosts({server});
        Session session;
        session.host = server;
        // The view "both" with this path opens the terminal and the file panel together, which the
        // places below rely on.
        session.view = QStringLiteral("both");
        session.path = m_work;
        m_terminal = m_app->openTerminal(session);
        QVERIFY(m_terminal);
        // The shell and the listing arrive independently of each other, so each is waited for
        // before the first row uses them.
        QTRY_VERIFY_WITH_TIMEOUT(terminalRunning(), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(keptRow().isValid(), QuillmereTryMs);
        QVERIFY(pane() && pane()->terminalView());
    }

    void cleanupTestCase() { endApp(); }

    void keysInEveryKindOfWidget_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QKeySequence>("keys");
        const QStringList places{QStringLiteral("server search field"),
                                 QStringLiteral("server rows"),
                                 QStringLiteral("terminal"),
                                 QStringLiteral("terminal find field"),
                                 QStringLiteral("file list"),
                                 QStringLiteral("file panel button")};
        const QList<QKeySequence> keys{
            QKeySequence(Qt::Key_Delete),       QKeySequence(Qt::Key_Backspace),
            QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_C),
            QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_V),
            QKeySequence(Qt::CTRL | Qt::Key_F)};
        // Six places with seven keys each make 42 rows.
        for (const QString &place : places) {
            for (const QKeySequence &key : keys)
                QTest::addRow("%s, %s", qPrintable(place), qPrintable(key.toString()))
                    << place << key;
        }
    }

    void keysInEveryKindOfWidget()
    {
        QFETCH(QString, place);
        QFETCH(QKeySequence, keys);
        // Gives Ctrl+V something to insert. The text holds no line break, so a paste into the
        // terminal would not run it as a command.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QWidget *widget = focusOn(place);
        QVERIFY(widget);
        QMenuBar *bar = m_commands->bar(widget->window());
        QVERIFY(bar);
        // Held by pointer because a QSignalSpy is a QObject and cannot be copied into the vector.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // The spies are made after focusOn(), so they count only what the key press below sets
        // off.
        for (QAction *item : bar->findChildren<QAction *>())
            spies.push_back(std::make_unique<QSignalSpy>(item, &QAction::triggered));

        const QKeyCombination combination = keys[0];
        QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
        // Lets whatever the key started, such as the question below, come up before it is searched
        // for.
        QCoreApplication::processEvents();
        // Delete on a server row asks first; the question is answered no.
        for (QMessageBox *question : widget->window()->findChildren<QMessageBox *>()) {
            if (question->isVisible())
                question->reject();
        }
        QCoreApplication::processEvents();

        // At most one item acted, once.
        int acted = 0;
        for (const auto &spy : spies) {
            // One item firing twice fails here; two different items firing once each give a sum of
            // 2 and fail after the loop.
            QVERIFY(spy->size() <= 1);
            acted += int(spy->size());
        }
        QVERIFY(acted <= 1);
        // Nothing was lost: the windows, the terminal, the file and its row.
        QVERIFY(m_terminal);
        // The pointer shows that the object still exists, and the list that it still counts as an
        // open window.
        QVERIFY(TerminalWindow::all().contains(m_terminal));
        QVERIFY(terminalRunning());
        QVERIFY(keptRow().isValid());
        // Looks at the disk itself, since the listing could still show a file that is already
        // gone.
        QVERIFY(QFile::exists(kept()));
    }

    // With the terminal focused, the standard editing keys reach its program and no menu
    // item; the keys the menu shows while the terminal has the keyboard reach no program.
    void keysInTheTerminal_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("toProgram");
        for (const QKeySequence &keys :
             {QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_C),
              QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_V),
              QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_F),
              QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_F3),
              QKeySequence(Qt::SHIFT | Qt::Key_F3)})
            QTest::newRow(qPrintable(keys.toString())) << keys << true;
        // Every key the Edit menu shows there (Settings aside: no editing key).
        QVERIFY(focusOn(QStringLiteral("terminal")));
        QWidget *frame = TerminalFrames::frameOf(m_terminal);
        QMenu *edit = nullptr;
        // The Edit menu is recognised by holding the Cut action, not by its title.
        for (QMenu *menu : m_commands->bar(frame)->findChildren<QMenu *>()) {
            if (menu->actions().contains(m_commands->action(frame, MenuCommand::Cut)))
                edit = menu;
        }
        QVERIFY(edit);
        for (QAction *item : edit->actions()) {
            // Read while the terminal has the focus, because the shortcuts shown may differ
            // elsewhere. Items without a shortcut have no key to press and are left out.
            if (!item->shortcut().isEmpty() &&
                item != m_commands->action(frame, MenuCommand::Settings))
                QTest::addRow("shown: %s", qPrintable(item->shortcut().toString()))
                    << item->shortcut() << false;
        }
    }

    void keysInTheTerminal()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(bool, toProgram);
        // With text on the clipboard, a paste key from the menu would send that text to the
        // program and look like a key that reached it.
        QGuiApplication::clipboard()->clear();
        // An earlier row may have left the find bar open.
        if (TerminalFindBar *bar = pane()->findBar())
            bar->dismiss();
        QWidget *terminal = focusOn(QStringLiteral("terminal"));
        QVERIFY(terminal);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QAction *item : m_commands->bar(terminal->window())->findChildren<QAction *>())
            spies.push_back(std::make_unique<QSignalSpy>(item, &QAction::triggered));
        // Must be in place before the key press, so that the first byte is recorded too.
        SentBytes sent(pane()->terminalView()->session());

        const QKeyCombination combination = keys[0];
        QTest::keyClick(terminal, combination.key(), combination.keyboardModifiers());
        // A plain key after it, to know when everything the first one sent has gone out.
        terminal->setFocus();
        // The first key may have moved the focus, and the marker key has to go to the terminal.
        QTRY_COMPARE(QApplication::focusWidget(), terminal);
        QTest::keyClick(terminal, Qt::Key_Z);
        QTRY_VERIFY(sent.bytes().endsWith('z'));
        // The closing z always counts for one byte. Ctrl+A sends one control byte, so the size is
        // 2 and the key reached the program; a key kept by the menu leaves the z alone, with size
        // 1.
        QCOMPARE(sent.bytes().size() > 1, toProgram);
        // No item took a key the program gets; the terminal's own Copy and Paste take theirs
        // themselves.
        int acted = 0;
        for (const auto &spy : spies)
            acted += int(spy->size());
        // For a menu key the count may be 0 or 1, so this sets an upper limit and does not prove
        // that an item acted.
        QVERIFY(acted <= (toProgram ? 0 : 1));
    }
};

QTEST_MAIN(TestEditKeys)
#include "tst_editkeys.moc"
