/*
 * Checks how a `Host` turns its fields into ssh arguments, socket paths, colours and hints. Most
 * tests compare exact argument lists from `sshOptions`, `sshArgs` and `controlPath`. Others pass
 * the same lists to the real ssh, either against a server started by `SshdFixture` or with `-G`,
 * to show that ssh reads them as meant. All tests share one temporary home folder, so a test that
 * creates a socket file there has to remove it again.
 */
#include "ProcessRun.h"
#include "SshdFixture.h"
#include "model/Host.h"
#include "platform/OpenSSH.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalServer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Sets only the login, address and port. All other fields keep the defaults of `Host`, so each
// test adds just what it is about.
Host server(const QString &user, const QString &address, int port = 22)
{
    Host host;
    host.user = user;
    host.address = address;
    host.port = port;
    return host;
}
} // namespace

// `m_home` lives as long as the test object, so the folder that HOME points to exists for every
// test and is deleted at the end.
class TestHost : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    QByteArray m_savedHome;

private Q_SLOTS:
    void initTestCase()
    {
        // Agent sockets are looked for under the home folder: give the test its own.
        m_savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    // Puts the variable back before `m_home` is deleted, so that HOME does not go on naming a
    // removed folder.
    void cleanupTestCase() { qputenv("HOME", m_savedHome); }

    // Fixes the order of the whole list: keep-alive, port, agent, sharing, then `-t`, `--`, the
    // destination and the command. The options have to come before `--`, and the command is one
    // argument holding two lines.
    void workedExample()
    {
        Host host = server(QStringLiteral("deploy"), QStringLiteral("db1"), 2222);
        host.agent = QStringLiteral("keychain");
        host.startupCommand = QStringLiteral("cd /srv");
        const QStringList expected{"-o",         "ServerAliveInterval=30",
                                   "-o",         "ServerAliveCountMax=3",
                                   "-p",         "2222",
                                   "-o",         "AddKeysToAgent=yes",
                                   "-o",         "ControlMaster=auto",
                                   "-o",         "ControlPath=/run/P",
                                   "-o",         "ControlPersist=60",
                                   "-t",         "--",
                                   "deploy@db1", "cd /srv\nexec $SHELL -l"};
        QCOMPARE(host.sshArgs(30, QStringLiteral("/run/P")), expected);
    }

    // Exact keys only; the table's order is the pickers' order.
    void accentColor_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("expected"); // empty: no colour
        QTest::newRow("green, light")
            << QStringLiteral("green") << false << QStringLiteral("#33d17a");
        QTest::newRow("green, dark")
            << QStringLiteral("green") << true << QStringLiteral("#57e389");
        QTest::newRow("purple, light")
            << QStringLiteral("purple") << false << QStringLiteral("#9141ac");
        // Neither case nor surrounding spaces are forgiven. A key that differs in either is
        // treated like an unknown one and gives no colour.
        QTest::newRow("capitalised") << QStringLiteral("Green") << false << QString();
        QTest::newRow("padded") << QStringLiteral(" red") << false << QString();
        QTest::newRow("unknown") << QStringLiteral("teal") << true << QString();
        QTest::newRow("empty") << QString() << false << QString();
    }
    void accentColor()
    {
        QFETCH(QString, color);
        QFETCH(bool, dark);
        QFETCH(QString, expected);
        Host host;
        host.color = color;
        const std::optional<QColor> accent = host.accentColor(dark);
        // An empty expected name means no colour, so this compares presence first. The name is
        // only looked at when there is a colour.
        QCOMPARE(accent.has_value(), !expected.isEmpty());
        if (accent)
            QCOMPARE(accent->name(), expected);
        QStringList keys;
        for (const Host::Color &entry : Host::colors())
            keys << entry.key;
        QCOMPARE(keys, (QStringList{"red", "orange", "yellow", "green", "blue", "purple"}));
    }

    void titleBarTint_data()
    {
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("expected");
        const QColor tint(100, 0, 50);
        // Red is 0.7 x 200 + 0.3 x 100 = 170, green 140 + 0 = 140 and blue 140 + 15 = 155.
        const QColor background(200, 200, 200);
        // 70% of the background and 30% of the tint, channel by channel.
        QTest::newRow("mixed") << tint << background << QColor(170, 140, 155);
        QTest::newRow("other colour models converted")
            << tint.toHsv() << background.toCmyk() << QColor(170, 140, 155);
        // The tint's alpha of 10 has no influence: the colours mix in the full 70 to 30 ratio and
        // the result takes the background's 128.
        QTest::newRow("the background's alpha")
            << QColor(100, 0, 50, 10) << QColor(200, 200, 200, 128) << QColor(170, 140, 155, 128);
        QTest::newRow("no background: the tint") << tint << QColor() << tint;
        QTest::newRow("no tint") << QColor() << background << QColor();
    }
    void titleBarTint()
    {
        QFETCH(QColor, tint);
        QFETCH(QColor, background);
        QFETCH(QColor, expected);
        const QColor mixed = Host::titleBarTint(tint, background);
        // Validity is compared separately because an invalid QColor has the same name as opaque
        // black. Names are compared instead of the colours since QColor's equality also looks at
        // the colour model, which differs in the converted row.
        QCOMPARE(mixed.isValid(), expected.isValid());
        QCOMPARE(mixed.name(QColor::HexArgb), expected.name(QColor::HexArgb));
    }

    // Each server colour gives a band lighter than itself on a light window and darker on a
    // dark one.
    void titleBarTintFollowsTheAppearance()
    {
        const QColor lightWindow(0xef, 0xef, 0xef);
        const QColor darkWindow(0x35, 0x35, 0x35);
        // Runs over the whole table, so a colour added later is checked too. A colour nearly as
        // light as the light window, or as dark as the dark one, would fail here.
        for (const Host::Color &entry : Host::colors()) {
            const QColor light = Host::titleBarTint(entry.light, lightWindow);
            const QColor dark = Host::titleBarTint(entry.dark, darkWindow);
            QVERIFY2(light.lightness() > entry.light.lightness(), qPrintable(entry.key));
            QVERIFY2(dark.lightness() < entry.dark.lightness(), qPrintable(entry.key));
            QVERIFY2(light.lightness() > dark.lightness(), qPrintable(entry.key));
        }
    }

    void sshOptions_data()
    {
        QTest::addColumn<Host>("host");
        QTest::addColumn<int>("keepAlive");
        QTest::addColumn<QStringList>("expected");
        const QString home = m_home.path();
        Host plain = server({}, QStringLiteral("db1"));
        // Values that match ssh's own default are left out: port 22 and no keep-alive give an
        // empty list.
        QTest::newRow("port 22, no keep-alive") << plain << 0 << QStringList{};
        QTest::newRow("keep-alive")
            << plain << 15
            << QStringList{"-o", "ServerAliveInterval=15", "-o", "ServerAliveCountMax=3"};
        // Anything below 1 turns keep-alive off. Both of its options disappear together, so the
        // count is not passed without an interval.
        QTest::newRow("negative keep-alive") << plain << -5 << QStringList{};
        Host ported = server({}, QStringLiteral("db1"), 2222);
        QTest::newRow("port after keep-alive")
            << ported << 30
            << QStringList{"-o",  "ServerAliveInterval=30", "-o", "ServerAliveCountMax=3", "-p",
                           "2222"};
        Host keychain = plain;
        keychain.agent = QStringLiteral("keychain");
        QTest::newRow("keychain") << keychain << 0 << QStringList{"-o", "AddKeysToAgent=yes"};
        Host customEmpty = plain;
        customEmpty.agent = QStringLiteral("custom");
        QTest::newRow("custom without path") << customEmpty << 0 << QStringList{};
        // The tilde is replaced by the home folder here, as no shell does it. The path is put in
        // double quotes because ssh parses the text after `-o` like a configuration line and would
        // split it at the space.
        Host custom = customEmpty;
        custom.agentPath = QStringLiteral("~/my agent/sock");
        QTest::newRow("custom with tilde and space")
            << custom << 0
            << QStringList{"-o", QStringLiteral("IdentityAgent=\"%1/my agent/sock\"").arg(home)};
        Host unknown = plain;
        unknown.agent = QStringLiteral("nonesuch");
        QTest::newRow("unknown agent") << unknown << 0 << QStringList{};
        Host secretive = plain;
        secretive.agent = QStringLiteral("secretive");
        QTest::newRow("agent without sockets") << secretive << 0 << QStringList{};
        // The path after `-i` is an argument of its own, not a configuration line, so it takes no
        // quoting, only the replaced tilde.
        Host key = plain;
        key.keyPath = QStringLiteral("~/.ssh/id_work");
        QTest::newRow("key file") << key << 0
                                  << QStringList{"-i", home + QStringLiteral("/.ssh/id_work")};
    }
    void sshOptions()
    {
        QFETCH(Host, host);
        QFETCH(int, keepAlive);
        QFETCH(QStringList, expected);
        QCOMPARE(host.sshOptions(keepAlive), expected);
    }

    void bitwardenSocketPrefersOneThatExists()
    {
        Host host = server({}, QStringLiteral("db1"));
        host.agent = QStringLiteral("bitwarden");
        const QString first = m_home.filePath(QStringLiteral(".bitwarden-ssh-agent.sock"));
        // With no socket at all, the first place in the list is still returned, so there is an
        // answer even before the agent runs.
        QCOMPARE(host.agentSocket(), std::optional<QString>(first));
        const QString snap =
            m_home.filePath(QStringLiteral("snap/bitwarden/current/.bitwarden-ssh-agent.sock"));
        QVERIFY(QDir().mkpath(QFileInfo(snap).path()));
        // An ordinary file is enough for this: the choice depends on something existing at the
        // path, not on anything listening there.
        QFile socket(snap);
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();
        QCOMPARE(host.agentSocket(), std::optional<QString>(snap));
        QCOMPARE(host.sshOptions(0), (QStringList{"-o", QStringLiteral("IdentityAgent=") + snap}));
        // The home folder is shared with the later tests, and the Bitwarden hint rows expect
        // nothing at these places.
        QFile::remove(snap);
    }

    void startupCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QString() << QStringList{"--", "db1"};
        // A command of only white space counts as none. Passing it on would add `-t` and a remote
        // command where a plain login is wanted.
        QTest::newRow("blank") << QStringLiteral("  \n \t\n") << QStringList{"--", "db1"};
        QTest::newRow("trimmed") << QStringLiteral(" \n ls \n")
                                 << QStringList{"-t", "--", "db1", "ls\nexec $SHELL -l"};
    }
    void startupCommand()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, expected);
        Host host = server({}, QStringLiteral("db1"));
        // Blanks and line breaks are trimmed from both ends, and the login shell goes on a line of
        // its own after the command.
        host.startupCommand = command;
        QCOMPARE(host.sshArgs(0, std::nullopt), expected); // no control path: no sharing
    }

    // Whatever a one-line command ends in, the login shell follows it on the real server.
    void startupCommandThenTheLoginShell_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("plain") << QStringLiteral("cd /tmp");
        // Joining with `;` would give `;;` here and `&;` in the next row, both syntax errors, and
        // in the comment row the shell would vanish into the comment. A line break works after all
        // of them.
        QTest::newRow("ends in ;") << QStringLiteral("cd /tmp;");
        QTest::newRow("in the background") << QStringLiteral("sleep 0 &");
        QTest::newRow("with a comment") << QStringLiteral("cd /tmp # projects");
    }
    void startupCommandThenTheLoginShell()
    {
        QFETCH(QString, command);
        SshdFixture sshd;
        QVERIFY2(sshd.start(), qPrintable(sshd.error()));
        Host host = server(SshdFixture::testUser(), sshd.host(), sshd.port());
        host.startupCommand = command;
        // The text goes to standard input, so something has to read it on the server after the
        // command is done. The echoed word appears only if the login shell really started.
        const ProcessRun run = ProcessRun::run(sshd.sshWrapper(), host.sshArgs(0, std::nullopt),
                                               "echo login-shell-ran; exit\n");
        QVERIFY2(run.out.contains("login-shell-ran"), run.err.constData());
        QCOMPARE(run.exitCode, 0);
    }

    // A connection that only joins never becomes the master: with none at the socket it logs
    // in alone and leaves the socket to the one making it; with one there it shares it.
    void joinOnlyNeverBecomesTheMaster()
    {
        SshdFixture sshd;
        QVERIFY2(sshd.start(), qPrintable(sshd.error()));
        const Host host = server(SshdFixture::testUser(), sshd.host(), sshd.port());
        QTemporaryDir dir(QStringLiteral("/tmp/qm-join-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("sock"));
        QStringList joining = host.sshArgs(0, path, Host::Sharing::JoinOnly);
        // The sharing options come directly after those of `sshOptions`, so skipping that many
        // entries lands on them.
        QCOMPARE(joining.mid(host.sshOptions(0).size(), 4),
                 (QStringList{QStringLiteral("-o"), QStringLiteral("ControlMaster=no"),
                              QStringLiteral("-o"), QStringLiteral("ControlPath=") + path}));
        // ControlPersist concerns a master that stays behind, which a joining connection must not
        // become.
        QVERIFY(!joining.join(u' ').contains(QLatin1String("ControlPersist")));
        // `SSH_CONNECTION` holds the client's port as the server sees it. Two sessions over one
        // connection print the same line, while a separate login gets a port of its own.
        joining << QStringLiteral("echo \"$SSH_CONNECTION\"");

        const ProcessRun alone = ProcessRun::run(sshd.sshWrapper(), joining);
        QCOMPARE(alone.exitCode, 0);
        // No file at the socket path shows that the lone connection did not make itself the
        // master. The next check wants it to stay quiet about the absent one as well.
        QVERIFY(!QFile::exists(path));
        QVERIFY2(!alone.err.contains("ControlSocket"), alone.err.constData());

        QProcess master;
        // Uses the default sharing, which may create the master. `-N` runs no remote command, so
        // it only holds the connection open.
        master.start(sshd.sshWrapper(), QStringList{QStringLiteral("-N")} + host.sshArgs(0, path));
        // Also stops waiting when ssh has ended, so a failed login is reported at once with its
        // error output instead of after the full timeout.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path) || master.state() == QProcess::NotRunning,
                                 QuillmereTryMs);
        QVERIFY2(QFile::exists(path), master.readAllStandardError().constData());
        const ProcessRun first = ProcessRun::run(sshd.sshWrapper(), joining);
        const ProcessRun second = ProcessRun::run(sshd.sshWrapper(), joining);
        QCOMPARE(first.exitCode, 0);
        QVERIFY(!first.out.trimmed().isEmpty());
        QCOMPARE(second.out, first.out); // one connection: the master's
        QVERIFY(first.out != alone.out);
        // Asks the master to end through its socket. The request needs the same control path and
        // destination as the connection it is meant for.
        const QStringList exit = QStringList{QStringLiteral("-O"), QStringLiteral("exit")} +
                                 Host::shared(path) + QStringList{host.destination()};
        QCOMPARE(ProcessRun::run(sshd.sshWrapper(), exit).exitCode, 0);
        QTRY_COMPARE(master.state(), QProcess::NotRunning);
    }

    // The file name is `qm-`, the first 8 digits of the window's id in upper case, a hyphen and 12
    // more digits: 3 + 8 + 1 + 12 = 24 characters. The folder does not have to exist for the path
    // to be formed.
    void controlPath()
    {
        const QUuid window =
            QUuid::fromString(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
        const Host host = server(QStringLiteral("deploy"), QStringLiteral("db1"), 2222);
        const auto path = host.controlPath(window, {QStringLiteral("/run/user/1000")});
        QCOMPARE(path,
                 std::optional<QString>(QStringLiteral("/run/user/1000/qm-3F2504E0-b51df2eda0ae")));
        QCOMPARE(QFileInfo(*path).fileName().size(), 24);
        // Same window, other host: the first part of the name stays and the last 12 digits change,
        // so one window's connections to different servers do not meet at one socket.
        QCOMPARE(server({}, QStringLiteral("db1")).controlPath(window, {QStringLiteral("/r")}),
                 std::optional<QString>(QStringLiteral("/r/qm-3F2504E0-1a2852c76b7a")));
        // The private runtime folder by default.
        const auto byDefault = host.controlPath(window);
        QVERIFY(byDefault);
        QVERIFY(byDefault->contains(QStringLiteral("/qm-3F2504E0-")));
        QVERIFY(host.controlPath(QUuid::createUuid(), {QStringLiteral("/r")}) != path);
    }

    // ssh binds "<ControlPath>.<16 characters>" first, in a socket address of 108 bytes: a
    // path that does not fit, or that ssh would read as another path, goes to the next
    // folder (by default the short private folder under /tmp), and when none is left there
    // is no path at all, never an empty one that would become "ControlPath=".
    void controlPathFitsSsh_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<int>("chosen"); // index into folders, -1 for no path
        // The socket's name adds 25 bytes to its folder.
        const QString fits = QLatin1Char('/') + QString(64, QLatin1Char('f'));
        const QString tooLong = fits + QLatin1Char('g');
        // 34 characters but 67 bytes in UTF-8.
        const QString multibyte = QLatin1Char('/') + QString(33, QChar(0xe9));
        QTest::newRow("90 bytes") << QStringList{fits, QStringLiteral("/s")} << 0;
        QTest::newRow("91 bytes") << QStringList{tooLong, QStringLiteral("/s")} << 1;
        QTest::newRow("bytes, not characters") << QStringList{multibyte, QStringLiteral("/s")} << 1;
        // A double quote cannot be written inside the quoted value, so the folder is passed over
        // whatever its length.
        QTest::newRow("a double quote")
            << QStringList{QStringLiteral("/a\"b"), QStringLiteral("/s")} << 1;
        // ssh replaces `${HOME}` in a ControlPath, so the socket would end up in a different
        // folder from the one named here.
        QTest::newRow("a variable")
            << QStringList{QStringLiteral("/${HOME}"), QStringLiteral("/s")} << 1;
        QTest::newRow("none fits") << QStringList{tooLong, QStringLiteral("/a\"b")} << -1;
    }
    void controlPathFitsSsh()
    {
        QFETCH(QStringList, folders);
        QFETCH(int, chosen);
        const Host host = server(QStringLiteral("deploy"), QStringLiteral("db1"));
        const QUuid window = QUuid::createUuid();
        // Announces the warning beforehand. QTest also fails the test if the message never comes,
        // so this checks that the refusal is logged.
        if (chosen < 0)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^No shared connection: ")));
        QString whyNot;
        const auto path = host.controlPath(window, folders, &whyNot);
        if (chosen < 0) {
            QCOMPARE(path, std::nullopt);
            // The explanation has to name both kinds of obstacle, as the row has one folder that
            // is too long and one with a quote.
            QVERIFY2(whyNot.contains(QStringLiteral("at most 90")), qPrintable(whyNot));
            QVERIFY2(whyNot.contains(QStringLiteral("double quote")), qPrintable(whyNot));
            // Passing the empty optional on must leave out every sharing option, not just the
            // path.
            QVERIFY(
                !host.sshArgs(0, path).join(QLatin1Char(' ')).contains(QStringLiteral("Control")));
            return;
        }
        QVERIFY(path);
        QCOMPARE(QFileInfo(*path).path(), folders.at(chosen));
        // Stays empty even in the rows where the first folder was refused: the reason is only
        // given when no folder is left.
        QVERIFY(whyNot.isEmpty());
    }

    // The limit is ssh's own: a master listens at a control path of exactly 90 bytes, and
    // one byte more fails (after the login, with exit 255).
    void controlPathLimitIsSshs()
    {
        SshdFixture sshd;
        QVERIFY2(sshd.start(), qPrintable(sshd.error()));
        Host host = server(SshdFixture::testUser(), sshd.host(), sshd.port());
        const QUuid window = QUuid::createUuid();
        QTemporaryDir base(QStringLiteral("/tmp/qm-limit-XXXXXX"));
        // Pads the folder to 65 bytes whatever the length of the temporary name. A base of 20
        // gives 20 + 1 + 44, and the socket's 25 make exactly 90.
        const QString fits =
            base.path() + QLatin1Char('/') + QString(64 - base.path().size(), QLatin1Char('f'));
        QVERIFY(QDir().mkdir(fits));
        const auto path = host.controlPath(window, {fits});
        QVERIFY(path);
        QCOMPARE(QFile::encodeName(*path).size(), OpenSSH::maxControlPathBytes);

        // Appends to the finished path, which goes around the check in `controlPath`. `sshArgs`
        // hands the 91 bytes on, and it is ssh that refuses them.
        const QString over = *path + QLatin1Char('x');
        const ProcessRun failed = ProcessRun::run(
            sshd.sshWrapper(), QStringList{QStringLiteral("-N")} + host.sshArgs(0, over));
        QCOMPARE(failed.exitCode, 255);
        QVERIFY2(failed.err.contains("too long"), failed.err.constData());

        QProcess client;
        client.start(sshd.sshWrapper(), QStringList{QStringLiteral("-N")} + host.sshArgs(0, path));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(*path) || client.state() == QProcess::NotRunning,
                                 QuillmereTryMs);
        QVERIFY2(QFile::exists(*path), client.readAllStandardError().constData());
        const QStringList exit = QStringList{QStringLiteral("-O"), QStringLiteral("exit")} +
                                 Host::shared(*path) + QStringList{host.destination()};
        QCOMPARE(ProcessRun::run(sshd.sshWrapper(), exit).exitCode, 0);
        // The master has gone into the background (ControlPersist): it ends, and takes its
        // socket with it.
        QTRY_VERIFY(!QFile::exists(*path));
        QTRY_COMPARE(client.state(), QProcess::NotRunning);
    }

    // The produced arguments, read back by the real ssh: ControlPath and IdentityAgent name
    // exactly the intended file, or are left out when no writing could.
    void optionsReadBackBySsh_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("written");
        QTest::newRow("plain") << QStringLiteral("/run/user/0") << true;
        QTest::newRow("space") << QStringLiteral("/tmp/my folder") << true;
        QTest::newRow("tab") << QStringLiteral("/tmp/my\tfolder") << true;
        // Unescaped, ssh would replace `%h` with the host name and read `/tmp/100db1`.
        QTest::newRow("percent token") << QStringLiteral("/tmp/100%h") << true;
        QTest::newRow("double percent") << QStringLiteral("/tmp/a%%b") << true;
        QTest::newRow("single quote") << QStringLiteral("/tmp/it's") << true;
        QTest::newRow("backslash") << QStringLiteral("/tmp/a\\b") << true;
        QTest::newRow("backslash and quote") << QStringLiteral("/tmp/a\\'b c") << true;
        // Would begin a comment in a configuration line if the value were not protected.
        QTest::newRow("hash") << QStringLiteral("/tmp/#x") << true;
        // Without braces ssh takes the dollar literally, so this path can be passed, unlike the
        // one in the next row.
        QTest::newRow("dollar") << QStringLiteral("/tmp/$HOME") << true;
        QTest::newRow("variable") << QStringLiteral("/tmp/${HOME}") << false;
        QTest::newRow("double quote") << QStringLiteral("/tmp/a\"b") << false;
    }
    void optionsReadBackBySsh()
    {
        QFETCH(QString, folder);
        QFETCH(bool, written);
        Host host = server({}, QStringLiteral("db1"));
        host.agent = QStringLiteral("custom");
        host.agentPath = folder + QStringLiteral("/agent.sock");
        if (!written) {
            // One line for the refused control path, one when the argument builder is
            // handed it anyway and leaves sharing out, one for the agent.
            const QRegularExpression noSharing(QStringLiteral("^No shared connection: "));
            // Each expected message is used up by one warning, so three calls require three
            // warnings. A missing one fails the test.
            QTest::ignoreMessage(QtWarningMsg, noSharing);
            QTest::ignoreMessage(QtWarningMsg, noSharing);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not passing")));
        }
        const auto controlPath = host.controlPath(QUuid::createUuid(), {folder});
        QCOMPARE(controlPath.has_value(), written);
        // When `controlPath` refuses, a path in the same folder is made by hand, so that `sshArgs`
        // has to recognise the problem itself.
        const QString socket = controlPath.value_or(folder + QStringLiteral("/qm-socket"));
        // `-G` prints the settings ssh arrived at and exits without connecting. `-F /dev/null`
        // keeps the user's own configuration out of the result.
        const QStringList args =
            QStringList{QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-G")} +
            host.sshArgs(0, socket);
        const ProcessRun run = ProcessRun::run(QStringLiteral("/usr/bin/ssh"), args);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QHash<QString, QString> read;
        for (const QString &line : QString::fromUtf8(run.out).split(QLatin1Char('\n'))) {
            // Splits at the first space only, because the values themselves may contain spaces.
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            if (space > 0)
                read.insert(line.left(space), line.mid(space + 1));
        }
        // A missing key gives an empty string, which is what the refused rows expect: the option
        // was left out, not passed in a changed form.
        QCOMPARE(read.value(QStringLiteral("controlpath")), written ? socket : QString());
        QCOMPARE(read.value(QStringLiteral("identityagent")), written ? host.agentPath : QString());
        // Shows that ssh still found the destination, so no path spilled over into the arguments
        // after it.
        QCOMPARE(read.value(QStringLiteral("hostname")), QStringLiteral("db1"));
    }

    void filesAsRootChangesTheLoginButNotTheSocket()
    {
        Host host = server(QStringLiteral("deploy"), QStringLiteral("db1"));
        Host root = host;
        root.filesAsRoot = true;
        QVERIFY(host != root);
        QVERIFY(qHash(host) != qHash(root));
        // The last entry tells the file logins apart, empty or `root`. The key is therefore
        // different although the ssh destination is the same.
        QCOMPARE(host.connectionKey(), (QStringList{"deploy@db1", ""}));
        QCOMPARE(root.connectionKey(), (QStringList{"deploy@db1", "root"}));
        const QUuid window = QUuid::createUuid();
        // Both logins can go over one shared ssh connection, so the socket must not depend on this
        // field.
        QCOMPARE(host.controlPath(window, {QStringLiteral("/r")}),
                 root.controlPath(window, {QStringLiteral("/r")}));
        Host keepAliveOnly = host;
        QCOMPARE(keepAliveOnly.connectionKey(), host.connectionKey());
        Host ported = host;
        ported.port = 2200;
        // A port other than 22 goes in front as ssh arguments. The two keys above have none
        // because 22 is left out.
        QCOMPARE(ported.connectionKey(), (QStringList{"-p", "2200", "deploy@db1", ""}));
    }

    void equalityCoversEveryField()
    {
        const Host a = server(QStringLiteral("u"), QStringLiteral("a"));
        Host b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        // Even an entry with nothing filled in counts as a difference, because the lists are
        // compared and not just what they contain.
        b.passwords.append(Host::Password{});
        QVERIFY(a != b);
        b = a;
        b.group = QStringLiteral("g");
        QVERIFY(a != b);
        QCOMPARE(server({}, QStringLiteral("db1")).destination(), QStringLiteral("db1"));
    }

    void quick_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::newRow("full") << "deploy@db1:2222" << true << "deploy"
                              << "db1" << 2222;
        QTest::newRow("empty user") << "@db1" << true << ""
                                    << "db1" << 22;
        // Splits at the last `@`, so a user name may contain one itself.
        QTest::newRow("last @") << "a@b@db1" << true << "a@b"
                                << "db1" << 22;
        // With more than one colon the text is taken whole as an address. Splitting at the last
        // one would give the port 1.
        QTest::newRow("ipv6") << "fe80::1" << true << ""
                              << "fe80::1" << 22;
        QTest::newRow("spaces around") << "  db1\t" << true << ""
                                       << "db1" << 22;
        // The number is read with its sign, so +22 is accepted as 22.
        QTest::newRow("signed port") << "db1:+22" << true << ""
                                     << "db1" << 22;
        // A colon promises a port. With nothing behind it the text is refused instead of falling
        // back to 22.
        QTest::newRow("lone colon") << "db1:" << false << ""
                                    << "" << 0;
        QTest::newRow("port 0") << "db1:0" << false << ""
                                << "" << 0;
        QTest::newRow("port 65536") << "db1:65536" << false << ""
                                    << "" << 0;
        QTest::newRow("port x") << "db1:x" << false << ""
                                << "" << 0;
        // Would look like an option on ssh's command line, so it is not accepted as an address.
        QTest::newRow("hyphen") << "-oProxyCommand=x" << false << ""
                                << "" << 0;
        QTest::newRow("user only") << "deploy@" << false << ""
                                   << "" << 0;
        QTest::newRow("inner space") << "db 1" << false << ""
                                     << "" << 0;
        QTest::newRow("empty") << "" << false << ""
                               << "" << 0;
        // Blanks and tabs around the text are trimmed, but a line break makes it invalid, even at
        // the end.
        QTest::newRow("line break") << "db1\n"
                                    << false << ""
                                    << "" << 0;
    }
    void quick()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto host = Host::quick(text);
        QCOMPARE(host.has_value(), valid);
        // The other columns hold fillers when the text is invalid, so they are not read.
        if (!valid)
            return;
        QFETCH(QString, user);
        QFETCH(QString, address);
        QFETCH(int, port);
        QCOMPARE(host->user, user);
        QCOMPARE(host->address, address);
        QCOMPARE(host->port, port);
        // A host made from typed text has no name, but it does get an id of its own so it can be
        // told apart.
        QVERIFY(host->name.isEmpty());
        QVERIFY(!host->id.isNull());
    }

    void matches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        // A blank query filters nothing: it is trimmed to empty and matches every host.
        QTest::newRow("spaces") << "   " << true;
        QTest::newRow("name, other case") << "DB" << true;
        QTest::newRow("address") << "example" << true;
        QTest::newRow("user") << " deploy " << true;
        // The host in this test does use that key file, so the row shows that the path is not
        // searched.
        QTest::newRow("key file only") << "id_work" << false;
    }
    void matches()
    {
        QFETCH(QString, query);
        QFETCH(bool, matches);
        Host host = server(QStringLiteral("deploy"), QStringLiteral("example.org"));
        host.name = QStringLiteral("db1");
        host.keyPath = QStringLiteral("~/.ssh/id_work");
        QCOMPARE(host.matches(query), matches);
    }

    void agentHint_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("agentPath");
        // A listening socket made under the home folder before asking, or none.
        QTest::addColumn<QString>("socket");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warning");
        // `hint` says whether there is anything to show, and `warning` whether it reports a
        // problem. This row and the next give plain information, so `warning` stays false.
        QTest::newRow("default") << ""
                                 << ""
                                 << "" << true
                                 << "The ssh-agent of your session and your keys in ~/.ssh."
                                 << false;
        QTest::newRow("keyring")
            << "keychain"
            << ""
            << "" << true
            << "Uses the ssh-agent of your session. Add a key to it once with: "
               "ssh-add ~/.ssh/id_ed25519"
            << false;
        QTest::newRow("secretive") << "secretive"
                                   << ""
                                   << "" << true
                                   << "Secretive is not available on Linux; ssh uses your default "
                                      "keys."
                                   << true;
        QTest::newRow("custom without a path")
            << "custom"
            << ""
            << "" << true << "Enter the path to your agent's socket." << true;
        // Once the socket is there, no hint is given at all. This row and the next use the same
        // path and differ only in the socket.
        QTest::newRow("custom, socket there") << "custom"
                                              << "~/agent.sock"
                                              << "agent.sock" << false << "" << false;
        QTest::newRow("custom, nothing there")
            << "custom"
            << "~/agent.sock"
            << "" << true << "No socket found at this path." << true;
        QTest::newRow("1Password, socket there") << "1password"
                                                 << ""
                                                 << ".1password/agent.sock" << false << "" << false;
        QTest::newRow("1Password, no socket")
            << "1password"
            << ""
            << "" << true << "Turn this on in 1Password: Settings → Developer → Use the SSH agent."
            << true;
        QTest::newRow("Bitwarden, socket there")
            << "bitwarden"
            << ""
            << ".bitwarden-ssh-agent.sock" << false << "" << false;
        QTest::newRow("Bitwarden, flatpak socket there")
            << "bitwarden"
            << ""
            << ".var/app/com.bitwarden.desktop/data/.bitwarden-ssh-agent.sock" << false << ""
            << false;
        QTest::newRow("Bitwarden, no socket")
            << "bitwarden"
            << ""
            << "" << true << "Turn this on in Bitwarden: Settings → Enable SSH agent." << true;
        // An agent that is not in the table gives no hint, not even a warning. The next row shows
        // that a key in other case counts as unknown too.
        QTest::newRow("unknown agent") << "pageant"
                                       << ""
                                       << "" << false << "" << false;
        QTest::newRow("exact case") << "Keychain"
                                    << ""
                                    << "" << false << "" << false;
    }

    void agentHint()
    {
        QFETCH(QString, agent);
        QFETCH(QString, agentPath);
        QFETCH(QString, socket);
        QFETCH(bool, hint);
        QFETCH(QString, text);
        QFETCH(bool, warning);
        // Declared outside the `if` so that it goes on listening while the hint is asked for, and
        // is closed at the latest when the row ends.
        QLocalServer listening;
        if (!socket.isEmpty()) {
            const QString path = m_home.filePath(socket);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY2(listening.listen(path), qPrintable(listening.errorString()));
        }
        Host host = server({}, QStringLiteral("db1"));
        host.agent = agent;
        host.agentPath = agentPath;
        const std::optional<Host::AgentHint> given = host.agentHint();
        QCOMPARE(bool(given), hint);
        if (given)
            QCOMPARE(*given, (Host::AgentHint{text, warning}));
        // Looked at again every time: the hint follows the socket.
        listening.close();
        // Closing a QLocalServer removes its socket file, so the same host must now give a hint.
        // It also leaves the shared home folder clear for the next row.
        if (!socket.isEmpty())
            QVERIFY(host.agentHint());
    }

    void dot_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("pixels");
        QTest::newRow("1x") << 1.0 << 12;
        QTest::newRow("2x") << 2.0 << 24;
        QTest::newRow("1.5x") << 1.5 << 18;
    }

    void dot()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, pixels);
        // Position 3 is green, which holds because the order of the colour table is checked in
        // `accentColor`.
        const QColor green = Host::colors().at(3).light;
        const QImage image = Host::dot(green, ratio);
        // The image has 12 x `ratio` real pixels a side, but reports 12 points, so it is drawn at
        // the same size on any display.
        QCOMPARE(image.size(), QSize(pixels, pixels));
        QCOMPARE(image.deviceIndependentSize(), QSizeF(12, 12));
        // A transparent border of one point all round.
        const int border = int(ratio); // whole pixels inside the border
        // Walks along all four sides at once. At 1.5x the border is 1.5 pixels, so only the
        // outermost row and column must be fully clear, since the next is half covered.
        for (int i = 0; i < pixels; ++i) {
            for (int edge = 0; edge < border; ++edge) {
                QCOMPARE(qAlpha(image.pixel(i, edge)), 0);
                QCOMPARE(qAlpha(image.pixel(i, pixels - 1 - edge)), 0);
                QCOMPARE(qAlpha(image.pixel(edge, i)), 0);
                QCOMPARE(qAlpha(image.pixel(pixels - 1 - edge, i)), 0);
            }
        }
        // The circle in the colour itself, reaching in to the border on each side.
        QCOMPARE(image.pixelColor(pixels / 2, pixels / 2), green);
        // At 1.5x the circle spans 1.5 to 16.5, so pixels 1 and 16 are half covered: partly
        // transparent, but not empty. That is why only an alpha above zero is asked for.
        QVERIFY(qAlpha(image.pixel(border, pixels / 2)) > 0);
        QVERIFY(qAlpha(image.pixel(pixels / 2, pixels - 1 - border)) > 0);
        // Round, not square: the corners inside the border stay clear.
        QCOMPARE(qAlpha(image.pixel(border, border)), 0);
    }

    void agentsTable()
    {
        // The position of each key matters as well as its presence: the checks below look entries
        // up by index. The empty key in front is the default agent.
        QStringList keys;
        for (const Host::Agent &agent : Host::agents())
            keys << agent.key;
        QCOMPARE(keys,
                 (QStringList{"", "keychain", "1password", "bitwarden", "secretive", "custom"}));
        QCOMPARE(Host::agents().at(2).sockets, QStringList{".1password/agent.sock"});
        QCOMPARE(Host::agents().at(1).title(), QStringLiteral("Keyring"));
        QCOMPARE(Host::agents().at(2).title(), QStringLiteral("1Password"));
    }
};

QTEST_GUILESS_MAIN(TestHost)
#include "tst_host.moc"
