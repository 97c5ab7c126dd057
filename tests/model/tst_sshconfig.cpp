#include "Unprivileged.h"
#include "model/SSHConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line per server: every field the reader fills in.
QStringList summary(const QList<Host> &hosts)
{
    // A field is written out only when it differs from its default, so a bare address in an
    // expected list also asserts that the name equals the address, the port is 22, and the user,
    // key and agent are empty. The order is fixed: name, user, port, key, agent. For example
    // address web, user deploy and port 2200 give "web user=deploy port=2200".
    QStringList lines;
    for (const Host &host : hosts) {
        QString line = host.address;
        if (host.name != host.address)
            line += QStringLiteral(" name=") + host.name;
        if (!host.user.isEmpty())
            line += QStringLiteral(" user=") + host.user;
        if (host.port != 22)
            line += QStringLiteral(" port=") + QString::number(host.port);
        if (!host.keyPath.isEmpty())
            line += QStringLiteral(" key=") + host.keyPath;
        // Kind and path are joined with a colon, as in "custom:/s". With an empty kind the path is
        // not shown at all.
        if (!host.agent.isEmpty())
            line += QStringLiteral(" agent=") + host.agent + QLatin1Char(':') + host.agentPath;
        lines.append(line);
    }
    return lines;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    // Creates the parent folders first, so a test can write config.d/20-b without making config.d
    // itself. The file is closed when the function returns, so the content is on disk before the
    // reader opens it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

} // namespace

class TestSSHConfig : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The three paths are set in init() and hold for one test run; m_ssh and m_config lie below
    // m_home.
    QString m_home;
    QString m_ssh;
    QString m_config;

    QString home(const QString &path) const { return m_home + QLatin1Char('/') + path; }
    QString ssh(const QString &path) const { return m_ssh + QLatin1Char('/') + path; }
    QStringList read() const
    {
        const auto hosts = SSHConfig::hosts(m_config, m_home);
        return hosts ? summary(*hosts) : QStringList{QStringLiteral("<none>")};
    }

private Q_SLOTS:
    void init()
    {
        // A new folder per run keeps files of one data row, such as a pipe or a file of mode 0,
        // from leaking into the next.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_home = m_dir->path();
        m_ssh = m_home + QStringLiteral("/.ssh");
        QVERIFY(QDir().mkpath(m_ssh));
        // Open to everyone so that the unprivileged reads below fail only where meant to.
        ::chmod(QFile::encodeName(m_home).constData(), 0755);
        ::chmod(QFile::encodeName(m_ssh).constData(), 0755);
        // Just the path: the file itself is not created here, and the "missing" row depends on
        // that.
        m_config = ssh(QStringLiteral("config"));
    }

    // Destroying the QTemporaryDir deletes the folder and what the test put into it.
    void cleanup() { m_dir.reset(); }

    void parses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        // Decodes the expected lines as UTF-8, so that the rows can be written as plain literals.
        const auto list = [](std::initializer_list<const char *> lines) {
            QStringList result;
            for (const char *line : lines)
                result.append(QString::fromUtf8(line));
            return result;
        };

        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("comments only")
            << QByteArray("# my servers\n\n   # indented\n\t\n") << QStringList();
        QTest::newRow("several names on one host line")
            << QByteArray("Host web db\n    User deploy\n    Port 2200\n")
            << list({"web user=deploy port=2200", "db user=deploy port=2200"});
        QTest::newRow("tabs and equals signs")
            << QByteArray("Host\tweb\n\tUser=deploy\n\tPort = 2222\n\tIdentityFile\t=  ~/.ssh/w\n")
            << list({"web user=deploy port=2222 key=~/.ssh/w"});
        QTest::newRow("keywords in any case")
            << QByteArray("HOST a\nuSeR x\nPORT 2000\nidentityFILE k\nIDENTITYAGENT /s\n")
            << list({"a user=x port=2000 key=k agent=custom:/s"});
        QTest::newRow("quoted values")
            << QByteArray("Host a\nPort \"2222\"\nIdentityFile \"~/.ssh/my key\"\n"
                          "User \"ops #1\"\n")
            << list({"a user=ops #1 port=2222 key=~/.ssh/my key"});
        QTest::newRow("quoted host names")
            << QByteArray("Host \"web db\"\n") << list({"web", "db"});
        // A host line made only of patterns still ends the block before it: "User x" must not
        // reach a. The values under "Host *" are not handed on to a either.
        QTest::newRow("wildcards make nothing")
            << QByteArray("Host *\nUser root\nHost a\nHost *.example.com web? !bastion\n"
                          "User x\n")
            << list({"a"});
        QTest::newRow("negated pattern beside a name")
            << QByteArray("Host !bastion web\nUser x\n") << list({"web user=x"});
        // Match closes the block of a, so the second user and the port 99 are dropped.
        QTest::newRow("match block applies to nothing")
            << QByteArray("Host a\nUser x\nMatch host a\nUser y\nPort 99\n") << list({"a user=x"});
        QTest::newRow("first value wins")
            << QByteArray("Host a\nUser x\nUser y\nIdentityAgent /one\nIdentityAgent /two\n"
                          "IdentityFile k1\nIdentityFile k2\n")
            << list({"a user=x key=k1 agent=custom:/one"});
        // The later block is dropped whole. Its port 2000 is not merged into the first record,
        // although the first one set no port.
        QTest::newRow("first definition of an address wins")
            << QByteArray("Host a\nUser x\nHost a\nUser y\nPort 2000\n") << list({"a user=x"});
        // Unlike a host line of patterns, an empty one leaves the current block open, so the port
        // still goes to a.
        QTest::newRow("host line without a value changes nothing")
            << QByteArray("Host a\nHost\nPort 2000\n") << list({"a port=2000"});
        // An unusable port still counts as the first value: 2222 comes too late and the port stays
        // 22, which summary() leaves out. The rows for 70000 and x follow the same rule, while a
        // port line with no value decides nothing.
        QTest::newRow("port 0 decides") << QByteArray("Host a\nPort 0\nPort 2222\n") << list({"a"});
        QTest::newRow("port 70000 decides")
            << QByteArray("Host a\nPort 70000\nPort 2222\n") << list({"a"});
        QTest::newRow("port x decides") << QByteArray("Host a\nPort x\nPort 2222\n") << list({"a"});
        QTest::newRow("port without a value is skipped")
            << QByteArray("Host a\nPort\nPort 2222\n") << list({"a port=2222"});
        QTest::newRow("highest port")
            << QByteArray("Host a\nPort 65535\n") << list({"a port=65535"});
        QTest::newRow("comment after a value")
            << QByteArray("Host a # the first\nIdentityFile ~/.ssh/id_ed25519 # work key\n")
            << list({"a key=~/.ssh/id_ed25519"});
        // A hash starts a comment when it begins a word, as in the row above, but not in the
        // middle of one or within quotes.
        QTest::newRow("hash glued to a word is text")
            << QByteArray("Host a\nIdentityFile ~/.ssh/key#1\n") << list({"a key=~/.ssh/key#1"});
        QTest::newRow("hash inside quotes is text")
            << QByteArray("Host a\nIdentityFile \"~/.ssh/k #2\"\n") << list({"a key=~/.ssh/k #2"});
        QTest::newRow("other keywords ignored")
            << QByteArray("Host web\nHostName 10.0.0.5\nProxyJump bastion\nForwardAgent yes\n")
            << list({"web"});
        // Mixes CR LF, a lone CR, form feed, vertical tab, U+0085, U+2028 and U+2029 in one text.
        // If one of them did not end its line, the keyword after it would be swallowed by the
        // value before it.
        QTest::newRow("every kind of line break")
            << QByteArray("Host a\r\nUser x\rPort 2\xe2\x80\xa8Host b\xc2\x85User y\x0cPort 3\x0b"
                          "Host c\xe2\x80\xa9User z\n")
            << list({"a user=x port=2", "b user=y port=3", "c user=z"});
        // Values that come before the first host line belong to no server and are not used as
        // defaults.
        QTest::newRow("keywords before any host")
            << QByteArray("User root\nPort 2\nHost a\n") << list({"a"});
        // Leading equals signs are skipped like blanks, so "= User x" still sets the user.
        QTest::newRow("line of equals signs")
            << QByteArray("Host a\n==\n= User x\n") << list({"a user=x"});
        // Without skipping the mark, the first keyword would not be recognised as Host and the
        // list would come out empty.
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfHost a\n") << list({"a"});
        QTest::newRow("non-ASCII names") << QByteArray("Host caf\xc3\xa9\nUser j\xc3\xb8rn\n")
                                         << QStringList{QStringLiteral("caf\u00e9 user=j\u00f8rn")};
    }

    void parses()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QVERIFY(writeFile(m_config, text));
        QCOMPARE(read(), expected);
    }

    void recordsAreNewServers()
    {
        // Looks at the records themselves, because summary() does not show the id or the fields
        // that a configuration file cannot fill. Two names on one host line must give two records
        // with different ids.
        QVERIFY(writeFile(m_config, "Host a b\n"));
        const auto hosts = SSHConfig::hosts(m_config, m_home);
        QVERIFY(hosts);
        QCOMPARE(hosts->size(), 2);
        for (const Host &host : *hosts) {
            QVERIFY(!host.id.isNull());
            QVERIFY(host.passwords.isEmpty());
            QVERIFY(host.startupCommand.isEmpty() && host.color.isEmpty() && host.theme.isEmpty() &&
                    host.group.isEmpty());
            QVERIFY(!host.filesAsRoot);
        }
        QVERIFY(hosts->at(0).id != hosts->at(1).id);
    }

    void unreadableConfigurationGivesNone_data()
    {
        // The kind is a label that the test turns into a file below. "missing" has no branch
        // there, so nothing is created for it.
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("not UTF-8") << QStringLiteral("latin1");
        QTest::newRow("cut-off UTF-8 sequence") << QStringLiteral("cut");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("no permission") << QStringLiteral("permission");
        // Opening a pipe for reading normally blocks until a writer appears. No writer ever comes
        // here, so a reader that simply opened the path would hang the test.
        QTest::newRow("a pipe") << QStringLiteral("pipe");
    }

    void unreadableConfigurationGivesNone()
    {
        QFETCH(QString, kind);
        const QByteArray path = QFile::encodeName(m_config);
        if (kind == QLatin1String("latin1"))
            QVERIFY(writeFile(m_config, "Host caf\xe9\n"));
        else if (kind == QLatin1String("cut"))
            QVERIFY(writeFile(m_config, "Host caf\xc3"));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(m_config));
        else if (kind == QLatin1String("permission"))
            QVERIFY(writeFile(m_config, "Host a\n") && ::chmod(path.constData(), 0) == 0);
        else if (kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        // Root can read a file of mode 0, so the permission row needs a read without such rights.
        // The object comes after the setup and lives until the end of the test, which puts read()
        // inside its lifetime.
        Unprivileged unprivileged;
        QCOMPARE(read(), QStringList{QStringLiteral("<none>")});
    }

    // The absolute include is quoted and starts with two slashes, since home() already begins with
    // one; it must still be found. Globs match 10-a before 20-b although 20-b is written first.
    void includesFollowInOrder()
    {
        // The main file's own servers come first even though its include line stands first;
        // the matches of a glob are read in sorted order, each depth-first.
        QVERIFY(writeFile(m_config, "Include config.d/*\n"
                                    "Host main shared\n"
                                    "User frommain\n"
                                    "Include ~/other \"/" +
                                        QFile::encodeName(home(QStringLiteral("abs"))) + "\"\n"));
        // "shared" is already defined by the main file, so its second user is ignored. "Include
        // nested" is resolved against .ssh and not against config.d, the folder of the including
        // file.
        QVERIFY(writeFile(ssh(QStringLiteral("config.d/20-b")),
                          "Host b shared\nUser frominclude\nInclude nested\n"));
        QVERIFY(writeFile(ssh(QStringLiteral("config.d/10-a")), "Host a\n"));
        QVERIFY(writeFile(ssh(QStringLiteral("nested")), "Host nested\n"));
        QVERIFY(writeFile(home(QStringLiteral("other")), "Host other\n"));
        QVERIFY(writeFile(home(QStringLiteral("abs")), "Host abs\n"));
        QCOMPARE(read(),
                 QStringList({QStringLiteral("main user=frommain"),
                              QStringLiteral("shared user=frommain"), QStringLiteral("a"),
                              QStringLiteral("b user=frominclude"), QStringLiteral("nested"),
                              QStringLiteral("other"), QStringLiteral("abs")}));
    }

    // Reading goes main, loop1, loop2; each further include points to a file already visited,
    // through a plain name, a glob or a path starting with ~, and adds nothing.
    void includeLoopsAreReadOnce()
    {
        QVERIFY(writeFile(m_config, "Host main\nInclude loop1\n"));
        // loop1 includes itself, loop2 and the main file; loop2 includes loop1 again.
        QVERIFY(writeFile(ssh(QStringLiteral("loop1")),
                          "Host one\nInclude loop1 loop2 ~/.ssh/config\n"));
        QVERIFY(writeFile(ssh(QStringLiteral("loop2")), "Host two\nInclude loop1 loop*\n"));
        QCOMPARE(read(), QStringList({QStringLiteral("main"), QStringLiteral("one"),
                                      QStringLiteral("two")}));
    }

    void includesStopAtDepthSixteen()
    {
        QVERIFY(writeFile(m_config, "Host h0\nInclude f1\n"));
        // Writes files up to f20, so the list ends at h16 because of the depth limit and not
        // because the next file is absent. The main file is depth 0, which makes 17 names in all.
        for (int i = 1; i <= 20; ++i) {
            const QByteArray text =
                "Host h" + QByteArray::number(i) + "\nInclude f" + QByteArray::number(i + 1) + "\n";
            QVERIFY(writeFile(ssh(QStringLiteral("f%1").arg(i)), text));
        }
        QStringList expected;
        for (int i = 0; i <= 16; ++i)
            expected.append(QStringLiteral("h%1").arg(i));
        QCOMPARE(read(), expected);
    }

    // A bad target must not stop the targets and lines after it: the include of ok and the host
    // main still count. main is listed first because a file's own servers precede its included
    // ones.
    void brokenIncludesAreSkipped()
    {
        QVERIFY(writeFile(m_config, "Include missing none.d/* latin1 folder secret pipe\n"
                                    "Include\n"
                                    "Include ok\n"
                                    "Host main\n"));
        QVERIFY(writeFile(ssh(QStringLiteral("latin1")), "Host caf\xe9\n"));
        QVERIFY(QDir().mkpath(ssh(QStringLiteral("folder"))));
        // Shows that including a folder does not read the files inside it.
        QVERIFY(writeFile(ssh(QStringLiteral("folder/inside")), "Host inside\n"));
        QVERIFY(writeFile(ssh(QStringLiteral("secret")), "Host secret\n"));
        QCOMPARE(::chmod(QFile::encodeName(ssh(QStringLiteral("secret"))).constData(), 0), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(ssh(QStringLiteral("pipe"))).constData(), 0644), 0);
        QVERIFY(writeFile(ssh(QStringLiteral("ok")), "Host ok\n"));
        // Created once all files exist, for the same reason as above: the file of mode 0 has to be
        // unreadable during read().
        Unprivileged unprivileged;
        QCOMPARE(read(), QStringList({QStringLiteral("main"), QStringLiteral("ok")}));
    }
};

// Runs without a GUI application, so no display is needed. The include below brings in the
// meta-object code, which a Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(TestSSHConfig)
#include "tst_sshconfig.moc"
