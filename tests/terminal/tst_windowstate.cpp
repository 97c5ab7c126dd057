/*
 * Tests how view modes turn into stored text and back, how session and settings decide the mode a
 * window opens in, and how WindowState reports changes and derives its titles. A state reads from
 * a WindowPanes, which needs a HostStore on temporary settings, so the tests build settings,
 * store, panes and state in that order; as locals they are destroyed in reverse, each before what
 * it depends on.
 */
#include "TempSettings.h"
#include "model/HostStore.h"
#include "model/Session.h"
#include "platform/Defaults.h"
#include "terminal/TerminalSettings.h"
#include "terminal/WindowPanes.h"
#include "terminal/WindowState.h"

#include <QSignalSpy>
#include <QTest>

// Lets the test data columns hold a ViewMode, as they store their values by meta type.
Q_DECLARE_METATYPE(ViewMode)

// A terminal window's state without any widget: the view mode as stored, the mode a window
// opens in, and a signal for each change.
class TestWindowState : public QObject {
    Q_OBJECT

    static Host server(const QString &name)
    {
        Host host;
        host.name = name;
        // Also what title() falls back to in titles() once the name is cleared.
        host.address = QStringLiteral("127.0.0.1");
        return host;
    }

private Q_SLOTS:
    void storedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<ViewMode>>("mode");
        QTest::newRow("terminal") << "terminal" << std::optional(ViewMode::Terminal);
        QTest::newRow("both") << "both" << std::optional(ViewMode::TerminalAndFiles);
        QTest::newRow("files") << "files" << std::optional(ViewMode::Files);
        QTest::newRow("unknown") << "sideways" << std::optional<ViewMode>();
        // The match is case-sensitive: "Files" is as unknown as "sideways".
        QTest::newRow("another case") << "Files" << std::optional<ViewMode>();
        QTest::newRow("empty") << "" << std::optional<ViewMode>();
    }
    void storedText()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<ViewMode>, mode);
        QCOMPARE(viewModeFrom(text), mode);
        // Only a known text can make the way back; for the others there is no mode to convert.
        if (mode)
            QCOMPARE(viewModeText(*mode), text);
    }

    void opening_data()
    {
        QTest::addColumn<QString>("sessionView"); // "-": none
        QTest::addColumn<QString>("openWith");    // "-": not set
        QTest::addColumn<ViewMode>("view");
        QTest::newRow("the session's own") << "both"
                                           << "files" << ViewMode::TerminalAndFiles;
        QTest::newRow("the setting") << "-"
                                     << "files" << ViewMode::Files;
        QTest::newRow("nothing set") << "-"
                                     << "-" << ViewMode::Terminal;
        QTest::newRow("unknown setting") << "-"
                                         << "sideways" << ViewMode::Terminal;
        // An unknown mode in the session counts as Terminal and does not pass the choice on to the
        // setting, which would have given Files.
        QTest::newRow("unknown saved mode") << "sideways"
                                            << "files" << ViewMode::Terminal;
    }
    void opening()
    {
        QFETCH(QString, sessionView);
        QFETCH(QString, openWith);
        QFETCH(ViewMode, view);
        TempSettings settings;
        // For "-" the setting is not written at all, so "nothing set" is a different case from a
        // setting with an unknown text.
        if (openWith != QLatin1String("-"))
            settings->set(Settings::FilesOpenWith.key, openWith);
        Session session;
        session.host = server(QStringLiteral("web"));
        if (sessionView != QLatin1String("-"))
            session.view = sessionView;
        QCOMPARE(WindowState::opening(session, settings.defaults()), view);
    }

    // Each change is told once; setting what is there already tells nothing.
    void changesAreSignalled()
    {
        TempSettings settings;
        HostStore store(settings.defaults());
        Session session;
        session.host = server(QStringLiteral("web"));
        // Nothing here uses a terminal, so each pane can do with an empty ref.
        WindowPanes panes(session, store, [](bool) { return std::shared_ptr<TerminalRef>(); });
        WindowState state(panes, ViewMode::Terminal);
        QSignalSpy view(&state, &WindowState::viewChanged);
        QSignalSpy beside(&state, &WindowState::besideServerChanged);
        QSignalSpy users(&state, &WindowState::promptUsersChanged);
        QSignalSpy editing(&state, &WindowState::editingHostChanged);

        // The state already starts in Terminal, so of these three calls only the second is a
        // change: one signal.
        state.setView(ViewMode::Terminal);
        state.setView(ViewMode::Files);
        state.setView(ViewMode::Files);
        QCOMPARE(state.view(), ViewMode::Files);
        QCOMPARE(view.size(), 1);

        const Host other = server(QStringLiteral("db"));
        state.setBesideServer(other);
        state.setBesideServer(other);
        // Clearing the server is a change as well: set, repeated, cleared makes two signals.
        state.setBesideServer(std::nullopt);
        QCOMPARE(beside.size(), 2);

        const QUuid pane = panes.current().id;
        // An empty user differs from having no entry for the pane, so this first call is
        // signalled. The repeat is not, and "me" makes the second signal.
        state.setPromptUser(pane, QString());
        state.setPromptUser(pane, QString());
        state.setPromptUser(pane, QStringLiteral("me"));
        QCOMPARE(state.promptUsers().value(pane), QStringLiteral("me"));
        QCOMPARE(users.size(), 2);

        state.setEditingHost(session.host);
        state.setEditingHost(session.host);
        QCOMPARE(state.editingHost(), std::optional<Host>(session.host));
        QCOMPARE(editing.size(), 1);
    }

    // The title and the terminal's title come from the focused pane's server as the store
    // has it; there is no terminal title in "files".
    void titles()
    {
        TempSettings settings;
        HostStore store(settings.defaults());
        Session session;
        session.host = server(QStringLiteral("web"));
        store.setHosts({session.host});
        WindowPanes panes(session, store, [](bool) { return std::shared_ptr<TerminalRef>(); });
        WindowState state(panes, ViewMode::TerminalAndFiles);
        panes.setTitle(panes.current().id, QStringLiteral("vim notes"));
        QCOMPARE(state.title(), QStringLiteral("web"));
        QCOMPARE(state.subtitle(), QStringLiteral("vim notes"));
        Host renamed = session.host;
        renamed.name.clear();
        // The panes are not told of the new name. The title follows because it asks the store, and
        // with no name left it shows the address.
        store.save(renamed);
        QCOMPARE(state.title(), QStringLiteral("127.0.0.1"));
        // Changing the mode is enough to empty the subtitle; the title set on the pane is not
        // touched here.
        state.setView(ViewMode::Files);
        QCOMPARE(state.subtitle(), QString());
    }
};

QTEST_GUILESS_MAIN(TestWindowState)
#include "tst_windowstate.moc"
