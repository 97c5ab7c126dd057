/*
 * Follows a session log from start to end: a private folder collects numbered chunk files while
 * the session runs, then a join turns them into one .log file beside the folder and removes the
 * folder. SessionLogWriter writes the chunks and holds the folder meanwhile; SessionLogs names,
 * makes, locks and joins folders, and picks up those left behind. Background work has to be waited
 * for with waitForJoins before a test looks at the disk, and failure signals need the event loop
 * to run before they are counted.
 */
#include "model/Host.h"
#include "platform/SerialQueue.h"
#include "terminal/SessionLogWriter.h"
#include "terminal/SessionLogs.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// Opening with WriteOnly truncates, so writing "" empties a file that is there. A failed QVERIFY
// returns from this helper only; the calling test is marked as failed but runs on.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
// The marker keeps a file that cannot be opened apart from an empty one in the comparisons.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
uint modeOf(const QString &path)
{
    // Zeroed first, so a path that cannot be read gives mode 0 and the comparison fails, instead
    // of using leftover memory.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}
} // namespace

class TestSessionLogs : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Counts up because m_dir is shared by the whole class: init() runs before every test function
    // and data row, and each must start without the folders of the one before. init() only sets
    // the path; the directory itself is not made.
    int m_round = 0;
    QString m_logs;

private Q_SLOTS:
    void init() { m_logs = m_dir.filePath(QStringLiteral("logs-%1/Quillmere").arg(++m_round)); }

    void folderNameIsOneFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slashes") << QStringLiteral("web/1") << QString()
                                 << QStringLiteral("web-1 2025-03-03 14.05.09");
        QTest::newRow("address when unnamed")
            << QString() << QStringLiteral("db1") << QStringLiteral("db1 2025-03-03 14.05.09");
        // A slash becomes a dash but a NUL is dropped, so "web", NUL, "../x" comes out as
        // "web..-x". A NUL left in would cut the name short once it reaches the system as a C
        // string.
        const QString nul(QChar(0));
        QTest::newRow("NUL") << QStringLiteral("web") + nul + QStringLiteral("../x") << QString()
                             << QStringLiteral("web..-x 2025-03-03 14.05.09");
        QTest::newRow("NUL in the address")
            << QString() << nul + QStringLiteral("db") + nul + QStringLiteral("1") + nul
            << QStringLiteral("db1 2025-03-03 14.05.09");
    }
    void folderNameIsOneFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, expected);
        Host host;
        host.name = name;
        host.address = address;
        const QDateTime start(QDate(2025, 3, 3), QTime(14, 5, 9));
        const QString folder = SessionLogs::folderName(host, start);
        QCOMPARE(folder, expected);
        // The name is usable as it stands: the folder made under it is the one asked for.
        const auto made = SessionLogs::newLogFolder(m_logs, folder);
        QVERIFY(made);
        QVERIFY(QFileInfo(*made).isDir());
        QCOMPARE(QFileInfo(*made).fileName(), expected);
    }

    void foldersAreUniqueAndPrivate()
    {
        const QString name = QStringLiteral("db1 2025-03-03 14.05.09");
        const auto first = SessionLogs::newLogFolder(m_logs, name);
        // The log directory does not exist yet, so newLogFolder has to make the missing parents as
        // well.
        QCOMPARE(first, std::optional<QString>(m_logs + QLatin1Char('/') + name));
        QCOMPARE(modeOf(*first), 0700u);
        QCOMPARE(SessionLogs::newLogFolder(m_logs, name),
                 std::optional<QString>(*first + QStringLiteral(" 2")));
        // A log left by an earlier session also takes its name.
        write(*first + QStringLiteral(" 3.log"), "old");
        // No folder ends in " 3", but its log does. Taking that name would leave the later join
        // facing a log with content, which it skips, so the number moves on to 4.
        QCOMPARE(SessionLogs::newLogFolder(m_logs, name),
                 std::optional<QString>(*first + QStringLiteral(" 4")));
        // A directory that cannot be made: no log.
        write(m_dir.filePath(QStringLiteral("plain-file")), "x");
        // The parent is a plain file, so making the directory fails whatever rights the test runs
        // with.
        QCOMPARE(SessionLogs::newLogFolder(m_dir.filePath(QStringLiteral("plain-file/logs")), name),
                 std::nullopt);
    }

    // Anything already named like the folder or its log takes the name, a link too, even
    // one that leads nowhere: a join never writes through a link, so a folder made beside
    // one would keep its chunks for ever.
    void takenNamesAreSkipped_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("dangling");
        QTest::newRow("log file") << QStringLiteral(".log") << false;
        QTest::newRow("log link to nothing") << QStringLiteral(".log") << true;
        QTest::newRow("folder link to nothing") << QString() << true;
        QTest::newRow("folder") << QString() << false;
    }
    void takenNamesAreSkipped()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, dangling);
        QVERIFY(QDir().mkpath(m_logs));
        const QString name = QStringLiteral("db1 2025-03-03 14.05.09");
        const QString occupied = m_logs + QLatin1Char('/') + name + suffix;
        // QFileInfo::exists() follows links and reports false for one that leads nowhere, so a
        // check built on it alone would take the name as free.
        if (dangling)
            QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere")), occupied));
        else if (suffix.isEmpty())
            QVERIFY(QDir().mkdir(occupied));
        else
            write(occupied, "earlier session");
        QCOMPARE(SessionLogs::newLogFolder(m_logs, name),
                 std::optional<QString>(m_logs + QLatin1Char('/') + name + QStringLiteral(" 2")));
        // Nothing may have been created through the link.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("nowhere"))));
    }

    void joinsChunksInNumericOrder()
    {
        const QString folder = *SessionLogs::newLogFolder(m_logs, QStringLiteral("s"));
        QByteArray expected;
        // Goes up to 10 because sorting by text would put log-10 before log-2. The escape sequence
        // in each chunk shows that the bytes are joined unchanged.
        for (int i = 0; i <= 10; ++i) {
            const QByteArray chunk = QByteArray::number(i) + "\x1b[0m|";
            write(folder + QStringLiteral("/log-%1").arg(i), chunk);
            expected += chunk;
        }
        // Neither name is a chunk name, so the content stays out of the log; the folder is removed
        // all the same.
        write(folder + QStringLiteral("/log-x"), "ignored");
        write(folder + QStringLiteral("/notes"), "ignored");
        QCOMPARE(SessionLogs::joinLog(folder), SessionLogs::JoinResult::Joined);
        QCOMPARE(read(folder + QStringLiteral(".log")), expected);
        QCOMPARE(modeOf(folder + QStringLiteral(".log")), 0600u);
        QVERIFY(!QFileInfo::exists(folder));
        // Joining again finds nothing to do.
        QCOMPARE(SessionLogs::joinLog(folder), SessionLogs::JoinResult::Skipped);
    }

    void noOutputLeavesNothing()
    {
        const QString folder = *SessionLogs::newLogFolder(m_logs, QStringLiteral("quiet"));
        // A folder without chunks is removed and no empty log is made in its place.
        QCOMPARE(SessionLogs::joinLog(folder), SessionLogs::JoinResult::Empty);
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".log")));
    }

    void existingLogIsNeverOverwritten()
    {
        const QString folder = m_logs + QStringLiteral("/taken");
        QVERIFY(QDir().mkpath(folder));
        write(folder + QStringLiteral("/log-0"), "new");
        write(folder + QStringLiteral(".log"), "earlier session");
        // Skipped must leave both sides as they were: the chunks are the sole copy of the new
        // output.
        QCOMPARE(SessionLogs::joinLog(folder), SessionLogs::JoinResult::Skipped);
        QCOMPARE(read(folder + QStringLiteral(".log")), QByteArray("earlier session"));
        QCOMPARE(read(folder + QStringLiteral("/log-0")), QByteArray("new"));

        // An empty log is what a failed join leaves: it does not block the next one.
        write(folder + QStringLiteral(".log"), "");
        QCOMPARE(SessionLogs::joinLog(folder), SessionLogs::JoinResult::Joined);
        QCOMPARE(read(folder + QStringLiteral(".log")), QByteArray("new"));
    }

    void failedJoinKeepsChunksForTheNextStart()
    {
        const QString folder = *SessionLogs::newLogFolder(m_logs, QStringLiteral("broken"));
        write(folder + QStringLiteral("/log-0"), "a");
        // A chunk that cannot be read, even by root: a link to nothing.
        QVERIFY(QFile::link(folder + QStringLiteral("/gone"), folder + QStringLiteral("/log-1")));
        QCOMPARE(SessionLogs::joinLog(folder), SessionLogs::JoinResult::Failed);
        // A log holding just the first chunk would look complete, and its content would make the
        // next join skip the folder.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".log")));
        QCOMPARE(read(folder + QStringLiteral("/log-0")), QByteArray("a"));
    }

    void leftoversAreJoinedAtTheNextStart()
    {
        const QString left =
            *SessionLogs::newLogFolder(m_logs, QStringLiteral("db1 2025-03-03 14.05.09"));
        write(left + QStringLiteral("/log-0"), "kept");
        write(left + QStringLiteral(".log.part"), "cut short"); // a join the last quit cut off
        // The user's own folders in the log directory are never touched.
        const QString mine = m_logs + QStringLiteral("/notes");
        // This name lacks the date and time at the end, so the chunk inside is not enough to make
        // it a leftover.
        QVERIFY(QDir().mkpath(mine));
        write(mine + QStringLiteral("/log-0"), "mine");
        const QString nested = m_logs + QStringLiteral("/web 2025-03-03 14.05.09");
        // Here the name fits, but a subfolder inside shows that it is not a session's folder.
        QVERIFY(QDir().mkpath(nested + QStringLiteral("/sub")));
        write(nested + QStringLiteral("/log-0"), "mine too");

        // A session still writing (here or in another instance) holds its folder.
        const QString live =
            *SessionLogs::newLogFolder(m_logs, QStringLiteral("db1 2025-03-03 14.05.10"));
        write(live + QStringLiteral("/log-0"), "running");
        // The lock has to be held until waitForJoins returns: released earlier, the folder would
        // look like a leftover to a join still to run.
        const int lock = SessionLogs::lockFolder(live);
        QVERIFY(lock >= 0);

        SessionLogs::retryLeftovers(m_logs);
        QVERIFY(SessionLogs::waitForJoins(QuillmereTryMs));
        SessionLogs::unlockFolder(lock);
        QCOMPARE(read(live + QStringLiteral("/log-0")), QByteArray("running"));
        QCOMPARE(read(left + QStringLiteral(".log")), QByteArray("kept"));
        QVERIFY(!QFileInfo::exists(left + QStringLiteral(".log.part")));
        QCOMPARE(read(mine + QStringLiteral("/log-0")), QByteArray("mine"));
        QCOMPARE(read(nested + QStringLiteral("/log-0")), QByteArray("mine too"));
    }

    void chunkNamesAreStrict()
    {
        const QString folder = *SessionLogs::newLogFolder(m_logs, QStringLiteral("strict"));
        write(folder + QStringLiteral("/log-1"), "b");
        // A plus sign is accepted, so this is chunk 0 and its "a" comes before the "b" of log-1.
        // The tab and the line feed in the next two names rule them out, which gives "ab".
        write(folder + QStringLiteral("/log-+0"), "a");
        write(folder + QStringLiteral("/log-\t3"), "x");
        write(folder + QStringLiteral("/log-4\n"), "y");
        QCOMPARE(SessionLogs::joinLog(folder), SessionLogs::JoinResult::Joined);
        QCOMPARE(read(folder + QStringLiteral(".log")), QByteArray("ab"));
    }

    // The writer holds its folder from before the first chunk until after the last: a scan
    // for leftovers leaves it alone meanwhile, and takes it once it is let go.
    void writerHoldsItsFolderWhileWriting()
    {
        // The name must end in a date and time, or the scans below would pass over the folder
        // whether it is held or not.
        const QString folder =
            *SessionLogs::newLogFolder(m_logs, QStringLiteral("db1 2025-03-03 14.05.09"));
        SessionLogWriter writer;
        QSignalSpy failed(&writer, &SessionLogWriter::failed);
        writer.setFolder(folder);
        QCOMPARE(writer.folder(), std::optional<QString>(folder));
        writer.write("one|");
        writer.write("two|");
        // Scans between two chunks on purpose: a join here would remove the folder before "three"
        // is written.
        SessionLogs::retryLeftovers(m_logs);
        writer.write("three");
        QVERIFY(SessionLogs::waitForJoins(QuillmereTryMs));
        // Each write() makes a chunk file of its own, numbered from 0.
        QCOMPARE(read(folder + QStringLiteral("/log-0")), QByteArray("one|"));
        QCOMPARE(read(folder + QStringLiteral("/log-2")), QByteArray("three"));
        QCOMPARE(modeOf(folder + QStringLiteral("/log-1")), 0600u);
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".log")));

        // Without a folder the writer lets go of the old one, and later output is discarded:
        // "dropped" does not show up in the joined log.
        writer.setFolder(std::nullopt);
        writer.write("dropped");
        SessionLogs::retryLeftovers(m_logs);
        QVERIFY(SessionLogs::waitForJoins(QuillmereTryMs));
        QCOMPARE(read(folder + QStringLiteral(".log")), QByteArray("one|two|three"));
        QCOMPARE(failed.size(), 0);
    }

    // A chunk that is there already is never written over: the writer stops, says so once,
    // and writes nothing more into that folder.
    void writerStopsAtTheFirstFailure()
    {
        const QString folder = *SessionLogs::newLogFolder(m_logs, QStringLiteral("taken"));
        // Takes the second chunk's name, so "a" succeeds and "b" is the write that fails. "c" and
        // "d" may already be waiting by then and must not be written either.
        write(folder + QStringLiteral("/log-1"), "earlier");
        SessionLogWriter writer;
        QSignalSpy failed(&writer, &SessionLogWriter::failed);
        writer.setFolder(folder);
        for (const char *chunk : {"a", "b", "c", "d"})
            writer.write(chunk);
        QVERIFY(failed.wait(QuillmereTryMs));
        QVERIFY(!writer.folder());
        // Lets the remaining writes finish and then delivers pending signals, so a second report
        // would be counted below.
        QVERIFY(SessionLogs::waitForJoins(QuillmereTryMs));
        QCoreApplication::processEvents();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(read(folder + QStringLiteral("/log-0")), QByteArray("a"));
        QCOMPARE(read(folder + QStringLiteral("/log-1")), QByteArray("earlier"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/log-2")));

        // A new folder starts afresh.
        const QString next = *SessionLogs::newLogFolder(m_logs, QStringLiteral("next"));
        // Both the failure and the chunk number are forgotten: the first chunk is log-0 again.
        writer.setFolder(next);
        writer.write("e");
        QVERIFY(SessionLogs::waitForJoins(QuillmereTryMs));
        QCOMPARE(read(next + QStringLiteral("/log-0")), QByteArray("e"));
    }

    // A full disk (here the file size limit, which fails a write the same way) stops the
    // log and says so, also when the chunk is small enough to wait in a buffer first.
    void writerStopsOnAFullDisk()
    {
        const QString folder = *SessionLogs::newLogFolder(m_logs, QStringLiteral("full"));
        SessionLogWriter writer;
        QSignalSpy failed(&writer, &SessionLogWriter::failed);
        writer.setFolder(folder);
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, the
        // error expected below.
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        // Only the soft limit is lowered, since a process without privileges could not raise the
        // hard one again.
        small.rlim_cur = 100;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        writer.write(QByteArray(1000, 'x'));
        // The result is kept and checked after the limit and the handler are restored. Both apply
        // to the whole process, and a QVERIFY failing here would return early and leave them in
        // place for later tests.
        const bool done = SessionLogs::waitForJoins(QuillmereTryMs);
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, oldHandler);
        QVERIFY(done);
        // The signal may arrive only once the event loop runs, so this retries instead of
        // comparing at once.
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QString::fromLocal8Bit(strerror(EFBIG)));
        QVERIFY(!writer.folder());
    }

    void waitingIsBounded()
    {
        // Shared with the job, so the semaphore outlives this function if a check fails and
        // returns while the job still waits on it.
        auto release = std::make_shared<QSemaphore>();
        SessionLogs::joins().submit([release] { release->acquire(); });
        QVERIFY(!SessionLogs::waitForJoins(100)); // a join that hangs is not waited for
        // Frees the queue, which would otherwise stay blocked for whatever is submitted next; the
        // second wait shows that it drains.
        release->release();
        QVERIFY(SessionLogs::waitForJoins(QuillmereTryMs));
    }
};

QTEST_GUILESS_MAIN(TestSessionLogs)
#include "tst_sessionlogs.moc"
