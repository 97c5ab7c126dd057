#include "AreaWindow.h"
#include "AwaitTask.h"
#include "LiveServerFixture.h"
#include "PaneNotation.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "remote/ServerSession.h"
#include "terminal/TerminalSettings.h"
#include "terminal/ui/ClosedBar.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The connection a pane's shell runs over, as the server sees it: client and server address
// and port. Sessions over one master share it; a login of its own has another client port.
QString connectionOf(PaneView *pane)
{
    pane->terminalView()->send(QStringLiteral("echo \"SHARED=$SSH_CONNECTION=\"\r"));
    static const QRegularExpression line(QStringLiteral("SHARED=([0-9][^=]*)="));
    QString found;
    const bool shown = QTest::qWaitFor(
        [&] {
            found = line.match(screen(pane)).captured(1);
            return !found.isEmpty();
        },
        QuillmereTryMs);
    return shown ? found : QString();
}

QCoro::Task<> connectInBackground(ServerSession *session, bool *connected,
                                  std::optional<QString> *failure)
{
    try {
        co_await session->connect();
        *connected = true;
    } catch (const Failure &error) {
        *failure = error.message();
    }
}

// What ssh says when it lost the race to become the master of a socket.
const QLatin1StringView LostRace("ControlSocket");

} // namespace

// Connections of one window to one server share one ssh master, however many start at once:
// the panes of a window opened again, panes whose master waits for a password, and the file
// side next to them. Real ssh against the fixture's sshd, in panes on the offscreen platform.
class TestSharedMaster : public QObject, LiveServerFixture {
    Q_OBJECT
    QTemporaryDir m_wrappers;

    Host fixtureHost() const { return m_sshd.server(QStringLiteral("fixture")); }

    // A window opened again with the saved tree (written as PaneNotation does), every pane
    // on host.
    std::unique_ptr<AreaWindow> restored(const Host &host, const QString &tree)
    {
        PaneNotation notation;
        Session session;
        session.host = host;
        session.layout = notation.tree(tree).saved([&](const Host &) { return host; });
        return std::make_unique<AreaWindow>(session, *m_store, m_settings->defaults());
    }

    // The panes' ssh logs in with the password only (no key).
    void usePasswordOnly()
    {
        const QString ssh = m_wrappers.filePath(QStringLiteral("ssh"));
        QFile wrapper(ssh);
        QVERIFY(wrapper.open(QIODevice::WriteOnly));
        wrapper.write(QStringLiteral("#!/bin/sh\nexec /usr/bin/ssh -F '%1' -o "
                                     "PubkeyAuthentication=no \"$@\"\n")
                          .arg(m_sshd.clientConfig())
                          .toUtf8());
        wrapper.close();
        wrapper.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        OpenSSH::setPrograms(ssh, m_sshd.sftpWrapper());
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }

    void init()
    {
        // A test before may have left the programs that log in with the password only.
        m_sshd.usePrograms();
        freshSettings();
    }

    void cleanup() { dropSettings(); }

    // All panes of a window opened again start at once: the first makes the master, the
    // others share it, and none says it lost the race for the socket.
    void restoredPanesShareOneMaster_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::newRow("side by side") << "row(A,B)";
        QTest::newRow("three in two splits") << "row(A,col(B,C))";
    }

    void restoredPanesShareOneMaster()
    {
        QFETCH(QString, tree);
        const Host host = fixtureHost();
        auto window = restored(host, tree);
        window->area.show();
        QTRY_VERIFY_WITH_TIMEOUT(allAtPrompt(*window), QuillmereTryMs);
        QVERIFY(isSocket(*host.controlPath(window->files.id())));
        const QString first = connectionOf(window->view(QStringLiteral("A")));
        QVERIFY(!first.isEmpty());
        for (const Pane &pane : window->panes.panes()) {
            PaneView *view = window->area.paneView(pane.id);
            QVERIFY2(!screen(view).contains(LostRace), qPrintable(screen(view)));
            QCOMPARE(connectionOf(view), first);
        }
    }

    // The first pane's login waits for a password: the other waits for it, says so, and
    // shares the master once the password is typed, without asking for one itself.
    void aMasterWaitingForAPasswordIsShared()
    {
        usePasswordOnly();
        auto window = restored(fixtureHost(), QStringLiteral("row(A,B)"));
        window->area.show();
        PaneView *a = window->view(QStringLiteral("A"));
        PaneView *b = window->view(QStringLiteral("B"));
        QTRY_VERIFY_WITH_TIMEOUT(screen(a).contains(QLatin1String("password:")), QuillmereTryMs);
        // (The narrow pane wraps the line.)
        QTRY_VERIFY2_WITH_TIMEOUT(
            screen(b).remove(u'\n').contains(
                QStringLiteral("[Waiting for this window's connection to fixture, to share it…]")),
            qPrintable(screen(b)), QuillmereTryMs);
        QVERIFY(!screen(b).contains(QLatin1String("password")));

        a->terminalView()->send(SshdFixture::testPassword() + QLatin1Char('\r'));
        QTRY_VERIFY_WITH_TIMEOUT(allAtPrompt(*window), QuillmereTryMs);
        QVERIFY(!screen(b).contains(QLatin1String("password")));
        QVERIFY2(!screen(b).contains(LostRace), qPrintable(screen(b)));
        QCOMPARE(connectionOf(b), connectionOf(a));
    }

    // A first pane whose login ends without a master hands the turn on: the next pane logs
    // in itself, with its own question.
    void aMasterThatFailsHandsTheTurnOn()
    {
        usePasswordOnly();
        auto window = restored(fixtureHost(), QStringLiteral("row(A,B)"));
        window->area.show();
        PaneView *a = window->view(QStringLiteral("A"));
        PaneView *b = window->view(QStringLiteral("B"));
        QTRY_VERIFY_WITH_TIMEOUT(screen(a).contains(QLatin1String("password:")), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen(b).contains(QLatin1String("[Waiting")), QuillmereTryMs);
        QVERIFY(!screen(b).contains(QLatin1String("password")));

        a->terminalView()->send(QStringLiteral("\x03")); // Ctrl-C at the question
        QTRY_VERIFY_WITH_TIMEOUT(a->closedBar()->isVisible(), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen(b).contains(QLatin1String("password:")), QuillmereTryMs);
        b->terminalView()->send(SshdFixture::testPassword() + QLatin1Char('\r'));
        QTRY_VERIFY_WITH_TIMEOUT(screen(b).contains(QLatin1String("$")), QuillmereTryMs);
        QVERIFY(!connectionOf(b).isEmpty());
        QVERIFY(isSocket(*fixtureHost().controlPath(window->files.id())));
    }

    // The file side connects while the panes start: all of them meet on one master.
    void fileSideAndPanesShareOneMaster()
    {
        const Host host = fixtureHost();
        auto window = restored(host, QStringLiteral("row(A,B)"));
        // The file side's session, on the socket the window enters for the server, as the
        // window's files make it for the server's browser.
        ServerSession session(host, window->files.enter(host).value_or(QString()),
                              m_settings->defaults());
        bool connected = false;
        std::optional<QString> failure;
        connectInBackground(&session, &connected, &failure);
        window->area.show();
        QTRY_VERIFY_WITH_TIMEOUT(connected || failure, QuillmereTryMs);
        QVERIFY2(connected, qPrintable(failure.value_or(QString())));
        QTRY_VERIFY_WITH_TIMEOUT(allAtPrompt(*window), QuillmereTryMs);
        const QString files = awaitTask(session.shell(QStringLiteral("echo \"$SSH_CONNECTION\"")));
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
            PaneView *view = window->view(name);
            QVERIFY2(!screen(view).contains(LostRace), qPrintable(screen(view)));
            QCOMPARE(connectionOf(view), files);
        }
    }
};

QTEST_MAIN(TestSharedMaster)
#include "tst_sharedmaster.moc"
