#include "ServerQueueFixture.h"
#include "TestShards.h"
#include "remote/LocalPaths.h"
#include "transfers/ExistingFile.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

Q_DECLARE_METATYPE(ExistingFile)

namespace {

// A name of sftp's printing that reads back as another: a backslash and three digits are how
// it prints a byte it escapes.
const QString Backslashed = QStringLiteral("caf\\351");
const QString Accented = RemoteText::decode(QByteArrayView("caf\xe9"));
const QString EscapeLike = QStringLiteral("esc\\033[31mred");

} // namespace

// Uploads of names that sftp prints ambiguously or that no batch line can carry, on a real
// sshd: a folder merge takes every server name as it is, never one for another; an item that
// no line can carry is left out, named, while the rest goes; a new folder that holds one goes
// whole; a long name goes through a short temporary name.
class TestUploadNames : public QObject, protected ServerQueueFixture {
    Q_OBJECT

private:
    QString local(const QString &relative) const { return m_local.filePath(relative); }

    // A local file under its exact name (one that is not UTF-8 too), and its modification
    // time when given (seconds since 1970).
    static void makeLocal(const QString &path, const QByteArray &content,
                          std::optional<qint64> modified = std::nullopt)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QByteArray bytes = LocalPaths::bytes(path);
        const int file = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        QVERIFY(file >= 0);
        QCOMPARE(::write(file, content.constData(), size_t(content.size())),
                 ssize_t(content.size()));
        ::close(file);
        if (modified) {
            const utimbuf times{time_t(*modified), time_t(*modified)};
            QCOMPARE(::utime(bytes.constData(), &times), 0);
        }
    }

    // Waits until the list holds count entries and none is queued or running.
    void ended(qsizetype count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(list().count(), count, QuillmereTryMs);
        for (qsizetype row = 0; row < count; ++row)
            QTRY_VERIFY_WITH_TIMEOUT(!list().at(row).isPending(), QuillmereTryMs);
    }
    void settle(qsizetype count)
    {
        ended(count);
        for (qsizetype row = 0; row < count; ++row)
            QVERIFY2(list().at(row).isDone(), qPrintable(list().at(row).error.value_or(QString())));
    }

private Q_SLOTS:
    void initTestCase() { startServerKeepingState(); }
    void init()
    {
        resetWork();
        // By the names' exact bytes: some are not UTF-8.
        LocalPaths::removeAll(m_local.path());
        QVERIFY(QDir().mkpath(m_local.path()));
        startQueue();
    }
    void cleanup() { closeServer(m_server); }

    // A folder merged into the server's: each local file meets the server file of its very
    // name, however sftp prints the names. A server "caf\351" (a backslash and three digits)
    // prints as "caf" and the byte 0xE9 does: the local "caf\351" is no new file to put over
    // it, and a new local "caf" + 0xE9 is not left out as if the server had it.
    void mergeTakesNoNameForAnother_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ExistingFile>("policy");
        // What the server's folder holds, each "old " and its name; whether the local file
        // arrives under its name.
        QTest::addColumn<QStringList>("server");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("withShell");
        for (const bool shell : {true, false}) {
            const auto row = [shell](const char *name) {
                return QByteArray(name) + (shell ? "" : ", without a shell");
            };
            QTest::newRow(row("a backslash under Skip"))
                << Backslashed << ExistingFile::Skip << QStringList{Backslashed} << false << shell;
            QTest::newRow(row("a backslash under Newer"))
                << Backslashed << ExistingFile::Newer << QStringList{Backslashed} << false << shell;
            QTest::newRow(row("a backslash under Replace"))
                << Backslashed << ExistingFile::Replace << QStringList{Backslashed} << true
                << shell;
            QTest::newRow(row("a new byte beside a backslash under Skip"))
                << Accented << ExistingFile::Skip << QStringList{Backslashed} << true << shell;
            QTest::newRow(row("a byte beside a backslash under Replace"))
                << Accented << ExistingFile::Replace << QStringList{Backslashed, Accented} << true
                << shell;
        }
        QTest::newRow("an escape sequence under Skip")
            << EscapeLike << ExistingFile::Skip << QStringList{EscapeLike} << false << true;
    }
    void mergeTakesNoNameForAnother()
    {
        QFETCH(QString, name);
        QFETCH(ExistingFile, policy);
        QFETCH(QStringList, server);
        QFETCH(bool, sent);
        QFETCH(bool, withShell);

        // A login without a shell lists with sftp alone.
        SshdFixture sftpOnly;
        if (!withShell) {
            sftpOnly.setExtraConfig(QStringLiteral("ForceCommand internal-sftp\n"));
            QVERIFY2(sftpOnly.start(), qPrintable(sftpOnly.error()));
            sftpOnly.usePrograms();
        }
        const auto restore = qScopeGuard([this] { m_sshd.usePrograms(); });
        const SshdFixture &sshd = withShell ? m_sshd : sftpOnly;
        const QString work = withShell ? m_work : sftpOnly.workDir() + QStringLiteral("/merge");
        if (!withShell)
            runInFolder(sshd, sshd.workDir(), QStringLiteral("mkdir merge"));
        const auto onServer = [&](const QString &script) {
            return runInFolder(sshd, work, script);
        };
        const auto inside = [](const QString &file) {
            return Shell::quoted(QStringLiteral("H/") + file);
        };
        const auto old = [](const QString &file) {
            return QStringLiteral("old ") + RemoteText::shown(file);
        };

        settings().set(Settings::FilesExisting, policy);
        // The server's files are an hour old, the local one a day older.
        const qint64 hourAgo = QDateTime::currentSecsSinceEpoch() - 3600;
        onServer(QStringLiteral("mkdir H"));
        for (const QString &file : std::as_const(server))
            onServer(QStringLiteral("printf %s %1 > %2 && touch -d @%3 %2")
                         .arg(Shell::quoted(old(file)), inside(file))
                         .arg(hourAgo));
        const QByteArray inode = onServer(QStringLiteral("stat -c %i -- ") + inside(name));
        makeLocal(local(QStringLiteral("H/") + name), "new", hourAgo - 86400);
        makeLocal(local(QStringLiteral("H/other")), "other");

        std::unique_ptr<ServerOnSshd> own =
            withShell ? nullptr : m_servers.server(sshd, settings(), work);
        ServerOnSshd &uploading = own ? *own : *m_server;
        if (own)
            startAtWork(uploading);
        uploading.queue().upload({local(QStringLiteral("H"))}, work);
        const TransferList &entries = uploading.queue().transfers();
        QTRY_COMPARE_WITH_TIMEOUT(entries.count(), qsizetype(1), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(!entries.at(0).isPending(), QuillmereTryMs);
        QVERIFY2(entries.at(0).isDone(), qPrintable(entries.at(0).error.value_or(QString())));

        const auto content = [&](const QString &file) {
            return QString::fromUtf8(onServer(QStringLiteral("cat -- ") + inside(file)));
        };
        QCOMPARE(content(name), sent ? QStringLiteral("new") : old(name));
        // Replaced through a temporary name: a new file, never the old one written in place.
        if (sent && server.contains(name))
            QVERIFY(onServer(QStringLiteral("stat -c %i -- ") + inside(name)) != inode);
        for (const QString &file : std::as_const(server)) {
            if (file != name)
                QCOMPARE(content(file), old(file));
        }
        QCOMPARE(content(QStringLiteral("other")), QStringLiteral("other"));
        // Nothing else, nothing left at a hidden name.
        QStringList expected = server + QStringList{QStringLiteral("other")};
        if (!expected.contains(name))
            expected.append(name);
        expected.sort();
        QStringList names;
        const QByteArray listed = onServer(QStringLiteral(
            "cd H && for f in * .[!.]* ..?*; do [ -e \"$f\" ] && printf '%s\\0' \"$f\"; done"));
        for (const QByteArray &found : listed.split('\0')) {
            if (!found.isEmpty())
                names.append(RemoteText::decode(found));
        }
        names.sort();
        QCOMPARE(names, expected);
        if (own)
            awaitTask(own->close());
    }

    // The names on the server's side of a folder, NUL-separated by its shell: exact.
    QStringList serverNames(const QString &folder) const
    {
        QStringList found;
        const QByteArray listed = remote(
            QStringLiteral("cd ") + Shell::quoted(folder) +
            QStringLiteral(
                " && for f in * .[!.]* ..?*; do [ -e \"$f\" ] && printf '%s\\0' \"$f\"; done"));
        for (const QByteArray &name : listed.split('\0')) {
            if (!name.isEmpty())
                found.append(RemoteText::decode(name));
        }
        found.sort();
        return found;
    }

    // Enough files to go in several sessions at once, a name with a line break and one whose
    // line would be too long among them: a new folder goes whole to its hidden name, sftp
    // walking it itself, and arrives with every name.
    void newFolderWithNamesNoLineCarries()
    {
        QStringList expected{QStringLiteral("a\nb"), QString(255, u'*')};
        for (int n = 0; n < 40; ++n)
            expected.append(QStringLiteral("f%1").arg(n));
        for (const QString &name : std::as_const(expected))
            makeLocal(local(QStringLiteral("N/") + name), name.toUtf8());
        queue().upload({local(QStringLiteral("N"))}, m_work);
        settle(1);
        expected.sort();
        QCOMPARE(serverNames(QStringLiteral("N")), expected);
        for (const QString &name : std::as_const(expected))
            QCOMPARE(contentOf(QStringLiteral("N/") + name), name);
        QCOMPARE(serverNames(QStringLiteral(".")), QStringList{QStringLiteral("N")});
    }

    // A folder merged into the server's: what no batch line can carry is left out, and the
    // upload fails naming each such item, once everything else arrived. A folder the server
    // has whose name no line can carry is left out with what it holds; a name of 255 "*"
    // goes through its short temporary name.
    void mergeLeavesOutWhatNoLineCarries()
    {
        settings().set(Settings::FilesExisting, ExistingFile::Skip);
        remote(QStringLiteral("mkdir -p H \"H/$(printf 'd\\nx')\" && printf old > H/kept"));
        const QString longName(255, u'*');
        for (const QString &name :
             {QStringLiteral("kept"), QStringLiteral("a\nb"), QStringLiteral("x"), longName,
              QStringLiteral("d\nx/inside"), QStringLiteral("new/f")})
            makeLocal(local(QStringLiteral("H/") + name), name.toUtf8());
        queue().upload({local(QStringLiteral("H"))}, m_work);
        ended(1);
        QCOMPARE(list().at(0).error.value_or(QString()),
                 QStringLiteral("“H/d<U+000A>x” was left out: Quillmere couldn't tell for sure "
                                "what the server has there. “H/a<U+000A>b” was left out: "
                                "Quillmere can't open names with a line break."));
        QCOMPARE(serverNames(QStringLiteral("H")),
                 (QStringList{QString(255, u'*'), QStringLiteral("d\nx"), QStringLiteral("kept"),
                              QStringLiteral("new"), QStringLiteral("x")}));
        QCOMPARE(contentOf(QStringLiteral("H/kept")), QStringLiteral("old"));
        QCOMPARE(contentOf(QStringLiteral("H/x")), QStringLiteral("x"));
        QCOMPARE(contentOf(QStringLiteral("H/") + longName), longName);
        QCOMPARE(contentOf(QStringLiteral("H/new/f")), QStringLiteral("new/f"));
        QCOMPARE(serverNames(QStringLiteral("H/d\nx")), QStringList());
    }

    // A new file whose name is 255 "*", four characters each on a batch line: its line to
    // a temporary name of its whole length would be too long, its short one is not.
    void longNameArrives()
    {
        const QString name(255, u'*');
        makeLocal(local(name), "long");
        queue().upload({local(name)}, m_work);
        settle(1);
        QCOMPARE(serverNames(QStringLiteral(".")), QStringList{name});
        QCOMPARE(contentOf(name), QStringLiteral("long"));
    }
};

QUILLMERE_TEST_GUILESS_MAIN_SHARDED(TestUploadNames)
#include "tst_uploadnames.moc"
