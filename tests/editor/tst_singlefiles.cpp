#include "ServerServicesFixture.h"
#include "SignalProcess.h"
#include "editor/SingleFiles.h"
#include "files/FileEditing.h"
#include "platform/Cancellation.h"
#include "remote/LocalPaths.h"
#include "remote/SFTPText.h"
#include "remote/ServerSession.h"

#include <QCoroTask>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Text = std::optional<QString>;
Q_DECLARE_METATYPE(Text)

namespace {

// The editor's own limit, which its reads of text pass.
constexpr qint64 EditorLimit = 5'000'000;

// Names that quoting, globbing, option parsing or sftp's escapes could get wrong.
const QList<QByteArray> HostileNames{
    "q\"x",  "s'x",      "b\\x",        "star*x",   "q?x",
    "br[a]", "cb{a,b}",  "a { } b.txt", "-dash",    "  sp  ",
    "t\tx",  "esc\x1bx", "ff\xffx",     "lit\\377", "$(touch pwned)`touch pwned2`"};

const QStringList LineBreakNames{QStringLiteral("nl\nx"), QStringLiteral("cr\rx"),
                                 QStringLiteral("nel\u0085x"), QStringLiteral("ls\u2028x")};

} // namespace

// One remote file at a time, against the real sshd as the plain test user: fetched whole
// (within a limit), read as text, and written back over the old file without losing it.
class TestSingleFiles : public QObject, protected ServerServicesFixture {
    Q_OBJECT

private:
    QTemporaryDir m_cache;
    std::unique_ptr<ServerOnSshd> m_server;

    // The server's single files, which the editors read and write through.
    static FileEditing &files(ServerOnSshd &server) { return server.singleFiles(); }

    // The server showing the test's folder, with what is there now as its rows.
    ServerOnSshd &started()
    {
        m_server = server();
        startAtWork(*m_server);
        m_sshd.clearBatches();
        return *m_server;
    }

    QString at(const QString &name) const { return m_work + QLatin1Char('/') + name; }

    // The folders our calls made in the application's temporary folder and left there.
    static QStringList leftFolders()
    {
        const QString temporary = RuntimeDir::temporaryFolder().path;
        return QDir(temporary).entryList({QStringLiteral("Quillmere-*")},
                                         QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    // The batches that wrote, moved or removed something, each line with the local path as
    // "L" and the temporary names beside target as "T".
    QList<QStringList> writes(const QString &target) const
    {
        // The quoted temporary name up to its random part: escape() quotes a name by pieces.
        const QString folder = target.left(target.lastIndexOf(QLatin1Char('/')) + 1);
        QString temp = *SFTP::escape(folder + QLatin1Char('.') + target.mid(folder.size()) +
                                     QStringLiteral(".quillmere-"));
        temp.chop(1);
        // Matched in the shown form: no expression matches in a string with a lone surrogate.
        const QRegularExpression pieces(QStringLiteral("\"[^\"]*/Quillmere-[0-9A-F-]{36}/file\"|") +
                                        QRegularExpression::escape(RemoteText::shown(temp)) +
                                        QStringLiteral("[0-9A-F]{6}\""));
        QList<QStringList> found;
        for (QStringList batch : m_sshd.batches(RemoteText::decode)) {
            const QString all = batch.join(QLatin1Char('\n'));
            if (!all.contains(QLatin1String("put ")) && !all.contains(QLatin1String("rm ")) &&
                !all.contains(QLatin1String("rename ")))
                continue;
            for (QString &line : batch) {
                QList<QRegularExpressionMatch> matches;
                for (auto it = pieces.globalMatch(RemoteText::shown(line)); it.hasNext();)
                    matches.prepend(it.next());
                for (const QRegularExpressionMatch &match : std::as_const(matches)) {
                    const bool local = match.captured().endsWith(QLatin1String("/file\""));
                    line.replace(match.capturedStart(), match.capturedLength(),
                                 local ? QStringLiteral("L") : QStringLiteral("T"));
                }
            }
            found.append(batch);
        }
        return found;
    }

    // The permission bits of a file on this machine.
    static int modeHere(const QString &path)
    {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0
                   ? int(status.st_mode & 07777)
                   : -1;
    }

    static QString failureOf(QCoro::Task<void> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const Failure &failure) {
            return failure.message();
        }
        return QStringLiteral("(none)");
    }

    // The bytes of a server file, read here: the server is this machine. Paths go to the
    // system as their bytes, which need not be UTF-8.
    static QByteArray bytesOf(const QString &path)
    {
        QFile file;
        const int descriptor = ::open(LocalPaths::bytes(path).constData(), O_RDONLY);
        if (descriptor < 0 || !file.open(descriptor, QIODevice::ReadOnly, QFile::AutoCloseHandle))
            return QByteArray("(none)");
        return file.readAll();
    }

    // Makes a server file of the test user's with the content.
    void writeThere(const QString &path, const QByteArray &content) const
    {
        QFile file;
        const int descriptor =
            ::open(LocalPaths::bytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(descriptor >= 0);
        QVERIFY(file.open(descriptor, QIODevice::WriteOnly, QFile::AutoCloseHandle));
        QCOMPARE(file.write(content), content.size());
        QCOMPARE(::fchown(descriptor, uid_t(m_uid.toUInt()), gid_t(m_gid.toUInt())), 0);
    }

    static struct stat statusOf(const QString &path)
    {
        struct stat status {};
        if (::lstat(LocalPaths::bytes(path).constData(), &status) != 0)
            status.st_mode = 0;
        return status;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
        startServer();
    }
    void init() { resetWork(); }
    void cleanup()
    {
        m_server.reset();
        m_settings.reset();
        QCOMPARE(leftFolders(), QStringList());
    }

    void editableText_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Text>("text");
        QTest::newRow("empty file") << QByteArray("") << Text(QString());
        QTest::newRow("plain") << QByteArray("hello\r\nworld\n") << Text("hello\r\nworld\n");
        QTest::newRow("multi-byte") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << Text("café €");
        QTest::newRow("the byte order mark stays")
            << QByteArray("\xef\xbb\xbfx") << Text(QStringLiteral("\ufeffx"));
        QTest::newRow("one zero byte") << QByteArray("a\0b", 3) << Text();
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9") << Text();
        QTest::newRow("cut sequence at the end") << QByteArray("euro \xe2\x82") << Text();
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << Text();
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << Text();
    }
    void editableText()
    {
        QFETCH(QByteArray, data);
        QFETCH(Text, text);
        const Text read = SingleFiles::editableText(data);
        QCOMPARE(read.has_value(), text.has_value());
        if (text) {
            QCOMPARE(*read, *text);
            QCOMPARE(read->isNull(), false);
        }
    }

    // Every name and content comes back as it is; what is no text is refused as such.
    void readText_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("failure");
        const QString notText =
            QStringLiteral("This isn't a text file Quillmere can edit (UTF-8).");
        QTest::newRow("text") << QByteArray("a.txt") << QByteArray("one\ntwo\n") << QString();
        QTest::newRow("empty") << QByteArray("empty") << QByteArray() << QString();
        QTest::newRow("binary") << QByteArray("bin") << QByteArray("a\0b", 3) << notText;
        QTest::newRow("latin-1") << QByteArray("latin") << QByteArray("caf\xe9") << notText;
    }
    void readText()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, failure);
        const QString path = at(RemoteText::decode(name));
        writeThere(path, content);
        ServerOnSshd &b = started();
        QCOMPARE(awaitTask(files(b).contents(path, 1000)), content);
        try {
            const QString text = awaitTask(files(b).readText(path, EditorLimit));
            QVERIFY(failure.isEmpty());
            QCOMPARE(text.toUtf8(), content);
        } catch (const RemoteFailure &error) {
            QCOMPARE(error.message(), failure);
        }
        // Nothing was written.
        QCOMPARE(writes(path), QList<QStringList>());
    }

    // Past the caller's limit nothing is returned: a file that goes on far beyond it (a sparse
    // terabyte) is stopped once the limit is passed.
    void limit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("tooBig");
        QTest::newRow("exactly the limit") << QStringLiteral("five") << qint64(5) << false;
        QTest::newRow("one byte more") << QStringLiteral("five") << qint64(4) << true;
        QTest::newRow("a terabyte") << QStringLiteral("huge") << qint64(100000) << true;
    }
    void limit()
    {
        QFETCH(QString, name);
        QFETCH(qint64, limit);
        QFETCH(bool, tooBig);
        remote(QStringLiteral("printf 12345 > five && truncate -s 1T huge"));
        ServerOnSshd &b = started();
        try {
            QCOMPARE(awaitTask(files(b).contents(at(name), limit)), QByteArray("12345"));
            QVERIFY(!tooBig);
        } catch (const FileEditing::TooBig &error) {
            QVERIFY(tooBig);
            QCOMPARE(error.limit(), limit);
        }
    }

    // A caller's cancellation stops the fetch; meanwhile its folder and file are private.
    void cancelled()
    {
        remote(QStringLiteral("truncate -s 1T huge"));
        ServerOnSshd &b = started();
        Cancellation cancellation;
        bool ended = false;
        bool wasCancelled = false;
        const QString huge = at(QStringLiteral("huge"));
        auto fetch = [&]() -> QCoro::Task<> {
            try {
                co_await files(b).contents(huge, qint64(256) << 20, &cancellation);
            } catch (const Cancelled &) {
                wasCancelled = true;
            } catch (const Failure &) {
            }
            ended = true;
        };
        fetch();
        QTRY_COMPARE(leftFolders().size(), 1);
        const QString folder =
            RuntimeDir::temporaryFolder().path + QLatin1Char('/') + leftFolders().first();
        QTRY_VERIFY(QFileInfo(folder + QStringLiteral("/file")).size() > 0);
        QCOMPARE(modeHere(folder), 0700);
        QCOMPARE(modeHere(folder + QStringLiteral("/file")), 0600);
        cancellation.cancel();
        QTRY_VERIFY(ended);
        QVERIFY(wasCancelled);
    }

    // Only regular files: a device, a pipe or a socket, as a row or behind a link, is
    // refused by name; a link is stamped as what it leads to.
    void regularFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Text>("refusal");
        QTest::addColumn<qint64>("size");
        QTest::newRow("file") << QStringLiteral("ten") << Text() << qint64(10);
        QTest::newRow("link to a file: its size") << QStringLiteral("link") << Text() << qint64(10);
        QTest::newRow("link to a device")
            << QStringLiteral("zero") << Text("“zero” isn't a regular file.") << qint64(0);
        QTest::newRow("pipe") << QStringLiteral("fifo") << Text("“fifo” isn't a regular file.")
                              << qint64(0);
    }
    void regularFiles()
    {
        QFETCH(QString, name);
        QFETCH(Text, refusal);
        QFETCH(qint64, size);
        remote(QStringLiteral("printf 0123456789 > ten && ln -s ten link && ln -s /dev/zero zero "
                              "&& mkfifo fifo"));
        ServerOnSshd &b = started();
        const std::optional<RemoteFile> stamped = awaitTask(b.session().rowAt(at(name)));
        QVERIFY(stamped);
        QCOMPARE(stamped->size, size);
        QCOMPARE(SingleFiles::notRegular(*stamped, name), refusal);
        QCOMPARE(awaitTask(SingleFiles(b.session()).checkedRegular(at(name), name)), refusal);
        // The listed row of a link says nothing of what it leads to; the pipe's says it all.
        const RemoteFile listed = row(b, name);
        if (listed.kind != RemoteFile::Kind::Link)
            QCOMPARE(SingleFiles::notRegular(listed, name), refusal);
        else
            QCOMPARE(SingleFiles::notRegular(listed, name), Text());
    }

    // The text lands whole through the safe replace, with the old file's mode, owner and
    // group; a link or a mode that can't be read gets one put straight onto the path.
    void writeText_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mode"); // the row's mode, empty: as listed
        QTest::addColumn<bool>("straight");
        const QString content = QStringLiteral("new text\nwith café\n");
        QTest::newRow("plain") << QByteArray("a.txt") << content << QString() << false;
        QTest::newRow("empty text") << QByteArray("a.txt") << QString() << QString() << false;
        QTest::newRow("braces") << QByteArray("a { } b.txt") << content << QString() << false;
        QTest::newRow("link") << QByteArray("link") << content << QString() << true;
        QTest::newRow("no mode") << QByteArray("a.txt") << content << QStringLiteral("-") << true;
        QTest::newRow("unreadable mode")
            << QByteArray("a.txt") << content << QStringLiteral("-rwxr-?r--") << true;
    }
    void writeText()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, text);
        QFETCH(QString, mode);
        QFETCH(bool, straight);
        const QString decoded = RemoteText::decode(name);
        const bool link = name == "link";
        const QString file = link ? QStringLiteral("linked") : decoded;
        remote(QStringLiteral("printf 'old text\\n' > ./%1 && chmod 640 ./%1 && ln -s linked link")
                   .arg(Shell::quoted(file)));
        ServerOnSshd &b = started();
        RemoteFile like = row(b, decoded);
        QCOMPARE(like.kind, link ? RemoteFile::Kind::Link : RemoteFile::Kind::File);
        if (mode == QLatin1String("-"))
            like.mode.clear();
        else if (!mode.isEmpty())
            like.mode = mode;
        const struct stat before = statusOf(at(file));
        QVERIFY(before.st_mode != 0);

        awaitTask(files(b).writeText(text, at(decoded), like));

        QCOMPARE(bytesOf(at(file)), text.toUtf8());
        const struct stat after = statusOf(at(file));
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(QFileInfo(at(QStringLiteral("link"))).isSymLink(), true);
        QStringList left{file, QStringLiteral("link")};
        left.sort();
        QCOMPARE(names(), left);
        const QString target = *SFTP::escape(at(decoded));
        const QList<QStringList> batches = writes(at(decoded));
        if (straight) {
            QCOMPARE(batches, (QList<QStringList>{{QStringLiteral("put L ") + target}}));
        } else {
            QCOMPARE(batches.size(), 1);
            QCOMPARE(
                batches.first(),
                (QStringList{QStringLiteral("put L T"), QStringLiteral("-chown ") + m_uid + " T",
                             QStringLiteral("-chgrp ") + m_gid + " T",
                             QStringLiteral("chmod 640 T"), QStringLiteral("rename T ") + target}));
        }
    }

    // Each name the quoting or sftp could get wrong is read and written back in place, its
    // look-alikes untouched.
    void hostileNames()
    {
        QStringList all{QStringLiteral("star"), QStringLiteral("cba")};
        for (const QByteArray &name : HostileNames) {
            const QString decoded = RemoteText::decode(name);
            writeThere(at(decoded), "old " + name.toHex());
            all.append(decoded);
        }
        writeThere(at(QStringLiteral("star")), "look-alike");
        writeThere(at(QStringLiteral("cba")), "look-alike");
        all.sort();
        ServerOnSshd &b = started();
        for (const QByteArray &name : HostileNames) {
            const QString path = at(RemoteText::decode(name));
            QCOMPARE(awaitTask(files(b).readText(path, EditorLimit)).toUtf8(),
                     "old " + name.toHex());
            m_sshd.clearBatches();
            awaitTask(
                files(b).writeText(QStringLiteral("new"), path, row(b, RemoteText::decode(name))));
            QCOMPARE(bytesOf(path), QByteArray("new"));
            const QList<QStringList> batches = writes(path);
            QCOMPARE(batches.size(), 1);
            QCOMPARE(batches.first().last(), QStringLiteral("rename T ") + *SFTP::escape(path));
        }
        QCOMPARE(names(), all);
        QCOMPARE(bytesOf(at(QStringLiteral("star"))), QByteArray("look-alike"));
        QCOMPARE(bytesOf(at(QStringLiteral("cba"))), QByteArray("look-alike"));
    }

    // A folder that refuses new files, with a file in it that may be written: the safe
    // replace can't start, its temporary goes, and the text lands straight on the file.
    void readOnlyFolder()
    {
        remote(QStringLiteral("mkdir ro && printf old > ro/f && chmod 644 ro/f && chmod 555 ro"));
        ServerOnSshd &b = started();
        const QString path = at(QStringLiteral("ro/f"));
        const std::optional<RemoteFile> like = awaitTask(b.session().rowAt(path));
        QVERIFY(like);
        awaitTask(files(b).writeText(QStringLiteral("new"), path, *like));
        QCOMPARE(bytesOf(path), QByteArray("new"));
        QCOMPARE(modeOf(path), QStringLiteral("644"));
        QCOMPARE(names(QStringLiteral("ro")), QStringList{QStringLiteral("f")});
        const QString target = *SFTP::escape(path);
        const QList<QStringList> batches = writes(path);
        QCOMPARE(batches.size(), 3);
        QCOMPARE(batches.at(0).first(), QStringLiteral("put L T"));
        QCOMPARE(batches.at(1), QStringList{QStringLiteral("-rm T")});
        QCOMPARE(batches.at(2), QStringList{QStringLiteral("put L ") + target});
    }

    // The whole copy arrived but can't take the file's place (a folder took it meanwhile): it
    // is finished once more, then removed; the last resort, straight onto the path, is not
    // tried on what no longer holds the file (sftp would put the file into the folder).
    void renameRefused()
    {
        remote(QStringLiteral("printf old > a.txt && chmod 644 a.txt"));
        ServerOnSshd &b = started();
        const RemoteFile like = row(b, QStringLiteral("a.txt"));
        remote(QStringLiteral("rm a.txt && mkdir a.txt && printf kept > a.txt/inside"));
        const QString path = at(QStringLiteral("a.txt"));
        QVERIFY(failureOf(files(b).writeText(QStringLiteral("new"), path, like)) !=
                QLatin1String("(none)"));
        QCOMPARE(bytesOf(path + QStringLiteral("/inside")), QByteArray("kept"));
        QCOMPARE(names(), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(names(QStringLiteral("a.txt")), QStringList{QStringLiteral("inside")});
        const QString target = *SFTP::escape(path);
        const QStringList settle{QStringLiteral("-chown ") + m_uid + QStringLiteral(" T"),
                                 QStringLiteral("-chgrp ") + m_gid + QStringLiteral(" T"),
                                 QStringLiteral("chmod 644 T"),
                                 QStringLiteral("rename T ") + target};
        // No put straight into the folder.
        QCOMPARE(writes(path), (QList<QStringList>{QStringList{QStringLiteral("put L T")} + settle,
                                                   settle,
                                                   {QStringLiteral("-rm T")}}));
    }

    // A link written through must lead to a file: sftp would put into a folder.
    void linkToFolder()
    {
        remote(QStringLiteral("mkdir folder && ln -s folder l"));
        ServerOnSshd &b = started();
        QCOMPARE(failureOf(files(b).writeText(QStringLiteral("new"), at(QStringLiteral("l")),
                                              row(b, QStringLiteral("l")))),
                 QStringLiteral("“l” isn't a regular file."));
        QCOMPARE(names(QStringLiteral("folder")), QStringList());
    }

    // A name with a line break can't go into a batch line: refused before anything is made.
    void lineBreaks_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : LineBreakNames)
            QTest::newRow(name.toUtf8().toHex().constData()) << name;
    }
    void lineBreaks()
    {
        QFETCH(QString, name);
        ServerOnSshd &b = started();
        const QString path = at(name);
        RemoteFile like;
        like.name = name;
        like.mode = QStringLiteral("-rw-r--r--");
        QCOMPARE(failureOf([&]() -> QCoro::Task<void> { co_await files(b).contents(path, 10); }()),
                 lineBreakMessage());
        QCOMPARE(failureOf([&]() -> QCoro::Task<void> {
                     co_await files(b).readText(path, EditorLimit);
                 }()),
                 lineBreakMessage());
        QCOMPARE(failureOf(files(b).writeText(QStringLiteral("x"), path, like)),
                 lineBreakMessage());
        QTemporaryDir local;
        const QString file = local.filePath(QStringLiteral("f"));
        QFile(file).open(QIODevice::WriteOnly);
        QCOMPARE(failureOf(files(b).put(file, path, like)), lineBreakMessage());
        QCOMPARE(writes(at(QStringLiteral("x"))), QList<QStringList>());
    }

    // The connection goes while the new content is on its way: the server file stays whole
    // (the old one, or the new one when it was already in), and the failure says why.
    void connectionLost()
    {
        remote(QStringLiteral("printf 'old text\\n' > a.txt && chmod 640 a.txt"));
        ServerOnSshd &b = started();
        const RemoteFile like = row(b, QStringLiteral("a.txt"));
        QTemporaryDir local;
        const QString big = local.filePath(QStringLiteral("big"));
        {
            // Sparse: large to send, nothing to keep here.
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 30));
        }
        awaitTask(b.session().ensureConnected());
        std::optional<QString> failure;
        bool ended = false;
        const QString path = at(QStringLiteral("a.txt"));
        auto write = [&]() -> QCoro::Task<> {
            try {
                co_await files(b).put(big, path, like);
            } catch (const Failure &error) {
                failure = error.message();
            }
            ended = true;
        };
        write();
        // Once the new content is arriving beside it, the master goes.
        const auto arriving = [&] {
            for (const QString &name : QDir(m_work).entryList(QDir::Files | QDir::Hidden)) {
                if (name.startsWith(QLatin1String(".a.txt.quillmere-")) &&
                    QFileInfo(at(name)).size() > 0)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(ended || arriving());
        QVERIFY2(!ended, qPrintable(failure.value_or(QStringLiteral("written"))));
        const qint64 master = m_sshd.masterPid(b.session().socket());
        QVERIFY(master > 0);
        QVERIFY(signalProcess(master, SIGKILL));
        QTRY_VERIFY_WITH_TIMEOUT(ended, QuillmereTryMs);
        QVERIFY(failure);
        QCOMPARE(*failure, QStringLiteral("The connection to Fixture was closed."));
        QCOMPARE(bytesOf(at(QStringLiteral("a.txt"))), QByteArray("old text\n"));
        QCOMPARE(modeOf(at(QStringLiteral("a.txt"))), QStringLiteral("640"));
    }

    // A server whose rename refuses an existing target: the text lands, the mode stays, and
    // no batch removes the old file before the new one is in its place.
    void withoutPosixRename()
    {
        SshdFixture old;
        old.setExtraConfig(QStringLiteral("Subsystem sftp internal-sftp -P posix-rename\n"));
        QVERIFY2(old.start(), qPrintable(old.error()));
        old.usePrograms();
        const QString work = old.workDir() + QStringLiteral("/old");
        QVERIFY(QDir().mkpath(work));
        const QString path = work + QStringLiteral("/a {1}.txt");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old\n") == 4);
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        }
        old.giveToTestUser(work);
        auto b = m_servers.server(old, m_settings->defaults(), work);
        startAtWork(*b);
        old.clearBatches();
        const RemoteFile like = row(*b, QStringLiteral("a {1}.txt"));
        awaitTask(files(*b).writeText(QStringLiteral("new\n"), path, like));
        QCOMPARE(bytesOf(path), QByteArray("new\n"));
        QCOMPARE(modeHere(path), 0640);
        QCOMPARE(QDir(work).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("a {1}.txt")});
        const QString target = *SFTP::escape(path);
        for (const QStringList &batch : old.batches(RemoteText::decode)) {
            for (const QString &line : batch) {
                if (line.contains(QLatin1String("rename ")) &&
                    line.endsWith(QLatin1Char(' ') + target))
                    break;
                QVERIFY2(!(line.contains(QLatin1String("rm ")) && line.endsWith(target)),
                         qPrintable(line));
            }
        }
        b.reset();
    }
};

QTEST_GUILESS_MAIN(TestSingleFiles)
#include "tst_singlefiles.moc"
