#include "AwaitTask.h"
#include "SyncTrees.h"
#include "platform/Cancellation.h"
#include "remote/LocalPaths.h"
#include "remote/RemoteText.h"
#include "remote/SyncCommand.h"
#include "sync/SyncFailure.h"
#include "sync/SyncPlan.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The scan of a local tree over real temporary folders, and the server's find command run by
// this machine's own sh over the same folders and read back.
class TestSyncScan : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString at(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    void write(const QString &relative, const QByteArray &content)
    {
        const QByteArray path = LocalPaths::bytes(at(relative));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }

    void folder(const QString &relative)
    {
        QCOMPARE(::mkdir(LocalPaths::bytes(at(relative)).constData(), 0755), 0);
    }

    // A tree with something of every kind: files, folders, a link, a FIFO, junk, a filtered
    // folder and a name that is not UTF-8.
    void makeTree()
    {
        write(QStringLiteral("a.txt"), "hello");
        folder(QStringLiteral("sub"));
        write(QStringLiteral("sub/b.txt"), "bb");
        write(QStringLiteral(".hidden"), "h");
        QCOMPARE(::symlink("a.txt", LocalPaths::bytes(at(QStringLiteral("link"))).constData()), 0);
        QCOMPARE(::mkfifo(LocalPaths::bytes(at(QStringLiteral("fifo"))).constData(), 0644), 0);
        write(QStringLiteral(".DS_Store"), "junk");
        write(QStringLiteral("._a.txt"), "junk");
        folder(QStringLiteral(".Trashes"));
        write(QStringLiteral(".Trashes/t"), "junk");
        write(QStringLiteral("sub/.b.txt.quillmere-12AB34"), "part");
        folder(QStringLiteral("node_modules"));
        write(QStringLiteral("node_modules/m.js"), "m");
        write(RemoteText::decode("caf\xe9"), "latin");
    }

    static QString described(const SyncTree &tree)
    {
        QStringList items;
        QStringList paths = tree.keys();
        paths.sort();
        for (const QString &path : std::as_const(paths)) {
            const SyncEntry &entry = tree.value(path);
            const QString kind = entry.folder ? QStringLiteral("d")
                                 : entry.link ? QStringLiteral("l")
                                              : QStringLiteral("f:%1").arg(entry.size);
            items.append(RemoteText::shown(path) + QLatin1Char(':') + kind);
        }
        return items.join(QLatin1Char(' '));
    }

    // The find command's output over a local folder, read as the server's would be.
    SyncTree found(const QString &folder, const QStringList &patterns)
    {
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), SFTP::syncFindCommand(folder, patterns)});
        if (!sh.waitForFinished(QuillmereTryMs) || sh.exitCode() != 0)
            qWarning("find failed: %s", sh.readAllStandardError().constData());
        return SyncPlan::serverEntries(RemoteText::decode(sh.readAllStandardOutput()));
    }

private Q_SLOTS:
    void cleanupTestCase() { LocalPaths::removeAll(m_dir.path()); }

    void init()
    {
        QVERIFY(m_dir.isValid());
        // Qt's own file calls can't name what is not UTF-8.
        LocalPaths::removeAll(m_dir.path());
        QVERIFY(QDir().mkpath(m_dir.path()));
        makeTree();
    }

    void scan_data()
    {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("tree");

        QTest::newRow("junk left out, filtered folders recorded but not entered")
            << QStringList{"node_modules"}
            << QStringLiteral(".hidden:f:1 a.txt:f:5 caf\uFFFD:f:5 fifo:l link:l node_modules:d "
                              "sub:d sub/b.txt:f:2");
        QTest::newRow("without filters everything but junk")
            << QStringList()
            << QStringLiteral(".hidden:f:1 a.txt:f:5 caf\uFFFD:f:5 fifo:l link:l node_modules:d "
                              "node_modules/m.js:f:1 sub:d sub/b.txt:f:2");
        QTest::newRow("an anchored filter")
            << QStringList{"/sub"}
            << QStringLiteral(".hidden:f:1 a.txt:f:5 caf\uFFFD:f:5 fifo:l link:l node_modules:d "
                              "node_modules/m.js:f:1 sub:d");
    }

    void scan()
    {
        QFETCH(QStringList, filters);
        QFETCH(QString, tree);

        const SyncTree scanned = awaitTask(SyncPlan::scanLocal(m_dir.path(), filters));
        QCOMPARE(described(scanned), tree);
        const SyncEntry file = scanned.value(QStringLiteral("a.txt"));
        QCOMPARE(file.precision, 1.0);
        QVERIFY(!file.mode && !file.owner && !file.group);
        struct stat status {};
        QCOMPARE(::stat(LocalPaths::bytes(at(QStringLiteral("a.txt"))).constData(), &status), 0);
        QCOMPARE(file.modified.toSecsSinceEpoch(), qint64(status.st_mtim.tv_sec));
    }

    // Links in the given folder's own path are followed; the tree is the same.
    void rootThroughALink()
    {
        QTemporaryDir other;
        const QString link = other.filePath(QStringLiteral("here"));
        QVERIFY(QFile::link(m_dir.path(), link));
        QCOMPARE(described(SyncPlan::scanLocalNow(link, {})),
                 described(SyncPlan::scanLocalNow(m_dir.path(), {})));
    }

    // The server's command over the same tree, by this machine's sh, gives the same items,
    // the name that is not UTF-8 under the same key; a FIFO is a link on both.
    void findCommandAgrees_data()
    {
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("no filters") << QStringList();
        QTest::newRow("a name and an anchored path") << QStringList{"node_modules", "/sub"};
    }

    void findCommandAgrees()
    {
        QFETCH(QStringList, filters);

        const SyncTree scanned = SyncPlan::scanLocalNow(m_dir.path(), filters);
        SyncTree listed = found(m_dir.path(), filters);
        // find lists junk too; the plan leaves it out on the server side.
        for (auto it = listed.begin(); it != listed.end();) {
            const QStringList names = it.key().split(QLatin1Char('/'));
            if (std::any_of(names.cbegin(), names.cend(), SyncPlan::skipped))
                it = listed.erase(it);
            else
                ++it;
        }
        QCOMPARE(described(listed), described(scanned));
        for (auto it = scanned.cbegin(); it != scanned.cend(); ++it) {
            const SyncEntry &there = listed.value(it.key());
            QVERIFY2(qAbs(there.modified.msecsTo(it.value().modified)) < 1000,
                     qPrintable(it.key()));
            QVERIFY(there.mode.has_value());
            QCOMPARE(there.owner.value_or(-1), qint64(::getuid()));
        }
        // So a deleting sync to the server finds nothing to delete, nor to copy.
        const SyncPlan plan = SyncPlan::make(scanned, found(m_dir.path(), filters),
                                             SyncDirection::ToServer, true, filters);
        QCOMPARE(SyncTrees::described(plan), QString());
    }

    // Patterns that look like find's own words are names to match, nothing more.
    void hostilePatterns()
    {
        const QStringList patterns{"-delete", "-exec", "'", "-o", ")"};
        const SyncTree listed = found(m_dir.path(), patterns);
        QVERIFY(listed.contains(QStringLiteral("sub/b.txt")));
        QVERIFY(listed.contains(QStringLiteral("node_modules/m.js")));
        QVERIFY(QFile::exists(at(QStringLiteral("a.txt"))));
        QVERIFY(QFile::exists(at(QStringLiteral("sub/b.txt"))));
        QCOMPARE(SyncPlan::scanLocalNow(m_dir.path(), {}).size(), 9);
    }

    void missingFolder()
    {
        const QString missing = at(QStringLiteral("gone"));
        try {
            awaitTask(SyncPlan::scanLocal(missing, {}));
            QFAIL("a missing folder was scanned");
        } catch (const SyncFailure &failure) {
            QVERIFY2(failure.message().contains(missing), qPrintable(failure.message()));
            QVERIFY2(failure.message().contains(QString::fromLocal8Bit(std::strerror(ENOENT))),
                     qPrintable(failure.message()));
        }
    }

    // A subfolder that can't be read fails the whole scan, naming it and the system's reason;
    // run as the test user, since root reads everything.
    void unreadableSubfolder()
    {
        folder(QStringLiteral("sub/locked"));
        write(QStringLiteral("sub/locked/x"), "x");
        QCOMPARE(::chmod(LocalPaths::bytes(at(QStringLiteral("sub/locked"))).constData(), 0), 0);
        QCOMPARE(::chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
        QString message;
        if (::geteuid() == 0) {
            const passwd *user = ::getpwnam("quillmere-test");
            if (!user)
                QSKIP("the test user is missing (scripts/test-user.sh)");
            QProcess child;
            child.start(QStringLiteral("/usr/bin/setpriv"),
                        {QStringLiteral("--reuid=%1").arg(user->pw_uid),
                         QStringLiteral("--regid=%1").arg(user->pw_gid),
                         QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                         QStringLiteral("--scan"), m_dir.path()});
            QVERIFY(child.waitForFinished(QuillmereTryMs));
            QCOMPARE(child.exitCode(), 1);
            message = QString::fromUtf8(child.readAllStandardOutput());
        } else {
            try {
                SyncPlan::scanLocalNow(m_dir.path(), {});
            } catch (const SyncFailure &failure) {
                message = failure.message();
            }
        }
        ::chmod(LocalPaths::bytes(at(QStringLiteral("sub/locked"))).constData(), 0755);
        QVERIFY2(message.contains(at(QStringLiteral("sub/locked"))), qPrintable(message));
        QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(EACCES))),
                 qPrintable(message));
    }

    void cancelled()
    {
        Cancellation before;
        before.cancel();
        QVERIFY_THROWS_EXCEPTION(Cancelled,
                                 awaitTask(SyncPlan::scanLocal(m_dir.path(), {}, &before)));
        const std::atomic_bool stop = true;
        QVERIFY_THROWS_EXCEPTION(Cancelled, SyncPlan::scanLocalNow(m_dir.path(), {}, &stop));
    }
};

// With "--scan <folder>": scans the folder in this process, as whatever user it runs as, and
// prints the failure's message (status 1) or "scanned".
int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--scan") == 0) {
        QCoreApplication application(argc, argv);
        try {
            SyncPlan::scanLocalNow(QString::fromLocal8Bit(argv[2]), {});
        } catch (const Failure &failure) {
            std::fputs(failure.what(), stdout);
            return 1;
        }
        std::fputs("scanned", stdout);
        return 0;
    }
    QCoreApplication application(argc, argv);
    TestSyncScan test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_syncscan.moc"
